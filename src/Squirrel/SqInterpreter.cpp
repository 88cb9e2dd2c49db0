// The interpreter loop: threaded dispatch over register bytecode; script calls stay in this loop.
#include "SqFrames.h"
#include "SqOpcodes.h"
#include "Squirrel/SqVM.h"

namespace sq {
namespace {
// A field of the instance, else a member of its class.
inline const Value* FindInInstance(Instance* inst, const Value& key) {
    // Instance fields shadow class members of the same key.
    if (const Value* v = inst->values->Find(key))
        return v;
    return inst->cls->members->Find(key);
}
}  // namespace
namespace {

// Integer fast paths of the arithmetic instructions; false leaves the work to VM::Arith.
inline bool IntArith(int op, int64_t x, int64_t y, int64_t& out) {
    // Add, subtract and multiply wrap through unsigned arithmetic, so INT64_MAX + 1 gives
    // INT64_MIN. Division by zero, INT64_MIN / -1, and modulo by zero or -1 are left to Arith.
    switch (op) {
    case OP_ADD: out = int64_t(uint64_t(x) + uint64_t(y)); return true;
    case OP_SUB: out = int64_t(uint64_t(x) - uint64_t(y)); return true;
    case OP_MUL: out = int64_t(uint64_t(x) * uint64_t(y)); return true;
    case OP_DIV:
        if (y == 0 || (y == -1 && x == INT64_MIN))
            return false;
        out = x / y;
        return true;
    case OP_MOD:
        if (y == 0 || y == -1)
            return false;
        out = x % y;
        return true;
    default: return false;
    }
}

// Operates in single precision. Modulo is not handled, so every float modulo goes to Arith.
inline bool FloatArith(int op, float x, float y, float& out) {
    switch (op) {
    case OP_ADD: out = x + y; return true;
    case OP_SUB: out = x - y; return true;
    case OP_MUL: out = x * y; return true;
    case OP_DIV: out = x / y; return true;
    default: return false;
    }
}

inline bool CompareInts(int kind, int64_t x, int64_t y) {
    switch (kind) {
    case CMP_EQ: return x == y;
    case CMP_NE: return x != y;
    case CMP_LT: return x < y;
    case CMP_LE: return x <= y;
    case CMP_GT: return x > y;
    default: return x >= y;
    }
}

// Maps a three-way comparison result to one ordering kind; equality kinds never reach here, since
// they use Equal.
inline bool CompareResult(int kind, int c) {
    switch (kind) {
    case CMP_LT: return c < 0;
    case CMP_LE: return c <= 0;
    case CMP_GT: return c > 0;
    default: return c >= 0;
    }
}

}  // namespace

// Runs until the entry frame returns (true); raises ScriptThrow on errors.
bool VM::Run(size_t entryDepth, Value& result) {
    // Computed-goto dispatch table, one label per opcode in SQ_OPCODES order, indexed by the
    // instruction's op.
    static void* const LABELS[OP_COUNT] = {
#define SQ_OPCODE_LABEL(name) &&L_##name,
        SQ_OPCODES(SQ_OPCODE_LABEL)
#undef SQ_OPCODE_LABEL
    };
    // Local copies of the frame state. Anything that may push frames or grow the stack leaves them
    // stale, hence RELOAD and REFRESH.
    Frame* f = &m_frames.back();
    Closure* cl = f->closure;
    const Instr* pc = f->pc;
    Value* R = &m_stack[f->base];
    const Value* K = cl->proto->constants.data();
    Instr i;

#define NEXT()                  \
    do {                        \
        i = *pc++;              \
        goto* LABELS[i.op];     \
    } while (0)
#define RELOAD()                         \
    do {                                 \
        f = &m_frames.back();            \
        cl = f->closure;                 \
        R = &m_stack[f->base];           \
        K = cl->proto->constants.data(); \
    } while (0)
// Stores the position in the frame before anything that may raise or run other frames, so that
// frame shows where it stopped.
#define SAVEPC() (f->pc = pc)
// Recomputes the register pointer, because a nested call may have moved the stack.
#define REFRESH() (R = &m_stack[f->base])
// A negative budget means unlimited. Once it runs out it is held at 0, so every later check raises
// again: a budget of 1 allows one check and raises on the next.
#define BUDGET()                                               \
    do {                                                       \
        if (m_budget >= 0 && --m_budget < 0) {                 \
            m_budget = 0;                                      \
            SAVEPC();                                          \
            RaiseF("the instruction budget is exhausted");     \
        }                                                      \
    } while (0)
// Only backward jumps are charged, so each loop iteration costs budget while straight-line code
// does not.
#define JUMP()                \
    do {                      \
        if (i.x < 0)          \
            BUDGET();         \
        pc += i.x;            \
    } while (0)

    NEXT();

L_LOADK:
    R[i.a] = K[i.x];
    NEXT();
L_LOADINT:
    R[i.a].SetInt(i.x);
    NEXT();
L_LOADNULL:
    // Nulls b + 1 registers starting at a; b 2 clears a, a+1 and a+2.
    for (int k = 0; k <= i.b; ++k)
        R[i.a + k].SetNull();
    NEXT();
L_LOADBOOL:
    R[i.a] = Value(i.b != 0);
    NEXT();
L_MOVE:
    R[i.a] = R[i.b];
    NEXT();
L_LOADROOT:
    R[i.a] = m_root;
    NEXT();
L_GETOUTER:
    // Get yields the live register while the outer is open and its saved copy once closed.
    R[i.a] = cl->outers[size_t(i.x)]->Get();
    NEXT();
L_SETOUTER:
    cl->outers[size_t(i.x)]->Get() = R[i.a];
    NEXT();
L_NEWTABLE: {
    Table* t = new Table(size_t(i.x));
    Track(t);
    R[i.a] = Value(t);
}
    NEXT();
L_NEWARRAY: {
    Value a = NewArray();
    a.As<Array>()->items.reserve(size_t(i.x));
    R[i.a] = std::move(a);
}
    NEXT();
L_APPEND:
    R[i.a].As<Array>()->items.push_back(R[i.b]);
    NEXT();
L_GET: {
    const Value& obj = R[i.b];
    const Value& key = R[i.c];
    if (obj.type() == Type::Table) {
        if (const Value* v = obj.As<Table>()->Find(key)) {
            R[i.a] = *v;
            NEXT();
        }
    } else if (obj.type() == Type::Array && key.IsInt()) {
        auto& items = obj.As<Array>()->items;
        // The unsigned cast also rejects negative indices, which then take the slow path.
        if (uint64_t(key.AsInt()) < items.size()) {
            R[i.a] = items[size_t(key.AsInt())];
            NEXT();
        }
    }
    // Obj and key are references into R, so they are copied before a call that may move the stack
    // or overwrite registers.
    SAVEPC();
    Value out;
    GetOrRaise(Value(obj), Value(key), out);
    REFRESH();
    R[i.a] = std::move(out);
}
    NEXT();
L_GETK: {
    const Value& obj = R[i.b];
    if (obj.type() == Type::Table) {
        if (const Value* v = obj.As<Table>()->Find(K[i.x])) {
            R[i.a] = *v;
            NEXT();
        }
    } else if (obj.type() == Type::Instance) {
        if (const Value* v = FindInInstance(obj.As<Instance>(), K[i.x])) {
            R[i.a] = *v;
            NEXT();
        }
    }
    SAVEPC();
    Value out;
    GetOrRaise(Value(obj), K[i.x], out);
    REFRESH();
    R[i.a] = std::move(out);
}
    NEXT();
L_GETENV: {
    // Names are looked up in `this` (register 0) first, then in the root table; the fast path
    // covers a direct hit in a table or instance.
    const Value& self = R[0];
    if (self.type() == Type::Table) {
        if (const Value* v = self.As<Table>()->Find(K[i.x])) {
            R[i.a] = *v;
            NEXT();
        }
    } else if (self.type() == Type::Instance) {
        if (const Value* v = FindInInstance(self.As<Instance>(), K[i.x])) {
            R[i.a] = *v;
            NEXT();
        }
    }
    SAVEPC();
    Value out;
    Value holder = self;
    bool found = (holder.type() == Type::Table && GetInternal(holder, K[i.x], out, false)) ||
                 ((holder.type() == Type::Instance || holder.type() == Type::Class) && GetMemberOrDelegate(holder, K[i.x], out));
    if (!found && !GetInternal(m_root, K[i.x], out, false))
        RaiseF("the index '%s' does not exist", KeyText(K[i.x]).c_str());
    REFRESH();
    R[i.a] = std::move(out);
}
    NEXT();
L_SETENV: {
    if (R[0].type() == Type::Instance)
        if (Value* v = R[0].As<Instance>()->values->Find(K[i.x])) {
            *v = R[i.a];
            NEXT();
        }
    // Assigns where the key already exists: in `this` if it has it, else in root if root has it;
    // otherwise `this` gets the assignment.
    SAVEPC();
    Value self = R[0];
    Value value = R[i.a];
    const Value& key = K[i.x];
    Value unused;
    if ((self.type() == Type::Table && self.As<Table>()->Find(key)) ||
        ((self.type() == Type::Instance || self.type() == Type::Class) && GetMember(self, key, unused)))
        SetOrRaise(self, key, value);
    else if (m_root.type() == Type::Table && m_root.As<Table>()->Find(key))
        SetOrRaise(m_root, key, value);
    else
        SetOrRaise(self, key, value);
    REFRESH();
}
    NEXT();
L_SET: {
    const Value& obj = R[i.a];
    const Value& key = R[i.b];
    // Fast paths only update existing table keys and in-range array slots; anything else goes
    // through SetOrRaise.
    if (obj.type() == Type::Table) {
        if (Value* v = obj.As<Table>()->Find(key)) {
            *v = R[i.c];
            NEXT();
        }
    } else if (obj.type() == Type::Array && key.IsInt()) {
        auto& items = obj.As<Array>()->items;
        if (uint64_t(key.AsInt()) < items.size()) {
            items[size_t(key.AsInt())] = R[i.c];
            NEXT();
        }
    }
    SAVEPC();
    SetOrRaise(Value(obj), Value(key), Value(R[i.c]));
    REFRESH();
}
    NEXT();
L_SETK: {
    const Value& obj = R[i.a];
    if (obj.type() == Type::Table || obj.type() == Type::Instance) {
        Table* t = obj.type() == Type::Table ? obj.As<Table>() : obj.As<Instance>()->values.get();
        if (Value* v = t->Find(K[i.x])) {
            *v = R[i.c];
            NEXT();
        }
    }
    SAVEPC();
    SetOrRaise(Value(obj), K[i.x], Value(R[i.c]));
    REFRESH();
}
    NEXT();
L_NEWSLOT:
L_NEWSLOTK: {
    const Value& obj = R[i.a];
    const Value& key = i.op == OP_NEWSLOT ? R[i.b] : K[i.x];
    // Only plain tables without a delegate, with integer or string keys, skip NewSlotOrRaise.
    if (obj.type() == Type::Table && !obj.As<Table>()->delegate && (key.IsInt() || key.type() == Type::String)) {
        obj.As<Table>()->Set(key, R[i.c]);
        NEXT();
    }
    SAVEPC();
    NewSlotOrRaise(Value(obj), Value(key), Value(R[i.c]));
    REFRESH();
}
    NEXT();
L_DELETE: {
    SAVEPC();
    Value removed = DeleteOrRaise(Value(R[i.b]), Value(R[i.c]));
    REFRESH();
    R[i.a] = std::move(removed);
}
    NEXT();
L_PREPCALL:
L_PREPCALLK: {
    // Loads the method into R[a] and the object into R[a+1], where the following CALL takes its
    // function and `this`.
    const Value& obj = R[i.b];
    const Value& key = i.op == OP_PREPCALL ? R[i.c] : K[i.x];
    const Value* found = obj.type() == Type::Table      ? obj.As<Table>()->Find(key)
                       : obj.type() == Type::Instance ? FindInInstance(obj.As<Instance>(), key)
                                                      : nullptr;
    if (found) {
        {
            Value method = *found;  // `found` and `key` may live in R[a] and R[a+1]
            R[i.a + 1] = obj;
            R[i.a] = std::move(method);
        }
        NEXT();
    }
    {
        SAVEPC();
        Value self = obj, k = key, out;
        GetOrRaise(self, k, out);
        REFRESH();
        R[i.a] = std::move(out);
        R[i.a + 1] = std::move(self);
    }
}
    NEXT();
L_CALL: {
    // Every call costs budget. R[b] is the function, R[b+1] `this` and the arguments follow; i.c
    // counts them including `this`. A nonzero x replaces `this` with the caller's own.
    BUDGET();
    SAVEPC();
    if (i.x)
        R[i.b + 1] = R[0];
    Value& fn = R[i.b];
    size_t newBase = f->base + i.b + 1;
    if (fn.type() == Type::Closure) {
        Closure* callee = fn.As<Closure>();
        const FuncProto* p = callee->proto.get();
        size_t top = newBase + size_t(p->stackSize);
        // Common case inline: exact arguments, no varargs, no bound environment, room on both stacks.
        if (i.c == p->nparams && !p->varargs && !p->isGenerator && callee->env.IsNull() && top <= m_stack.size() &&
            m_frames.size() < m_frames.capacity() && m_frames.size() < MAX_CALL_DEPTH) {
            // The capacity check above means this push never reallocates m_frames.
            m_frames.push_back(Frame{callee, nullptr, p->code.data(), newBase, i.a});
            m_top = top;
            f = &m_frames.back();
            cl = callee;
            R = &m_stack[newBase];
            K = p->constants.data();
            pc = f->pc;
            NEXT();
        }
        // Calling a generator function builds a generator instead of running the body. The
        // argument registers are nulled because their values were moved into it.
        if (p->isGenerator) {
            {
                Value g = NewGenerator(callee, newBase, i.c);
                REFRESH();
                for (int k = 1; k <= i.c; ++k)
                    R[i.b + k].SetNull();
                R[i.a] = std::move(g);
            }
            NEXT();
        }
        EnterClosure(callee, newBase, i.c, i.a);
        RELOAD();
        pc = f->pc;
        NEXT();
    }
    // Other callables go through CallAt. The frame index is kept because m_frames may reallocate
    // during the call, and the top is set to just past the arguments.
    size_t frameIndex = m_frames.size() - 1;
    size_t savedTop = m_top;
    m_top = newBase + i.c;
    Value callee = fn;
    Value out;
    try {
        CallAt(callee, newBase, i.c, out);
    } catch (const ScriptThrow&) {
        m_top = savedTop;
        m_suspendRequested = false;  // a suspend() that failed after its request
        throw;
    }
    m_top = savedTop;
    f = &m_frames[frameIndex];
    REFRESH();
    // Clearing the argument registers drops the references they still hold.
    for (int k = 1; k <= i.c; ++k)
        R[i.b + k].SetNull();
    R[i.a] = std::move(out);
    if (m_suspendRequested) {  // suspend() was called from this frame: leave the thread's loop
        SuspendThread(i.a);
        result = std::move(m_suspendValue);
        return true;
    }
}
    NEXT();
L_CLOSURE: {
    FuncProto* proto = cl->proto->children[size_t(i.x)].get();
    Closure* c = NewClosure(proto);
    Value holder(c);
    c->outers.reserve(proto->outers.size());
    // A capture of the parent's own register shares one outer through FindOuter; any other capture
    // reuses the parent's outer.
    for (const OuterInfo& o : proto->outers) {
        if (o.fromParentLocal)
            c->outers.push_back(Ref<Outer>(FindOuter(f->base + o.index)));
        else
            c->outers.push_back(cl->outers[o.index]);
    }
    // Default values were computed into the registers just after a.
    for (int k = 0; k < proto->ndefaults; ++k)
        c->defaults.push_back(R[i.a + 1 + k]);
    R[i.a] = std::move(holder);
}
    NEXT();
L_RETURN:
L_RETURNNULL: {
    // A captured register keeps its value: the outer closing over it copies it below.
    bool capturing = !m_openOuters.empty() && m_openOuters.back()->index >= f->base;
    Value ret = i.op != OP_RETURN ? Value() : capturing ? Value(R[i.a]) : std::move(R[i.a]);
    int resultReg = f->resultReg;
    // When no trap belongs to this frame and nothing is captured, the registers are simply nulled;
    // otherwise PopFrame also drops traps and closes outers.
    if ((m_traps.empty() || m_traps.back().frameIndex + 1 < m_frames.size()) && !capturing) {
        for (Value *p = R, *end = R + cl->proto->stackSize; p < end; ++p)
            p->SetNull();
        m_frames.pop_back();
    } else {
        PopFrame();
    }
    // A frame entered from C++, or one at the entry depth, hands its value out of Run.
    if (resultReg == RETURN_TO_HOST || m_frames.size() <= entryDepth) {
        result = std::move(ret);
        return true;
    }
    RELOAD();
    pc = f->pc;
    // The caller's top is back at the end of its registers.
    m_top = f->base + size_t(cl->proto->stackSize);
    R[resultReg] = std::move(ret);
}
    NEXT();
// One handler per arithmetic instruction, so each folds its operator.
#define ARITH_HANDLER(LABEL, OP, RIGHT)                                          \
    LABEL : {                                                                    \
        const Value& a = R[i.b];                                                 \
        const Value& b = RIGHT;                                                  \
        if (a.IsInt() && b.IsInt()) {                                            \
            int64_t out;                                                         \
            if (IntArith(OP, a.AsInt(), b.AsInt(), out)) {                       \
                R[i.a].SetInt(out);                                              \
                NEXT();                                                          \
            }                                                                    \
        } else if (a.IsFloat() && b.IsFloat()) {                                 \
            float out;                                                           \
            if (FloatArith(OP, a.AsFloat(), b.AsFloat(), out)) {                 \
                R[i.a].SetFloat(out);                                            \
                NEXT();                                                          \
            }                                                                    \
        } else if (a.IsNumber() && b.IsNumber()) {                               \
            float out;                                                           \
            if (FloatArith(OP, a.ToFloat(), b.ToFloat(), out)) {                 \
                R[i.a].SetFloat(out);                                            \
                NEXT();                                                          \
            }                                                                    \
        }                                                                        \
        {                                                                        \
            SAVEPC();                                                            \
            Value r = Arith(OP, Value(a), Value(b));                             \
            REFRESH();                                                           \
            R[i.a] = std::move(r);                                               \
        }                                                                        \
    }                                                                            \
    NEXT();
    // Int with int, float with float and mixed numbers (converted to float) are done inline;
    // division by zero, modulo of floats and non-numbers go to Arith.
    ARITH_HANDLER(L_ADD, OP_ADD, R[i.c])
    ARITH_HANDLER(L_SUB, OP_SUB, R[i.c])
    ARITH_HANDLER(L_MUL, OP_MUL, R[i.c])
    ARITH_HANDLER(L_DIV, OP_DIV, R[i.c])
    ARITH_HANDLER(L_MOD, OP_MOD, R[i.c])
    ARITH_HANDLER(L_ADDK, OP_ADD, K[i.x])
    ARITH_HANDLER(L_SUBK, OP_SUB, K[i.x])
    ARITH_HANDLER(L_MULK, OP_MUL, K[i.x])
    ARITH_HANDLER(L_DIVK, OP_DIV, K[i.x])
    ARITH_HANDLER(L_MODK, OP_MOD, K[i.x])
#undef ARITH_HANDLER
L_ADDI: {
    const Value& a = R[i.b];
    if (a.IsInt()) {
        // Wraps like IntArith: INT64_MAX plus 1 gives INT64_MIN.
        R[i.a].SetInt(int64_t(uint64_t(a.AsInt()) + uint64_t(int64_t(i.x))));
        NEXT();
    }
    if (a.IsFloat()) {
        R[i.a].SetFloat(a.AsFloat() + float(i.x));
        NEXT();
    }
    SAVEPC();
    Value r = Arith(OP_ADD, Value(a), Value(int64_t(i.x)));
    REFRESH();
    R[i.a] = std::move(r);
}
    NEXT();
L_BITAND:
L_BITOR:
L_BITXOR:
L_SHL:
L_SHR:
L_USHR:
    SAVEPC();
    R[i.a] = Bitwise(i.op, R[i.b], R[i.c]);
    NEXT();
L_EQ:
    R[i.a] = Value(Equal(R[i.b], R[i.c]));
    NEXT();
L_NE:
    R[i.a] = Value(!Equal(R[i.b], R[i.c]));
    NEXT();
L_LT:
L_LE:
L_GT:
L_GE:
L_CMP3: {
    SAVEPC();
    int c = Compare(Value(R[i.b]), Value(R[i.c]));
    REFRESH();
    if (i.op == OP_CMP3)
        R[i.a].SetInt(c);
    else
        R[i.a] = Value(CompareResult(i.op - OP_EQ, c));
}
    NEXT();
L_JCMP:
L_JCMPK: {
    const Value& a = R[i.a];
    const Value& b = i.op == OP_JCMP ? R[i.b] : K[i.b];
    // The masked part of c is the comparison kind; the CMP_JUMP_IF_TRUE bit says whether a true or
    // a false result jumps.
    int kind = i.c & 0x7F;
    bool truth;
    if (a.IsInt() && b.IsInt()) {
        truth = CompareInts(kind, a.AsInt(), b.AsInt());
    } else if (kind == CMP_EQ || kind == CMP_NE) {
        truth = Equal(a, b) == (kind == CMP_EQ);
    } else {
        SAVEPC();
        int c = Compare(Value(a), Value(b));
        REFRESH();
        truth = CompareResult(kind, c);
    }
    if (truth == ((i.c & CMP_JUMP_IF_TRUE) != 0))
        JUMP();
}
    NEXT();
L_FORSTEP:
L_FORSTEPK: {
    Value& counter = R[i.a];
    const Value& bound = i.op == OP_FORSTEP ? R[i.b] : K[i.b];
    // The step lives in the next instruction's x, which is skipped. For counter 0, step 2, bound
    // 10 and kind LT, the counter becomes 2 and, since 2 < 10, the loop jumps by x.
    int32_t step = pc->x;
    ++pc;
    int kind = i.c & 0x7F;
    if (counter.IsInt() && bound.IsInt()) {
        int64_t next = int64_t(uint64_t(counter.AsInt()) + uint64_t(int64_t(step)));
        counter.SetInt(next);
        if (CompareInts(kind, next, bound.AsInt())) {
            BUDGET();
            pc += i.x;
        }
        NEXT();
    }
    {
        SAVEPC();
        Value next = Arith(OP_ADD, Value(counter), Value(int64_t(step)));
        REFRESH();
        R[i.a] = next;
        // The limit is re-read because R may have moved during Arith.
        const Value& limit = i.op == OP_FORSTEP ? R[i.b] : K[i.b];
        bool truth = kind == CMP_EQ || kind == CMP_NE ? Equal(next, limit) == (kind == CMP_EQ)
                                                      : CompareResult(kind, Compare(next, Value(limit)));
        REFRESH();
        if (truth) {
            BUDGET();
            pc += i.x;
        }
    }
}
    NEXT();
L_NOT:
    R[i.a] = Value(R[i.b].IsFalse());
    NEXT();
L_NEG: {
    SAVEPC();
    Value r = Negate(Value(R[i.b]));
    REFRESH();
    R[i.a] = std::move(r);
}
    NEXT();
L_BITNOT:
    // Only integers take a bitwise not; everything else raises.
    if (!R[i.b].IsInt()) {
        SAVEPC();
        RaiseF("attempt to perform a bitwise op on a %s", TypeName(R[i.b].type()));
    }
    R[i.a].SetInt(~R[i.b].AsInt());
    NEXT();
L_TYPEOF: {
    SAVEPC();
    std::string name = TypeOfMeta(Value(R[i.b]));
    REFRESH();
    R[i.a] = MakeString(name);
}
    NEXT();
L_CLONE: {
    SAVEPC();
    Value r = CloneValue(Value(R[i.b]));
    REFRESH();
    R[i.a] = std::move(r);
}
    NEXT();
L_IN: {
    SAVEPC();
    bool found = Contains(Value(R[i.c]), Value(R[i.b]));
    REFRESH();
    R[i.a] = Value(found);
}
    NEXT();
L_INSTANCEOF: {
    SAVEPC();
    bool is = InstanceOf(Value(R[i.b]), Value(R[i.c]));
    R[i.a] = Value(is);
}
    NEXT();
L_NEWCLASS: {
    SAVEPC();
    // Bit 1 of x supplies R[b] as the first argument and bit 2 supplies R[c] as the second; a
    // missing one is passed as null.
    Value cls = NewClass((i.x & 1) ? Value(R[i.b]) : Value(), (i.x & 2) ? Value(R[i.c]) : Value());
    REFRESH();
    R[i.a] = std::move(cls);
}
    NEXT();
L_NEWMEMBER: {
    SAVEPC();
    NewMember(Value(R[i.a]), Value(R[i.b + 1]), Value(R[i.b + 2]), Value(R[i.b]), i.c == 1, true);
    REFRESH();
}
    NEXT();
L_YIELD: {
    SAVEPC();
    // With b zero, the yield produces null.
    Value out = i.b ? Value(R[i.a]) : Value();
    // The frame is saved into its generator and popped; returning true makes the Execute inside
    // Resume return the yielded value.
    Suspend(f->generator, pc);
    result = std::move(out);
    return true;
}
L_DEBUGHOOK:
    // m_inDebugHook keeps the hook from re-entering itself while its own code runs.
    if (!m_debugHook.IsNull() && !m_inDebugHook) {
        SAVEPC();
        size_t frameIndex = m_frames.size() - 1;
        CallDebugHook(i.b, i.x, *cl->proto);
        // The frame pointer is re-taken by index, since the hook may have grown m_frames.
        f = &m_frames[frameIndex];
        REFRESH();
    }
    NEXT();
L_RESUME: {
    SAVEPC();
    Value gen = R[i.b];
    Value out;
    Resume(gen, out);
    REFRESH();
    R[i.a] = std::move(out);
}
    NEXT();
L_GETBASE:
    if (cl->baseClass)
        R[i.a] = Value(cl->baseClass.get());
    else
        R[i.a].SetNull();
    NEXT();
L_JMP:
    JUMP();
    NEXT();
L_JZ:
    if (R[i.a].IsFalse())
        JUMP();
    NEXT();
L_JNZ:
    if (!R[i.a].IsFalse())
        JUMP();
    NEXT();
L_CLOSE:
    // Closes outers for registers from a upward, so later captures of those registers get fresh
    // outers.
    CloseOuters(f->base + i.a);
    NEXT();
L_FOREACH: {
    SAVEPC();
    BUDGET();
    bool more = ForeachStep(R, i.a);
    REFRESH();
    // When the container is exhausted, the jump by x leaves the loop.
    if (!more)
        pc += i.x;
}
    NEXT();
L_PUSHTRAP:
    // The target is relative to the instruction after this one; the trap belongs to the current
    // frame.
    m_traps.push_back(Trap{m_frames.size() - 1, pc + i.x, i.a});
    NEXT();
L_POPTRAP:
    // Pops up to a traps, stopping early if none are left.
    for (int k = 0; k < i.a && !m_traps.empty(); ++k)
        m_traps.pop_back();
    NEXT();
L_THROW:
    SAVEPC();
    // Raise throws, so control never falls past this handler.
    Raise(R[i.a]);

#undef NEXT
#undef RELOAD
#undef SAVEPC
#undef REFRESH
#undef BUDGET
#undef JUMP
}

}  // namespace sq
