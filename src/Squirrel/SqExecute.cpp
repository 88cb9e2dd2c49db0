// The interpreter loop: script calls push frames on an explicit stack; errors unwind to the nearest trap.
#include <algorithm>

#include "SqFrames.h"
#include "SqOpcodes.h"
#include "Squirrel/SqVM.h"

namespace sq {

void VM::EnterClosure(Closure* closure, size_t base, int nargs, int resultReg) {
    FuncProto* p = closure->proto.get();
    if (m_frames.size() >= MAX_CALL_DEPTH)
        RaiseF("stack overflow");
    EnsureStack(base + size_t(std::max(p->stackSize, nargs)) + 1);
    Value* r = &m_stack[base];
    int np = p->nparams;
    if (nargs < np) {
        int missing = np - nargs;
        if (missing > p->ndefaults)
            RaiseF("wrong number of parameters");
        for (int i = nargs; i < np; ++i)
            r[i] = closure->defaults[size_t(p->ndefaults - (np - i))];
    } else if (nargs > np && !p->varargs) {
        RaiseF("wrong number of parameters");
    }
    if (!closure->env.IsNull())
        r[0] = closure->env;
    if (p->varargs) {
        Value vargv = NewArray();
        auto& items = vargv.As<Array>()->items;
        for (int i = np; i < nargs; ++i)
            items.push_back(std::move(r[i]));
        r[np] = std::move(vargv);
    }
    m_frames.push_back(Frame{closure, nullptr, p->code.data(), base, resultReg});
    m_top = base + size_t(p->stackSize);
}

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
    size_t savedTop = m_top, savedApiBase = m_apiBase;
    NativeClosure* savedNative = m_currentNative;
    m_frames.push_back(Frame{nullptr, native, nullptr, base, RETURN_TO_HOST});
    m_apiBase = base;
    m_top = base + size_t(nargs);
    m_currentNative = native;
    auto restore = [&] {
        for (size_t i = base; i < m_top; ++i)
            m_stack[i] = Value();
        m_top = savedTop;
        m_apiBase = savedApiBase;
        m_currentNative = savedNative;
        m_frames.pop_back();
    };
    int status;
    try {
        status = native->fn(*this);
    } catch (const ScriptThrow&) {
        if (!m_errorStackCollected)
            CollectErrorStack();
        restore();
        throw;
    }
    if (status > 0 && m_top > base)
        result = m_stack[m_top - 1];
    else
        result = Value();
    restore();
    if (status < 0) {
        if (!m_errorStackCollected)
            CollectErrorStack();
        throw ScriptThrow{};
    }
}

Outer* VM::FindOuter(size_t index) {
    auto it = m_openOuters.end();
    while (it != m_openOuters.begin() && (*(it - 1))->index >= index) {
        --it;
        if ((*it)->index == index)
            return *it;
    }
    Outer* o = new Outer();
    Track(o);
    AddRef(o);
    o->stack = &m_stack;
    o->index = uint32_t(index);
    o->open = true;
    m_openOuters.insert(it, o);
    return o;
}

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
        size_t end = std::min(m_stack.size(), f.base + size_t(f.closure->proto->stackSize));
        for (size_t i = f.base; i < end; ++i)
            m_stack[i] = Value();
    }
    m_frames.pop_back();
}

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
    m_top = f.base + size_t(f.closure->proto->stackSize);
    m_stack[f.base + size_t(trap.reg)] = m_error;
    return true;
}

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

bool VM::ForeachStep(Value* r, int a) {
    Value& container = r[a];
    Value& position = r[a + 1];
    switch (container.type()) {
    case Type::Table: {
        Value mm;
        if (FindMeta(container, META_NEXTI, mm)) {
            Value next = CallMeta(mm, container, &position, 1);
            if (next.IsNull())
                return false;
            Value value;
            GetOrRaise(container, next, value);
            r[a + 2] = next;
            r[a + 3] = value;
            position = next;
            return true;
        }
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
        r[a + 3].SetInt(static_cast<unsigned char>(s[size_t(at)]));
        position.SetInt(at + 1);
        return true;
    }
    default: RaiseF("cannot iterate %s", TypeName(container.type()));
    }
}

// Runs until the entry frame returns (true); raises ScriptThrow on errors.
bool VM::Run(size_t entryDepth, Value& result) {
    Frame* f = &m_frames.back();
    Closure* cl = f->closure;
    const Instr* pc = f->pc;
    Value* R = &m_stack[f->base];
    const Value* K = cl->proto->constants.data();

#define RELOAD()                                \
    do {                                        \
        f = &m_frames.back();                   \
        cl = f->closure;                        \
        R = &m_stack[f->base];                  \
        K = cl->proto->constants.data();        \
    } while (0)
#define SAVEPC() (f->pc = pc)
#define BUDGET()                                                   \
    do {                                                           \
        if (m_budget >= 0 && --m_budget < 0) {                     \
            SAVEPC();                                              \
            RaiseF("the instruction budget is exhausted");         \
        }                                                          \
    } while (0)

    for (;;) {
        const Instr i = *pc++;
        switch (Op(i.op)) {
        case OP_LOADK: R[i.a] = K[i.x]; break;
        case OP_LOADINT: R[i.a].SetInt(i.x); break;
        case OP_LOADNULL:
            for (int k = 0; k <= i.b; ++k)
                R[i.a + k].SetNull();
            break;
        case OP_LOADBOOL: R[i.a] = Value(i.b != 0); break;
        case OP_MOVE: R[i.a] = R[i.b]; break;
        case OP_LOADROOT: R[i.a] = m_root; break;
        case OP_GETOUTER: R[i.a] = cl->outers[size_t(i.x)]->Get(); break;
        case OP_SETOUTER: cl->outers[size_t(i.x)]->Get() = R[i.a]; break;
        case OP_NEWTABLE: {
            Table* t = new Table(size_t(i.x));
            Track(t);
            R[i.a] = Value(t);
            break;
        }
        case OP_NEWARRAY: {
            Value a = NewArray();
            a.As<Array>()->items.reserve(size_t(i.x));
            R[i.a] = std::move(a);
            break;
        }
        case OP_APPEND: R[i.a].As<Array>()->items.push_back(R[i.b]); break;
        case OP_GET: {
            SAVEPC();
            Value out;
            Value obj = R[i.b], key = R[i.c];
            if (obj.type() == Type::Array && key.IsInt()) {
                auto& items = obj.As<Array>()->items;
                if (uint64_t(key.AsInt()) < items.size()) {
                    R[i.a] = items[size_t(key.AsInt())];
                    break;
                }
            }
            GetOrRaise(obj, key, out);
            R = &m_stack[f->base];
            R[i.a] = std::move(out);
            break;
        }
        case OP_GETK: {
            const Value& obj = R[i.b];
            if (obj.type() == Type::Table)
                if (const Value* v = obj.As<Table>()->Find(K[i.x])) {
                    R[i.a] = *v;
                    break;
                }
            SAVEPC();
            Value out;
            Value holder = obj;
            GetOrRaise(holder, K[i.x], out);
            R = &m_stack[f->base];
            R[i.a] = std::move(out);
            break;
        }
        case OP_GETENV: {
            const Value& self = R[0];
            if (self.type() == Type::Table)
                if (const Value* v = self.As<Table>()->Find(K[i.x])) {
                    R[i.a] = *v;
                    break;
                }
            SAVEPC();
            Value out;
            Value holder = self;
            bool found = holder.type() == Type::Table && GetInternal(holder, K[i.x], out, false);
            if (!found && !GetInternal(m_root, K[i.x], out, false))
                RaiseF("the index '%s' does not exist", KeyText(K[i.x]).c_str());
            R = &m_stack[f->base];
            R[i.a] = std::move(out);
            break;
        }
        case OP_SETENV: {
            SAVEPC();
            Value self = R[0];
            Value value = R[i.a];
            const Value& key = K[i.x];
            if (self.type() == Type::Table && self.As<Table>()->Find(key))
                SetOrRaise(self, key, value);
            else if (m_root.As<Table>()->Find(key))
                SetOrRaise(m_root, key, value);
            else
                SetOrRaise(self, key, value);
            R = &m_stack[f->base];
            break;
        }
        case OP_SET: {
            SAVEPC();
            Value obj = R[i.a];
            if (obj.type() == Type::Array && R[i.b].IsInt()) {
                auto& items = obj.As<Array>()->items;
                if (uint64_t(R[i.b].AsInt()) < items.size()) {
                    items[size_t(R[i.b].AsInt())] = R[i.c];
                    break;
                }
            }
            SetOrRaise(obj, R[i.b], R[i.c]);
            R = &m_stack[f->base];
            break;
        }
        case OP_SETK: {
            const Value& obj = R[i.a];
            if (obj.type() == Type::Table)
                if (Value* v = obj.As<Table>()->Find(K[i.x])) {
                    *v = R[i.c];
                    break;
                }
            SAVEPC();
            Value holder = obj;
            SetOrRaise(holder, K[i.x], R[i.c]);
            R = &m_stack[f->base];
            break;
        }
        case OP_NEWSLOT:
        case OP_NEWSLOTK: {
            SAVEPC();
            Value obj = R[i.a];
            Value key = i.op == OP_NEWSLOT ? R[i.b] : K[i.x];
            const Value& value = R[i.c];
            if (obj.type() == Type::Table && !obj.As<Table>()->delegate && !key.IsNull() && !key.IsFloat()) {
                obj.As<Table>()->Set(key, value);
                break;
            }
            NewSlotOrRaise(obj, key, Value(value));
            R = &m_stack[f->base];
            break;
        }
        case OP_DELETE: {
            SAVEPC();
            Value obj = i.b == 0 && i.op == OP_DELETE ? R[0] : R[i.b];
            Value removed = DeleteOrRaise(obj, R[i.c]);
            R = &m_stack[f->base];
            R[i.a] = std::move(removed);
            break;
        }
        case OP_PREPCALL:
        case OP_PREPCALLK: {
            Value obj = R[i.b];
            Value key = i.op == OP_PREPCALL ? R[i.c] : K[i.x];
            R[i.a + 1] = obj;
            if (obj.type() == Type::Table)
                if (const Value* v = obj.As<Table>()->Find(key)) {
                    R[i.a] = *v;
                    break;
                }
            SAVEPC();
            Value out;
            GetOrRaise(obj, key, out);
            R = &m_stack[f->base];
            R[i.a] = std::move(out);
            break;
        }
        case OP_CALL: {
            BUDGET();
            SAVEPC();
            Value& fn = R[i.b];
            size_t newBase = f->base + i.b + 1;
            if (fn.type() == Type::Closure) {
                EnterClosure(fn.As<Closure>(), newBase, i.c, i.a);
                RELOAD();
                pc = f->pc;
                break;
            }
            size_t frameIndex = m_frames.size() - 1;
            size_t savedTop = m_top;
            m_top = newBase + i.c;
            Value callee = fn;
            Value out;
            try {
                CallAt(callee, newBase, i.c, out);
            } catch (const ScriptThrow&) {
                m_top = savedTop;
                throw;
            }
            m_top = savedTop;
            f = &m_frames[frameIndex];
            R = &m_stack[f->base];
            for (int k = 1; k <= i.c; ++k)
                R[i.b + k].SetNull();
            R[i.a] = std::move(out);
            break;
        }
        case OP_CLOSURE: {
            FuncProto* proto = cl->proto->children[size_t(i.x)].get();
            Closure* c = NewClosure(proto);
            Value holder(c);
            c->outers.reserve(proto->outers.size());
            for (const OuterInfo& o : proto->outers) {
                if (o.fromParentLocal)
                    c->outers.push_back(Ref<Outer>(FindOuter(f->base + o.index)));
                else
                    c->outers.push_back(cl->outers[o.index]);
            }
            for (int k = 0; k < proto->ndefaults; ++k)
                c->defaults.push_back(R[i.a + 1 + k]);
            R[i.a] = std::move(holder);
            break;
        }
        case OP_RETURN:
        case OP_RETURNNULL: {
            Value ret = i.op == OP_RETURN ? std::move(R[i.a]) : Value();
            int resultReg = f->resultReg;
            PopFrame();
            if (resultReg == RETURN_TO_HOST || m_frames.size() <= entryDepth) {
                result = std::move(ret);
                return true;
            }
            RELOAD();
            pc = f->pc;
            m_top = f->base + size_t(cl->proto->stackSize);
            R[resultReg] = std::move(ret);
            break;
        }
        case OP_ADD: {
            const Value &a = R[i.b], &b = R[i.c];
            if (a.IsInt() && b.IsInt())
                R[i.a].SetInt(int64_t(uint64_t(a.AsInt()) + uint64_t(b.AsInt())));
            else if (a.IsNumber() && b.IsNumber())
                R[i.a].SetFloat(a.ToFloat() + b.ToFloat());
            else {
                SAVEPC();
                Value r = Arith(OP_ADD, Value(a), Value(b));
                R = &m_stack[f->base];
                R[i.a] = std::move(r);
            }
            break;
        }
        case OP_SUB: {
            const Value &a = R[i.b], &b = R[i.c];
            if (a.IsInt() && b.IsInt())
                R[i.a].SetInt(int64_t(uint64_t(a.AsInt()) - uint64_t(b.AsInt())));
            else if (a.IsNumber() && b.IsNumber())
                R[i.a].SetFloat(a.ToFloat() - b.ToFloat());
            else {
                SAVEPC();
                Value r = Arith(OP_SUB, Value(a), Value(b));
                R = &m_stack[f->base];
                R[i.a] = std::move(r);
            }
            break;
        }
        case OP_MUL: {
            const Value &a = R[i.b], &b = R[i.c];
            if (a.IsInt() && b.IsInt())
                R[i.a].SetInt(int64_t(uint64_t(a.AsInt()) * uint64_t(b.AsInt())));
            else if (a.IsNumber() && b.IsNumber())
                R[i.a].SetFloat(a.ToFloat() * b.ToFloat());
            else {
                SAVEPC();
                Value r = Arith(OP_MUL, Value(a), Value(b));
                R = &m_stack[f->base];
                R[i.a] = std::move(r);
            }
            break;
        }
        case OP_DIV:
        case OP_MOD: {
            SAVEPC();
            Value r = Arith(i.op, Value(R[i.b]), Value(R[i.c]));
            R = &m_stack[f->base];
            R[i.a] = std::move(r);
            break;
        }
        case OP_ADDI: {
            const Value& a = R[i.b];
            if (a.IsInt())
                R[i.a].SetInt(int64_t(uint64_t(a.AsInt()) + uint64_t(int64_t(i.x))));
            else if (a.IsFloat())
                R[i.a].SetFloat(a.AsFloat() + float(i.x));
            else {
                SAVEPC();
                Value r = Arith(OP_ADD, Value(a), Value(int64_t(i.x)));
                R = &m_stack[f->base];
                R[i.a] = std::move(r);
            }
            break;
        }
        case OP_BITAND:
        case OP_BITOR:
        case OP_BITXOR:
        case OP_SHL:
        case OP_SHR:
        case OP_USHR: {
            SAVEPC();
            R[i.a] = Bitwise(i.op, R[i.b], R[i.c]);
            break;
        }
        case OP_EQ: R[i.a] = Value(Equal(R[i.b], R[i.c])); break;
        case OP_NE: R[i.a] = Value(!Equal(R[i.b], R[i.c])); break;
        case OP_LT:
        case OP_LE:
        case OP_GT:
        case OP_GE:
        case OP_CMP3: {
            SAVEPC();
            int c = Compare(Value(R[i.b]), Value(R[i.c]));
            R = &m_stack[f->base];
            switch (i.op) {
            case OP_LT: R[i.a] = Value(c < 0); break;
            case OP_LE: R[i.a] = Value(c <= 0); break;
            case OP_GT: R[i.a] = Value(c > 0); break;
            case OP_GE: R[i.a] = Value(c >= 0); break;
            default: R[i.a].SetInt(c); break;
            }
            break;
        }
        case OP_JCMP: {
            const Value &a = R[i.a], &b = R[i.b];
            int kind = i.c & 0x7F;
            bool truth;
            if (a.IsInt() && b.IsInt()) {
                int64_t x = a.AsInt(), y = b.AsInt();
                switch (kind) {
                case CMP_EQ: truth = x == y; break;
                case CMP_NE: truth = x != y; break;
                case CMP_LT: truth = x < y; break;
                case CMP_LE: truth = x <= y; break;
                case CMP_GT: truth = x > y; break;
                default: truth = x >= y; break;
                }
            } else if (kind == CMP_EQ || kind == CMP_NE) {
                truth = Equal(a, b) == (kind == CMP_EQ);
            } else {
                SAVEPC();
                int c = Compare(Value(a), Value(b));
                R = &m_stack[f->base];
                truth = kind == CMP_LT ? c < 0 : kind == CMP_LE ? c <= 0 : kind == CMP_GT ? c > 0 : c >= 0;
            }
            if (truth == ((i.c & 0x80) != 0)) {
                if (i.x < 0)
                    BUDGET();
                pc += i.x;
            }
            break;
        }
        case OP_NOT: R[i.a] = Value(R[i.b].IsFalse()); break;
        case OP_NEG: {
            SAVEPC();
            Value r = Negate(Value(R[i.b]));
            R = &m_stack[f->base];
            R[i.a] = std::move(r);
            break;
        }
        case OP_BITNOT:
            if (!R[i.b].IsInt()) {
                SAVEPC();
                RaiseF("attempt to perform a bitwise op on a %s", TypeName(R[i.b].type()));
            }
            R[i.a].SetInt(~R[i.b].AsInt());
            break;
        case OP_TYPEOF: {
            SAVEPC();
            std::string name = TypeOfMeta(Value(R[i.b]));
            R = &m_stack[f->base];
            R[i.a] = MakeString(name);
            break;
        }
        case OP_CLONE: {
            SAVEPC();
            Value r = CloneValue(Value(R[i.b]));
            R = &m_stack[f->base];
            R[i.a] = std::move(r);
            break;
        }
        case OP_IN: {
            SAVEPC();
            bool found = Contains(Value(R[i.c]), Value(R[i.b]));
            R = &m_stack[f->base];
            R[i.a] = Value(found);
            break;
        }
        case OP_INSTANCEOF:
            SAVEPC();
            RaiseF("cannot apply instanceof between a %s and a %s", TypeName(R[i.b].type()), TypeName(R[i.c].type()));
        case OP_JMP:
            if (i.x < 0)
                BUDGET();
            pc += i.x;
            break;
        case OP_JZ:
            if (R[i.a].IsFalse())
                pc += i.x;
            break;
        case OP_JNZ:
            if (!R[i.a].IsFalse()) {
                if (i.x < 0)
                    BUDGET();
                pc += i.x;
            }
            break;
        case OP_CLOSE: CloseOuters(f->base + i.a); break;
        case OP_FOREACH: {
            SAVEPC();
            BUDGET();
            bool more = ForeachStep(R, i.a);
            R = &m_stack[f->base];
            if (!more)
                pc += i.x;
            break;
        }
        case OP_PUSHTRAP: m_traps.push_back(Trap{m_frames.size() - 1, pc + i.x, i.a}); break;
        case OP_POPTRAP:
            for (int k = 0; k < i.a && !m_traps.empty(); ++k)
                m_traps.pop_back();
            break;
        case OP_THROW: SAVEPC(); Raise(R[i.a]);
        case OP_COUNT: break;
        }
    }
#undef RELOAD
#undef SAVEPC
#undef BUDGET
}

}  // namespace sq
