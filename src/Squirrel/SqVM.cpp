// VM construction and the embedding API: value stack, compile, call, errors, stack inspection.
#include "Squirrel/SqVM.h"

#include <cstdarg>
#include <cstdio>

#include "SqCompiler.h"
#include "SqFrames.h"
#include "SqStringTable.h"

namespace sq {

// MAX_STACK_SLOTS is the reserved capacity, but only 1024 slots are built at first. Reserve and
// EnsureStack grow within that capacity, so register addresses never move.
VM::VM() : m_strings(std::make_unique<StringTable>()), m_stack(MAX_STACK_SLOTS) {
    m_stack.resize(1024);
    m_frames.reserve(256);
    // The string table drains this same counter when it compares long strings.
    m_strings->SetBudget(&m_budget);
    // m_containers is the sentinel of a circular list of every tracked object; when the list is
    // empty it points to itself.
    m_containers.next = m_containers.prev = &m_containers;
    m_root = NewTable();
    m_consts = NewTable();
    // m_metaNames[i] is the interned form of META_NAMES[i], so both arrays share the same indices.
    for (int i = 0; i < META_COUNT; ++i)
        m_metaNames[i] = MakeString(META_NAMES[i]);
    m_constructorName = MakeString("constructor");
    RegisterBaseLibrary(*this);
}

// Tables, arrays and closures may reference each other in cycles; emptying every container that is
// still alive releases them all.
VM::~VM() {
    m_frames.clear();
    m_traps.clear();
    for (Outer* o : m_openOuters)
        DecRef(o);
    m_openOuters.clear();
    std::vector<Object*> alive;
    for (ObjectLink* l = m_containers.next; l != &m_containers; l = l->next) {
        Object* o = static_cast<Object*>(l);
        // Every container is referenced first, so none is freed while ClearReferences is still
        // walking the others.
        AddRef(o);
        alive.push_back(o);
    }
    // Emptying the containers breaks the cycles between them.
    for (Object* o : alive)
        ClearReferences(o);
    // The roots are dropped after the clearing, so only the extra references taken above keep the
    // containers alive.
    m_stack.clear();
    m_root = Value();
    m_consts = Value();
    m_error = Value();
    m_scriptErrorHandler = Value();
    m_debugHook = Value();
    for (Value& d : m_defaultDelegates)
        d = Value();
    // Releasing those references frees every container that has no other holder.
    for (Object* o : alive)
        DecRef(o);
    // Whatever is still referenced from outside is unlinked, so no object points at the sentinel
    // once the VM is gone.
    while (m_containers.next != &m_containers)
        m_containers.next->Unlink();
}

const char* const VM::META_NAMES[META_COUNT] = {
    "_add", "_sub", "_mul", "_div", "_modulo", "_unm", "_get", "_set", "_newslot", "_delslot",
    "_typeof", "_cmp", "_call", "_tostring", "_nexti", "_cloned", "_inherited", "_newmember",
};

// New objects go right after the sentinel, so the list runs from newest to oldest.
void VM::Track(Object* o) { o->InsertAfter(&m_containers); }

Value VM::MakeString(std::string_view text) { return Value(m_strings->Make(text)); }

Value VM::NewTable(size_t capacity) {
    Table* t = new Table(capacity);
    Track(t);
    return Value(t);
}

Value VM::NewArray(size_t size) {
    Array* a = new Array();
    Track(a);
    a->items.resize(size);
    return Value(a);
}

Value VM::NewNative(NativeFn fn, std::string_view name, std::vector<Value> freeVars, int paramCheck,
                    std::string_view typeMask) {
    NativeClosure* n = new NativeClosure();
    Track(n);
    n->fn = fn;
    n->name = MakeString(name);
    n->freeVars = std::move(freeVars);
    n->paramCheck = paramCheck;
    n->typeMask = ParseTypeMask(typeMask);
    return Value(n);
}

Closure* VM::NewClosure(FuncProto* proto) {
    Closure* c = new Closure();
    Track(c);
    c->proto = proto;
    return c;
}

// Letters per argument as in "t|a s n": o null, i integer, f float, n number, s string, t table, a array,
// c closure, b bool, x any, u userpointer, w weakref; '|' joins alternatives; '.' accepts anything.
std::vector<uint32_t> VM::ParseTypeMask(std::string_view mask) {
    // Each entry is a bitset of Type values accepted by one argument position.
    std::vector<uint32_t> masks;
    uint32_t current = 0;
    bool pendingOr = false;
    auto bit = [](Type t) { return uint32_t(1) << unsigned(t); };
    for (char ch : mask) {
        uint32_t m = 0;
        switch (ch) {
        case 'o': m = bit(Type::Null); break;
        case 'i': m = bit(Type::Integer); break;
        case 'f': m = bit(Type::Float); break;
        case 'n': m = bit(Type::Integer) | bit(Type::Float); break;
        case 's': m = bit(Type::String); break;
        case 't': m = bit(Type::Table); break;
        case 'a': m = bit(Type::Array); break;
        case 'c': m = bit(Type::Closure) | bit(Type::NativeClosure); break;
        case 'b': m = bit(Type::Bool); break;
        case 'u': m = bit(Type::UserPointer); break;
        case 'w': m = bit(Type::WeakRef); break;
        case '.': m = ~0u; break;
        case 'x': m = bit(Type::Instance); break;
        case 'y': m = bit(Type::Class); break;
        case 'g': m = bit(Type::Generator); break;
        case 'v': m = bit(Type::Thread); break;
        // '|' ORs the next letter into the previous position instead of starting a new one. For
        // example, "t|a s n" gives three entries: table or array, string, and number. Spaces and
        // unknown characters are skipped.
        case '|': pendingOr = true; continue;
        default: continue;
        }
        if (pendingOr && !masks.empty()) {
            masks.back() |= m;
            pendingOr = false;
        } else {
            masks.push_back(m);
        }
    }
    (void)current;
    return masks;
}

// --- value stack of the running native ----------------------------------------------------------

int VM::Top() const { return int(m_top - m_apiBase); }

// Push and SetTop never throw into a native: running out of stack is raised when the native returns.
bool VM::Reserve(size_t size) {
    // A size beyond the reserved capacity sets m_nativeOverflow and leaves the stack unchanged.
    if (size > m_stack.capacity()) {
        m_nativeOverflow = true;
        return false;
    }
    if (size > m_stack.size())
        m_stack.resize(std::min(m_stack.capacity(), std::max(size, m_stack.size() * 2)));
    return true;
}

void VM::SetTop(int count) {
    // A negative count clamps to zero, which empties the native's area.
    size_t newTop = m_apiBase + size_t(count < 0 ? 0 : count);
    if (!Reserve(newTop))
        return;
    // Slots dropped by shrinking are reset, so they release their values.
    for (size_t i = newTop; i < m_top; ++i)
        m_stack[i] = Value();
    m_top = newTop;
}

// This is the interpreter-side counterpart of Reserve, and it raises at once instead of setting a
// flag.
void VM::EnsureStack(size_t size) {
    if (size > m_stack.capacity())
        RaiseF("stack overflow");
    if (size > m_stack.size())
        m_stack.resize(std::min(m_stack.capacity(), std::max(size, m_stack.size() * 2)));
}

void VM::Push(const Value& v) {
    // When Reserve fails, the value is not stored.
    if (Reserve(m_top + 1))
        m_stack[m_top++] = v;
}

void VM::Pop(int count) {
    // Popping never goes below m_apiBase, so extra pops are ignored.
    for (int i = 0; i < count && m_top > m_apiBase; ++i)
        m_stack[--m_top] = Value();
}

Value& VM::At(int index) {
    static thread_local Value s_null;
    // Index 1 is the first slot of the native's area (its `this`) and -1 is the topmost value. For
    // example, with 3 values At(-1) and At(3) are the same slot.
    size_t i = index > 0 ? m_apiBase + size_t(index - 1) : m_top - size_t(-index);
    // Index 0 or an out-of-range index returns a thread-local null that is reset on each such
    // call, so anything written through it is lost.
    if (index == 0 || i < m_apiBase || i >= m_top) {
        s_null = Value();
        return s_null;
    }
    return m_stack[i];
}

const Value& VM::FreeVar(int index) const {
    static const Value s_null;
    // Outside a native call, or for an index beyond the native's free variables, this returns a
    // shared null.
    if (!m_currentNative || index < 0 || size_t(index) >= m_currentNative->freeVars.size())
        return s_null;
    return m_currentNative->freeVars[size_t(index)];
}

// --- errors ---------------------------------------------------------------------------------------

void VM::Raise(const Value& error) {
    // Raise unwinds by exception, and the error stack is collected by whoever catches it (see
    // Call).
    m_error = error;
    m_errorStackCollected = false;
    throw ScriptThrow{};
}

void VM::RaiseF(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Raise(MakeString(buffer));
}

int VM::Throw(std::string_view message) { return ThrowValue(MakeString(message)); }

int VM::ThrowValue(const Value& error) {
    // Natives report errors by returning this -1. The stack is collected now, while the native's
    // frame still exists.
    m_error = error;
    CollectErrorStack();
    return -1;
}

void VM::CollectErrorStack() {
    m_errorStack = StackInfos();
    if (m_errorStack.size() > MAX_ERROR_STACK) {  // runaway recursion: keep the innermost frames and main
        StackInfo last = m_errorStack.back();
        // StackInfos lists the innermost frame first, so the result holds the first
        // MAX_ERROR_STACK - 1 entries plus the outermost one.
        m_errorStack.resize(MAX_ERROR_STACK - 1);
        m_errorStack.push_back(std::move(last));
    }
    m_errorStackCollected = true;
}

std::vector<StackInfo> VM::StackInfos() const {
    std::vector<StackInfo> infos;
    // Walks from the last frame, so the innermost frame comes first.
    for (size_t i = m_frames.size(); i-- > 0;) {
        const Frame& f = m_frames[i];
        StackInfo info;
        if (f.closure) {
            const FuncProto& p = *f.closure->proto;
            info.function = p.name.IsNull() ? "unknown" : std::string(p.name.As<String>()->View());
            info.source = p.source.IsNull() ? "unknown" : std::string(p.source.As<String>()->View());
            size_t at = f.pc ? size_t(f.pc - p.code.data()) : 0;
            // pc points past the current instruction, so at - 1 is looked up and clamped to the
            // last entry of lines. A frame with a null pc reports the first line.
            info.line = p.lines.empty() ? 0 : p.lines[std::min(at > 0 ? at - 1 : 0, p.lines.size() - 1)];
        } else if (f.native) {
            info.function = std::string(f.native->name.As<String>()->View());
            info.source = "NATIVE";
            info.line = -1;
        }
        infos.push_back(std::move(info));
    }
    return infos;
}

void VM::ChargeBudget(uint64_t units) {
    uint64_t cost = units / WORK_PER_INSTRUCTION;
    // The cost is units divided by WORK_PER_INSTRUCTION, rounded down, so charges below one
    // instruction's worth cost nothing. A cost larger than what is left zeroes the budget and
    // raises.
    if (cost <= uint64_t(m_budget)) {
        m_budget -= int64_t(cost);
        return;
    }
    m_budget = 0;
    RaiseF("the instruction budget is exhausted");
}

Value VM::StackLocals(size_t level) {
    // Level 0 is the innermost frame. A level beyond the depth gives null, and a native frame
    // gives an empty table.
    if (level >= m_frames.size())
        return Value();
    const Frame& f = m_frames[m_frames.size() - 1 - level];
    Value table = NewTable();
    if (!f.closure)
        return table;
    const FuncProto& p = *f.closure->proto;
    // pc points past the instruction being run (the call, for the callers' levels)
    size_t at = f.pc && f.pc > p.code.data() ? size_t(f.pc - p.code.data()) - 1 : 0;
    for (const LocalInfo& local : p.locals)
        if (local.start <= at && at < local.end && f.base + local.reg < m_stack.size())
            RawSet(table, local.name, m_stack[f.base + local.reg]);
    return table;
}

Value VM::CallingFunction() const {
    // The caller is the frame just below the innermost one. The result is null when the depth is
    // below 2 or when that frame has neither a closure nor a native.
    if (m_frames.size() < 2)
        return Value();
    const Frame& caller = m_frames[m_frames.size() - 2];
    if (caller.closure)
        return Value(static_cast<Object*>(caller.closure));
    return caller.native ? Value(static_cast<Object*>(caller.native)) : Value();
}

void VM::Print(std::string_view text) {
    // A host callback takes precedence over stdout; PrintError does the same with stderr.
    if (m_print)
        m_print(text);
    else
        std::fwrite(text.data(), 1, text.size(), stdout);
}

void VM::PrintError(std::string_view text) {
    if (m_errorPrint)
        m_errorPrint(text);
    else
        std::fwrite(text.data(), 1, text.size(), stderr);
}

// --- compile and call -------------------------------------------------------------------------------

bool VM::Compile(std::string_view source, std::string_view sourceName, Value& closure) {
    Ref<FuncProto> proto;
    CompileError error;
    try {
        if (!CompileScript(*this, source, sourceName, proto, error)) {
            // The host's compile handler sees the full error before m_error keeps only its
            // message.
            if (m_compileHandler)
                m_compileHandler(error);
            m_error = MakeString(error.message);
            return false;
        }
    } catch (const ScriptThrow&) {
        return false;
    }
    closure = Value(NewClosure(proto.get()));
    return true;
}

bool VM::Compile(const std::function<std::string_view()>& reader, std::string_view sourceName, Value& closure) {
    std::string source;
    // Chunks are appended until the reader returns an empty view, which is how a reader marks the
    // end.
    for (std::string_view chunk = reader(); !chunk.empty(); chunk = reader())
        source.append(chunk);
    return Compile(source, sourceName, closure);
}

bool VM::Call(const Value& function, const std::vector<Value>& args, Value* result) {
    Value out;
    // Taken before the call: only a call made with no frames active reports an uncaught error.
    // Nested host calls just return false.
    bool outermost = m_frames.empty();
    try {
        CallValue(function, args.data(), int(args.size()), out);
    } catch (const ScriptThrow&) {
        // Errors from Raise arrive without a stack, while those thrown by natives have already
        // collected theirs.
        if (!m_errorStackCollected)
            CollectErrorStack();
        if (outermost)
            ReportUncaughtError();
        return false;
    }
    if (result)
        *result = std::move(out);
    return true;
}

// The script's error handler gets the error as its argument; its own errors are dropped, and LastError()
// and ErrorStack() keep describing the original error.
void VM::ReportUncaughtError() {
    // With no script handler, or while that handler is itself running, the host's runtime handler
    // receives the error.
    if (m_scriptErrorHandler.IsNull() || m_inScriptErrorHandler) {
        if (m_runtimeHandler)
            m_runtimeHandler(*this, m_error, m_errorStack);
        return;
    }
    // Copied before the call, because errors inside the handler would overwrite m_error and
    // m_errorStack.
    Value handler = m_scriptErrorHandler;
    Value error = m_error;
    std::vector<StackInfo> stack = m_errorStack;
    // The root table is `this`, and the error is the only argument.
    Value args[2] = {m_root, error};
    Value ignored;
    m_inScriptErrorHandler = true;
    try {
        CallValue(handler, args, 2, ignored);
    } catch (const ScriptThrow&) {
    }
    m_inScriptErrorHandler = false;
    m_error = std::move(error);
    m_errorStack = std::move(stack);
    m_errorStackCollected = true;
}

void VM::CallValue(const Value& function, const Value* args, int nargs, Value& result) {
    // args[0] is the callee's `this`, so at least one value is required.
    if (nargs < 1)
        RaiseF("wrong number of parameters");
    if (m_nativeNesting >= MAX_NATIVE_NESTING)
        RaiseF("stack overflow");
    // Arguments are copied above the current top, so the caller's values are untouched. For
    // example, m_top 20 with 3 args fills 20 to 22 and sets m_top to 23.
    size_t base = m_top;
    size_t savedTop = m_top;
    EnsureStack(base + size_t(nargs) + 1);
    for (int i = 0; i < nargs; ++i)
        m_stack[base + size_t(i)] = args[i];
    m_top = base + size_t(nargs);
    ++m_nativeNesting;
    try {
        CallAt(function, base, nargs, result);
    } catch (const ScriptThrow&) {
        --m_nativeNesting;
        // Both paths clear the call area and restore the top, so a failing call leaves no values
        // behind.
        DropCallArea(base, savedTop);
        throw;
    }
    --m_nativeNesting;
    DropCallArea(base, savedTop);
}

// Calls the value with `nargs` arguments already at stack[base..]; runs scripts to completion.
void VM::CallAt(const Value& function, size_t base, int nargs, Value& result) {
    switch (function.type()) {
    case Type::Closure: {
        // A generator closure does not run here: the call only creates a generator from the
        // arguments.
        if (function.As<Closure>()->proto->isGenerator) {
            result = NewGenerator(function.As<Closure>(), base, nargs);
            return;
        }
        size_t entry = m_frames.size();
        // entry is the frame count before the call, and Execute stores the value returned in
        // result.
        EnterClosure(function.As<Closure>(), base, nargs, RETURN_TO_HOST);
        Execute(entry, result);
        return;
    }
    case Type::NativeClosure: CallNative(function.As<NativeClosure>(), base, nargs, result); return;
    case Type::Class: Construct(function, base, nargs, result); return;
    case Type::Instance:
    case Type::Table: {
        Value mm;
        if (FindMeta(function, META_CALL, mm)) {
            // _call(original_this, args...) with the table as `this`
            std::vector<Value> args;
            args.push_back(function);
            for (int i = 0; i < nargs; ++i)
                args.push_back(m_stack[base + size_t(i)]);
            CallValue(mm, args.data(), int(args.size()), result);
            return;
        }
        break;
    }
    default: break;
    }
    // Any other type, or a table or instance without _call, raises.
    RaiseF("attempt to call '%s'", TypeName(function.type()));
}

void VM::DropCallArea(size_t base, size_t savedTop) {
    // Clears from base up to the current top, which may lie above savedTop after the call.
    for (size_t i = base; i < m_top; ++i)
        m_stack[i] = Value();
    m_top = savedTop;
}

}  // namespace sq
