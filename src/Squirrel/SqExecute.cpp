// Calls and frames: entering closures and natives, outer variables, unwinding to the nearest trap.
#include <algorithm>

#include "SqFrames.h"
#include "SqOpcodes.h"
#include "Squirrel/SqVM.h"

namespace sq {

// Pushes a frame for a script closure whose `this` sits at base, with the arguments after it. The
// depth check comes first, so an overflow raises before anything changes.
void VM::EnterClosure(Closure* closure, size_t base, int nargs, int resultReg) {
    if (m_frames.size() >= MAX_CALL_DEPTH)
        RaiseF("stack overflow");
    // Argument errors raise here, before the push, so a failed call leaves the frame list
    // untouched.
    SetUpArguments(closure, base, nargs);
    m_frames.push_back(Frame{closure, nullptr, closure->proto->code.data(), base, resultReg});
    m_top = base + size_t(closure->proto->stackSize);
}

// Defaults for missing parameters, the environment as `this`, extra arguments gathered into vargv.
void VM::SetUpArguments(Closure* closure, size_t base, int nargs) {
    FuncProto* p = closure->proto.get();
    // Room for the larger of the frame size and the argument count, because extra arguments for a
    // varargs function lie past the declared parameters until they are moved into vargv.
    EnsureStack(base + size_t(std::max(p->stackSize, nargs)) + 1);
    Value* r = &m_stack[base];
    int np = p->nparams;
    // Both nargs and nparams count `this` in slot 0. Defaults fill the last ndefaults parameters:
    // with np 4, ndefaults 2 and nargs 2, slot 2 gets defaults[0] and slot 3 gets defaults[1].
    // With nargs 1, the three missing parameters exceed the two defaults and the call raises.
    if (nargs < np) {
        int missing = np - nargs;
        if (missing > p->ndefaults)
            RaiseF("wrong number of parameters");
        for (int i = nargs; i < np; ++i)
            r[i] = closure->defaults[size_t(p->ndefaults - (np - i))];
    } else if (nargs > np && !p->varargs) {
        RaiseF("wrong number of parameters");
    }
    // A bound environment overrides whatever `this` the caller passed.
    if (!closure->env.IsNull())
        r[0] = closure->env;
    // Extras from slot np up are moved into a new array stored in slot np. For example, np 2 and
    // nargs 4 put slots 2 and 3 into vargv, which then lands in slot 2. With no extras, vargv is
    // empty.
    if (p->varargs) {
        Value vargv = NewArray();
        auto& items = vargv.As<Array>()->items;
        for (int i = np; i < nargs; ++i)
            items.push_back(std::move(r[i]));
        r[np] = std::move(vargv);
    }
}

// A paramCheck above zero demands an exact count, and one below zero demands a minimum, so -2
// accepts two or more. typeMask holds one bit per type for each leading argument; arguments beyond
// the mask are not checked.
void VM::CallNative(NativeClosure* native, size_t base, int nargs, Value& result) {
    if ((native->paramCheck > 0 && nargs != native->paramCheck) ||
        (native->paramCheck < 0 && nargs < -native->paramCheck))
        RaiseF("wrong number of parameters");
    for (size_t i = 0; i < native->typeMask.size() && i < size_t(nargs); ++i) {
        const Value& arg = m_stack[base + i];
        if (!(native->typeMask[i] & (1u << unsigned(arg.type()))))
            RaiseF("parameter %d has an invalid type '%s'", int(i), TypeName(arg.type()));
    }
    if (m_frames.size() >= MAX_CALL_DEPTH)
        RaiseF("stack overflow");
    // The caller's top, API base and current native are saved so that a native calling another
    // native finds its own state again afterwards.
    size_t savedTop = m_top, savedApiBase = m_apiBase;
    NativeClosure* savedNative = m_currentNative;
    m_frames.push_back(Frame{nullptr, native, nullptr, base, RETURN_TO_HOST});
    m_apiBase = base;
    m_top = base + size_t(nargs);
    m_currentNative = native;
    // Shared by the throwing path and the normal path, so the native frame is popped and the
    // caller's state comes back either way.
    auto restore = [&] {
        DropCallArea(base, savedTop);
        m_apiBase = savedApiBase;
        m_currentNative = savedNative;
        m_frames.pop_back();
    };
    int status;
    try {
        status = native->fn(*this);
    } catch (const ScriptThrow&) {
        // The stack is collected while the native frame is still in the list, so that frame
        // appears in the error's stack.
        if (!m_errorStackCollected)
            CollectErrorStack();
        restore();
        throw;
    }
    // A positive status means the native pushed its result, which is the top value; otherwise the
    // call yields null.
    if (status > 0 && m_top > base)
        result = m_stack[m_top - 1];
    else
        result = Value();
    restore();
    // The flag is acted on only after the restore, so the overflow is raised from the caller's
    // frame.
    if (m_nativeOverflow) {
        m_nativeOverflow = false;
        RaiseF("stack overflow");
    }
    // A negative status is how a native reports an error without throwing. The error value is
    // already set, and ScriptThrow carries none.
    if (status < 0) {
        if (!m_errorStackCollected)
            CollectErrorStack();
        throw ScriptThrow{};
    }
}

// m_openOuters is sorted by stack index in ascending order, so the search walks back from the top
// and stops at the first lower index. Closures capturing the same register share one Outer: with
// open indices 3, 7 and 9, a request for 7 returns the existing outer and a request for 5 inserts
// before 7.
Outer* VM::FindOuter(size_t index) {
    auto it = m_openOuters.end();
    while (it != m_openOuters.begin() && (*(it - 1))->index >= index) {
        --it;
        if ((*it)->index == index)
            return *it;
    }
    Outer* o = new Outer();
    Track(o);
    // This is the open list's own reference, released in CloseOuters.
    AddRef(o);
    o->stack = m_stack.data();
    o->index = uint32_t(index);
    o->open = true;
    m_openOuters.insert(it, o);
    return o;
}

// Closes, from the top down, every open outer at or above level, copying the register's current
// value into the outer so that closures keep seeing it after the frame is gone.
void VM::CloseOuters(size_t level) {
    while (!m_openOuters.empty() && m_openOuters.back()->index >= level) {
        Outer* o = m_openOuters.back();
        m_openOuters.pop_back();
        o->closed = m_stack[o->index];
        o->open = false;
        DecRef(o);
    }
}

void VM::PopFrame() {
    Frame& f = m_frames.back();
    size_t index = m_frames.size() - 1;
    while (!m_traps.empty() && m_traps.back().frameIndex >= index)
        m_traps.pop_back();
    if (f.closure) {
        CloseOuters(f.base);
        // Registers are nulled so the frame's values are released; the bound is clamped to the
        // stack size.
        size_t end = std::min(m_stack.size(), f.base + size_t(f.closure->proto->stackSize));
        for (size_t i = f.base; i < end; ++i)
            m_stack[i] = Value();
    }
    m_frames.pop_back();
}

// Frames below entryDepth belong to whoever called Execute. If no trap lies at or above that
// depth, this unwinds to it and returns false so the error goes on to the caller. Otherwise it
// unwinds to the trap's frame, jumps to its target and puts the error in its register.
bool VM::HandleError(size_t entryDepth) {
    if (!m_errorStackCollected)
        CollectErrorStack();
    if (m_traps.empty() || m_traps.back().frameIndex < entryDepth) {
        while (m_frames.size() > entryDepth)
            PopFrame();
        return false;
    }
    Trap trap = m_traps.back();
    m_traps.pop_back();
    while (m_frames.size() > trap.frameIndex + 1)
        PopFrame();
    Frame& f = m_frames.back();
    f.pc = trap.target;
    // The top is reset because the failed operation may have left it anywhere.
    m_top = f.base + size_t(f.closure->proto->stackSize);
    m_stack[f.base + size_t(trap.reg)] = m_error;
    return true;
}

// Run takes its frame, pc and registers from m_frames.back(), so after a caught error the loop
// restarts Run at the trap's target.
void VM::Execute(size_t entryDepth, Value& result) {
    for (;;) {
        try {
            if (Run(entryDepth, result))
                return;
        } catch (const ScriptThrow&) {
            if (!HandleError(entryDepth))
                throw;
        }
    }
}

// One step of a foreach driven by the container's _nexti: it names the next key, null ends the loop.
bool VM::ForeachByNexti(const Value& nexti, Value* r, int a) {
    Value& container = r[a];
    Value& position = r[a + 1];
    // _nexti is called with the container as `this` and the current position as its one argument;
    // the key it returns becomes the next position.
    Value next = CallMeta(nexti, container, &position, 1);
    if (next.IsNull())
        return false;
    Value value;
    GetOrRaise(container, next, value);
    r[a + 2] = next;
    r[a + 3] = value;
    position = next;
    return true;
}

// r[a] holds the container and r[a+1] the position, while r[a+2] and r[a+3] receive the key and
// value. Returns false when the loop is done. A position that is not an integer, as on the first
// step, counts as 0.
bool VM::ForeachStep(Value* r, int a) {
    Value& container = r[a];
    Value& position = r[a + 1];
    switch (container.type()) {
    case Type::Generator: {  // the yielded values, keyed by count; the returned value ends the loop
        Value gen = container;
        if (gen.As<Generator>()->state == Generator::State::Dead)
            return false;
        Value out;
        Resume(gen, out);
        // Dead after a resume means the body returned instead of yielding, so its return value is
        // not delivered to the loop.
        if (gen.As<Generator>()->state == Generator::State::Dead)
            return false;
        int64_t at = position.IsInt() ? position.AsInt() : 0;
        r[a + 2].SetInt(at);
        r[a + 3] = std::move(out);
        position.SetInt(at + 1);
        return true;
    }
    case Type::Instance: {
        Value mm;
        if (!FindMeta(container, META_NEXTI, mm))
            RaiseF("cannot iterate instance");
        return ForeachByNexti(mm, r, a);
    }
    case Type::Class: {
        // Next returns the following position, or a negative value once no member is left.
        int64_t at = container.As<Class>()->members->Next(position.IsInt() ? position.AsInt() : 0, r[a + 2], r[a + 3]);
        if (at < 0)
            return false;
        position.SetInt(at);
        return true;
    }
    case Type::Table: {
        Value mm;
        // A delegate's _nexti takes over from the table's own slots.
        if (FindMeta(container, META_NEXTI, mm))
            return ForeachByNexti(mm, r, a);
        int64_t at = container.As<Table>()->Next(position.IsInt() ? position.AsInt() : 0, r[a + 2], r[a + 3]);
        if (at < 0)
            return false;
        position.SetInt(at);
        return true;
    }
    case Type::Array: {
        auto& items = container.As<Array>()->items;
        int64_t at = position.IsInt() ? position.AsInt() : 0;
        if (at >= int64_t(items.size()))
            return false;
        r[a + 2].SetInt(at);
        r[a + 3] = items[size_t(at)];
        position.SetInt(at + 1);
        return true;
    }
    case Type::String: {
        std::string_view s = container.As<String>()->View();
        int64_t at = position.IsInt() ? position.AsInt() : 0;
        if (at >= int64_t(s.size()))
            return false;
        r[a + 2].SetInt(at);
        // Each step yields one byte as a value from 0 to 255, so a multi-byte character takes
        // several steps.
        r[a + 3].SetInt(static_cast<unsigned char>(s[size_t(at)]));
        position.SetInt(at + 1);
        return true;
    }
    default: RaiseF("cannot iterate %s", TypeName(container.type()));
    }
}

}  // namespace sq
