// Compiled script files: little-endian, one function after the other, children nested in their parent.
//   function := name source nparams:u32 ndefaults:u32 varargs:u8 generator:u8 stackSize:u32
//               count:u32 (op a b c:u8 x:i32 line:i32)*count
//               count:u32 constant*count  count:u32 (fromLocal:u8 index:u16 name:string)*count
//               count:u32 (name:string start:u32 end:u32 reg:u16)*count  count:u32 function*count
//   constant := 0 (null) | 1 bool:u8 | 2 int:i64 | 3 float:f32 | 4 string
//   string   := length:u32 bytes
#include "SqBytecode.h"

#include <cstring>

#include "SqOpcodes.h"

namespace sq {
namespace {

// --- writing -----------------------------------------------------------------------------------

class Writer {
public:
    // The writer keeps a reference and appends to the caller's string, so that string must outlive
    // the writer.
    explicit Writer(std::string& out) : m_out(out) {}
    template <class T>
    void Put(T v) {
        char bytes[sizeof(T)];
        // Each value is written as the raw bytes of its object representation, sizeof(T) bytes
        // with no padding or tag.
        std::memcpy(bytes, &v, sizeof(T));
        m_out.append(bytes, sizeof(T));
    }
    void PutString(const Value& s) {
        // A name that is not a string is written as a zero-length string.
        std::string_view text = s.type() == Type::String ? s.As<String>()->View() : std::string_view();
        Put(uint32_t(text.size()));
        m_out.append(text);
    }

private:
    std::string& m_out;
};

bool WriteConstant(Writer& w, const Value& v) {
    switch (v.type()) {
    case Type::Null: w.Put(uint8_t(0)); return true;
    case Type::Bool: w.Put(uint8_t(1)); w.Put(uint8_t(v.AsBool())); return true;
    // Integers are written as 8 bytes and floats as 4, which matches what ReadConstant reads for
    // tags 2 and 3.
    case Type::Integer: w.Put(uint8_t(2)); w.Put(v.AsInt()); return true;
    case Type::Float: w.Put(uint8_t(3)); w.Put(v.AsFloat()); return true;
    case Type::String: w.Put(uint8_t(4)); w.PutString(v); return true;
    // Any other constant type makes WriteFunction fail with the type's name in the message.
    default: return false;
    }
}

bool WriteFunction(Writer& w, const FuncProto& p, std::string& error) {
    w.PutString(p.name);
    w.PutString(p.source);
    w.Put(uint32_t(p.nparams));
    w.Put(uint32_t(p.ndefaults));
    w.Put(uint8_t(p.varargs));
    w.Put(uint8_t(p.isGenerator));
    w.Put(uint32_t(p.stackSize));
    w.Put(uint32_t(p.code.size()));
    for (size_t i = 0; i < p.code.size(); ++i) {
        const Instr& in = p.code[i];
        w.Put(in.op);
        w.Put(in.a);
        w.Put(in.b);
        w.Put(in.c);
        w.Put(in.x);
        w.Put(int32_t(i < p.lines.size() ? p.lines[i] : 0));
    }
    w.Put(uint32_t(p.constants.size()));
    // A constant that cannot be written stops the whole write, and `out` is left holding the bytes
    // written so far.
    for (const Value& k : p.constants)
        if (!WriteConstant(w, k)) {
            error = std::string("cannot write a constant of type ") + TypeName(k.type());
            return false;
        }
    w.Put(uint32_t(p.outers.size()));
    for (const OuterInfo& o : p.outers) {
        w.Put(uint8_t(o.fromParentLocal));
        w.Put(o.index);
        w.PutString(o.name);
    }
    w.Put(uint32_t(p.locals.size()));
    for (const LocalInfo& l : p.locals) {
        w.PutString(l.name);
        w.Put(l.start);
        w.Put(l.end);
        w.Put(l.reg);
    }
    w.Put(uint32_t(p.children.size()));
    // Children are written depth-first right after their parent's tables, which is the order
    // ReadFunction recurses in.
    for (const Ref<FuncProto>& child : p.children)
        if (!WriteFunction(w, *child, error))
            return false;
    return true;
}

// --- reading -----------------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    template <class T>
    bool Get(T& v) {
        // The subtraction cannot underflow because m_pos never passes the end of the bytes.
        if (m_bytes.size() - m_pos < sizeof(T))
            return false;
        std::memcpy(&v, m_bytes.data() + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return true;
    }
    bool GetString(VM& vm, Value& out) {
        uint32_t length;
        // The declared length is checked against the bytes left before any string is built.
        if (!Get(length) || length > m_bytes.size() - m_pos)
            return false;
        out = vm.MakeString(m_bytes.substr(m_pos, length));
        m_pos += length;
        return true;
    }
    // A count of items that each take at least `minSize` bytes: never more than what is left.
    bool GetCount(uint32_t& count, uint32_t limit, size_t minSize) {
        // This bounds a forged count before any resize. For example, with 100 bytes left and
        // minSize 12, at most 8 instructions are accepted.
        return Get(count) && count <= limit && count <= (m_bytes.size() - m_pos) / minSize;
    }
    // ReadBytecode relies on this check to reject trailing garbage.
    bool AtEnd() const { return m_pos == m_bytes.size(); }

private:
    std::string_view m_bytes;
    size_t m_pos = 0;
};

bool ReadConstant(VM& vm, Reader& r, Value& v) {
    uint8_t tag;
    if (!r.Get(tag))
        return false;
    switch (tag) {
    case 0: v = Value(); return true;
    case 1: {
        uint8_t b;
        // Only 0 and 1 are accepted as bool bytes.
        if (!r.Get(b) || b > 1)
            return false;
        v = Value(b != 0);
        return true;
    }
    case 2: {
        int64_t i;
        if (!r.Get(i))
            return false;
        v = Value(i);
        return true;
    }
    case 3: {
        float f;
        if (!r.Get(f))
            return false;
        v = Value(f);
        return true;
    }
    case 4: return r.GetString(vm, v);
    default: return false;
    }
}

// Every register, constant, outer, child and jump target the code names exists: the interpreter
// trusts these as it trusts the compiler's output.
class Verifier {
public:
    Verifier(const FuncProto& p, std::string& error) : m_p(p), m_error(error) {}

    bool Run() {
        const FuncProto& p = m_p;
        // The function needs at least one parameter and fewer defaults than parameters. The
        // parameters, plus one slot when varargs is set, must fit in at most 256 registers.
        if (p.nparams < 1 || p.ndefaults < 0 || p.ndefaults >= p.nparams || p.stackSize > 256 ||
            p.nparams + (p.varargs ? 1 : 0) > p.stackSize)
            return Fail("bad parameter or register counts");
        if (p.code.empty() || p.code.size() != p.lines.size())
            return Fail("bad code size");
        Op last = Op(p.code.back().op);
        // Requiring the last instruction to return, jump or throw means execution can never run
        // past the end of the code.
        if (last != OP_RETURN && last != OP_RETURNNULL && last != OP_JMP && last != OP_THROW)
            return Fail("code runs past its end");
        for (const LocalInfo& l : p.locals)
            if (l.reg >= p.stackSize || l.start > l.end || l.end > p.code.size())
                return Fail("bad local variable");
        for (size_t at = 0; at < p.code.size(); ++at)
            if (!Instruction(at))
                return false;
        return true;
    }

private:
    bool Fail(const char* what) {
        m_error = what;
        return false;
    }
    bool Reg(int r) const { return r >= 0 && r < m_p.stackSize; }
    bool Const(int64_t k) const { return k >= 0 && uint64_t(k) < m_p.constants.size(); }
    // Jumps are relative to `from`. For example, at=5 with x=-6 targets 0, while x=-7 would target
    // -1 and is rejected.
    bool Target(size_t from, int32_t x) const {  // `from`: the instruction after the jump
        int64_t target = int64_t(from) + x;
        return target >= 0 && uint64_t(target) < m_p.code.size();
    }

    bool Instruction(size_t at) {
        const Instr& i = m_p.code[at];
        // Operands rejects any opcode it does not list, so adding an opcode needs a matching case
        // there.
        if (i.op >= OP_COUNT)
            return Fail("unknown instruction");
        if (!Operands(at, i))
            return Fail("instruction operand out of range");
        return true;
    }

    bool Operands(size_t at, const Instr& i) const {
        switch (Op(i.op)) {
        case OP_LOADK: case OP_GETENV: case OP_SETENV:
            return Reg(i.a) && Const(i.x);
        case OP_LOADINT: case OP_LOADBOOL: case OP_LOADROOT: case OP_GETBASE: case OP_RETURN: case OP_THROW:
            return Reg(i.a);
        // Checking a+b, the highest register of the range a..a+b, is enough because Reg(a) alone
        // cannot vouch for the end of the range.
        case OP_LOADNULL: return Reg(i.a + i.b);
        case OP_MOVE: case OP_NOT: case OP_NEG: case OP_BITNOT: case OP_TYPEOF: case OP_CLONE: case OP_APPEND:
        case OP_RESUME: case OP_ADDI:
            return Reg(i.a) && Reg(i.b);
        case OP_GETOUTER: case OP_SETOUTER:
            return Reg(i.a) && i.x >= 0 && size_t(i.x) < m_p.outers.size();
        case OP_NEWTABLE: case OP_NEWARRAY:
            return Reg(i.a) && i.x >= 0 && i.x <= MAX_BYTECODE_PREALLOCATION;
        case OP_GET: case OP_SET: case OP_NEWSLOT: case OP_DELETE: case OP_ADD: case OP_SUB: case OP_MUL:
        case OP_DIV: case OP_MOD: case OP_BITAND: case OP_BITOR: case OP_BITXOR: case OP_SHL: case OP_SHR:
        case OP_USHR: case OP_EQ: case OP_NE: case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_CMP3:
        case OP_IN: case OP_INSTANCEOF:
            return Reg(i.a) && Reg(i.b) && Reg(i.c);
        case OP_GETK: case OP_ADDK: case OP_SUBK: case OP_MULK: case OP_DIVK: case OP_MODK:
            return Reg(i.a) && Reg(i.b) && Const(i.x);
        case OP_SETK: case OP_NEWSLOTK:
            return Reg(i.a) && Reg(i.c) && Const(i.x);
        case OP_PREPCALL: return Reg(i.a + 1) && Reg(i.b) && Reg(i.c);
        case OP_PREPCALLK: return Reg(i.a + 1) && Reg(i.b) && Const(i.x);
        // The call needs at least one argument, with registers b through b+c all inside the frame.
        case OP_CALL: return Reg(i.a) && i.c >= 1 && Reg(i.b + i.c);
        case OP_CLOSURE: {
            if (i.x < 0 || size_t(i.x) >= m_p.children.size())
                return false;
            // The child's defaults occupy registers a..a+ndefaults, which is why children are
            // verified before their parent.
            return Reg(i.a + m_p.children[size_t(i.x)]->ndefaults);
        }
        case OP_RETURNNULL: case OP_POPTRAP: case OP_DEBUGHOOK: return true;
        // Only the low seven bits of c are checked against the comparison kinds.
        case OP_JCMP: return Reg(i.a) && Reg(i.b) && (i.c & 0x7F) <= CMP_GE && Target(at + 1, i.x);
        case OP_JCMPK: return Reg(i.a) && Const(i.b) && (i.c & 0x7F) <= CMP_GE && Target(at + 1, i.x);
        case OP_FORSTEP:  // the next word holds the step and is skipped
            // The jump target counts from at+2 because of the skipped word, and at+1 must exist so
            // that the word can be read.
            return at + 1 < m_p.code.size() && Reg(i.a) && Reg(i.b) && (i.c & 0x7F) <= CMP_GE && Target(at + 2, i.x);
        case OP_FORSTEPK:
            return at + 1 < m_p.code.size() && Reg(i.a) && Const(i.b) && (i.c & 0x7F) <= CMP_GE && Target(at + 2, i.x);
        case OP_JMP: return Target(at + 1, i.x);
        case OP_JZ: case OP_JNZ: return Reg(i.a) && Target(at + 1, i.x);
        // The value may equal stackSize, one past the last register, unlike the Reg checks.
        case OP_CLOSE: return i.a <= m_p.stackSize;
        case OP_FOREACH: return Reg(i.a + 3) && Target(at + 1, i.x);
        case OP_PUSHTRAP: return Reg(i.a) && Target(at + 1, i.x);
        // Bits 0 and 1 of x tell whether registers b and c are used at all.
        case OP_NEWCLASS: return Reg(i.a) && (!(i.x & 1) || Reg(i.b)) && (!(i.x & 2) || Reg(i.c));
        case OP_NEWMEMBER: return Reg(i.a) && Reg(i.b + 2);
        // A yield is allowed only in generators, and register a is checked only when b says a
        // value is yielded.
        case OP_YIELD: return m_p.isGenerator && (!i.b || Reg(i.a));
        case OP_COUNT: return false;
        }
        return false;
    }

    const FuncProto& m_p;
    std::string& m_error;
};

bool ReadFunction(VM& vm, Reader& r, const FuncProto* parent, int depth, Ref<FuncProto>& out, std::string& error) {
    if (depth > MAX_BYTECODE_NESTING) {
        error = "functions nested too deeply";
        return false;
    }
    Ref<FuncProto> p(new FuncProto());
    uint32_t nparams, ndefaults, stackSize, count;
    uint8_t varargs, generator;
    // This generic message stands for every early return below that does not set its own.
    error = "truncated or malformed function";
    if (!r.GetString(vm, p->name) || !r.GetString(vm, p->source) || !r.Get(nparams) || !r.Get(ndefaults) ||
        !r.Get(varargs) || !r.Get(generator) || !r.Get(stackSize) || varargs > 1 || generator > 1 ||
        nparams > 256 || ndefaults > 256 || stackSize > 256)
        return false;
    p->nparams = int(nparams);
    p->ndefaults = int(ndefaults);
    p->varargs = varargs != 0;
    p->isGenerator = generator != 0;
    p->stackSize = int(stackSize);
    // The minimum size of 12 covers op, a, b and c at one byte each, plus x and the line at 4
    // bytes each.
    if (!r.GetCount(count, MAX_BYTECODE_INSTRUCTIONS, 12))
        return false;
    p->code.resize(count);
    p->lines.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        Instr& in = p->code[i];
        if (!r.Get(in.op) || !r.Get(in.a) || !r.Get(in.b) || !r.Get(in.c) || !r.Get(in.x) || !r.Get(p->lines[i]))
            return false;
    }
    if (!r.GetCount(count, MAX_BYTECODE_ITEMS, 1))
        return false;
    p->constants.resize(count);
    for (Value& k : p->constants)
        if (!ReadConstant(vm, r, k))
            return false;
    // The minimum size of 7 is one byte for the flag, two for the index and four for an empty
    // name's length; for locals below, 14 is 4 + 4 + 4 + 2.
    if (!r.GetCount(count, MAX_BYTECODE_ITEMS, 7))
        return false;
    p->outers.resize(count);
    for (OuterInfo& o : p->outers) {
        uint8_t fromLocal;
        if (!r.Get(fromLocal) || fromLocal > 1 || !r.Get(o.index) || !r.GetString(vm, o.name))
            return false;
        o.fromParentLocal = fromLocal != 0;
        // the outer is the parent's register or the parent's own outer; the outermost function has none
        if (!parent || (o.fromParentLocal ? o.index >= parent->stackSize : o.index >= parent->outers.size())) {
            error = "bad outer variable";
            return false;
        }
    }
    if (!r.GetCount(count, MAX_BYTECODE_ITEMS, 14))
        return false;
    p->locals.resize(count);
    for (LocalInfo& l : p->locals)
        if (!r.GetString(vm, l.name) || !r.Get(l.start) || !r.Get(l.end) || !r.Get(l.reg))
            return false;
    // The minimum size of 4 is only the name length that every child must begin with.
    if (!r.GetCount(count, MAX_BYTECODE_ITEMS, 4))
        return false;
    p->children.resize(count);
    for (Ref<FuncProto>& child : p->children)
        if (!ReadFunction(vm, r, p.get(), depth + 1, child, error))
            return false;
    // Verification runs last, once the children and their ndefaults are loaded.
    if (!Verifier(*p, error).Run())
        return false;
    out = p;
    return true;
}

}  // namespace

bool WriteBytecode(const Value& closure, std::string& out, std::string& error) {
    if (closure.type() != Type::Closure) {
        error = "only script closures can be written";
        return false;
    }
    const FuncProto& p = *closure.As<Closure>()->proto;
    // Only closures with no outers and no default parameters are written, since the reader
    // recreates a closure without outers or defaults.
    if (!p.outers.empty() || p.ndefaults > 0) {
        error = "a closure with outer variables or default parameters cannot be written";
        return false;
    }
    // The magic replaces any earlier contents of `out`, and the function data is appended after
    // it.
    out.assign(BYTECODE_MAGIC);
    Writer w(out);
    return WriteFunction(w, p, error);
}

bool ReadBytecode(VM& vm, std::string_view bytes, Value& closure, std::string& error) {
    // Input shorter than the magic yields a shorter view, which can never compare equal.
    if (bytes.substr(0, BYTECODE_MAGIC.size()) != BYTECODE_MAGIC) {
        error = "not a compiled script";
        return false;
    }
    Reader r(bytes.substr(BYTECODE_MAGIC.size()));
    Ref<FuncProto> proto;
    if (!ReadFunction(vm, r, nullptr, 0, proto, error))
        return false;
    if (!r.AtEnd()) {
        error = "trailing bytes after the compiled script";
        return false;
    }
    if (proto->ndefaults > 0) {  // the new closure has no default values to give
        error = "the outermost function cannot have default parameters";
        return false;
    }
    // Only the outermost function becomes a closure here; its children stay as prototypes inside
    // it.
    closure = Value(vm.NewClosure(proto.get()));
    return true;
}

}  // namespace sq
