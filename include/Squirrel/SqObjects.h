// Heap objects of the script language: strings, tables, arrays, function prototypes, closures, weak references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Squirrel/SqValue.h"

namespace sq {

class StringTable;

// Immutable, length-counted bytes. Short strings are interned (one object per content), so their equality
// is identity; long strings are compared by content.
class String final : public Object {
public:
    static constexpr size_t INTERN_LIMIT = 40;
    static String* Create(StringTable* table, std::string_view text, uint32_t hash, bool interned);
    ~String() override;
    static void operator delete(void* p) { ::operator delete(p); }

    std::string_view View() const { return {m_data, m_length}; }
    const char* CStr() const { return m_data; }  // NUL-terminated
    size_t Length() const { return m_length; }
    uint32_t Hash() const { return m_hash; }
    bool Interned() const { return m_interned; }
    void Detach() { m_table = nullptr; }
    StringTable* Table() const { return m_table; }

private:
    String(StringTable* table, size_t length, uint32_t hash, bool interned)
        : Object(Type::String), m_table(table), m_length(length), m_hash(hash), m_interned(interned) {}
    StringTable* m_table;
    size_t m_length;
    uint32_t m_hash;
    bool m_interned;
    char m_data[1];
};

uint32_t HashBytes(std::string_view text);
bool LongStringsEqual(const String* a, const String* b);
inline bool StringsEqual(const String* a, const String* b) { return a == b || LongStringsEqual(a, b); }

// Key semantics shared by tables: strings by content, numbers and other objects by type and bits.
inline uint32_t HashKey(const Value& key) {
    if (key.type() == Type::String)
        return key.As<String>()->Hash();
    uint64_t x = key.Bits() ^ (uint64_t(key.type()) << 56);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return uint32_t(x);
}
inline bool KeysEqual(const Value& a, const Value& b) {
    if (a.type() != b.type())
        return false;
    if (a.type() == Type::String)
        return StringsEqual(a.As<String>(), b.As<String>());
    return a.Bits() == b.Bits();
}

class Table final : public Object {
public:
    Table() : Object(Type::Table) {}
    explicit Table(size_t capacity);
    ~Table() override = default;

    __attribute__((always_inline)) Value* Find(const Value& key) {
        if (m_count == 0)
            return nullptr;
        size_t mask = m_nodes.size() - 1;
        for (size_t i = Slot(key);; i = (i + 1) & mask) {
            Node& n = m_nodes[i];
            if (n.key.IsNull()) {
                if (!n.IsDead())
                    return nullptr;
            } else if (KeysEqual(n.key, key)) {
                return &n.value;
            }
        }
    }
    const Value* Find(const Value& key) const { return const_cast<Table*>(this)->Find(key); }
    void Set(const Value& key, const Value& value);  // insert or replace
    bool Remove(const Value& key);
    void Clear();
    size_t Size() const { return m_count; }
    // Iteration by position: returns the position after the slot it filled, or -1 at the end.
    int64_t Next(int64_t position, Value& key, Value& value) const;
    Table* Clone() const;
    // Every stored key and value, by reference (free and dead nodes hold no object).
    template <class F>
    void ForEachSlot(F&& visit) const {
        for (const Node& n : m_nodes) {
            visit(n.key);
            visit(n.value);
        }
    }

    Ref<Table> delegate;

private:
    struct Node {
        Value key;    // null: free, or a tombstone when `value` is true
        Value value;
        bool IsDead() const { return value.type() == Type::Bool; }
    };
    void Grow();
    int64_t FindIndex(const Value& key) const;
    // Integers modulo an odd number: consecutive keys stay in neighbouring nodes, and multiples of powers
    // of two still spread.
    size_t Slot(const Value& key) const {
        if (key.IsInt())
            return size_t(uint64_t(key.AsInt()) % uint64_t(m_nodes.size() - 1));
        return HashKey(key) & (m_nodes.size() - 1);
    }

    std::vector<Node> m_nodes;
    size_t m_count = 0;
    size_t m_used = 0;  // live plus dead nodes
};

class Array final : public Object {
public:
    Array() : Object(Type::Array) {}
    ~Array() override = default;
    std::vector<Value> items;
};

struct Instr {
    uint8_t op;
    uint8_t a;
    uint8_t b;
    uint8_t c;
    int32_t x;
};

struct OuterInfo {
    bool fromParentLocal;  // true: the parent's register `index`; false: the parent's outer `index`
    uint16_t index;
    Value name;
};

// A named local variable (or parameter) of a function and the instructions where it holds its value:
// from `start` up to, not including, `end`.
struct LocalInfo {
    Value name;
    uint32_t start;
    uint32_t end;
    uint16_t reg;
};

class FuncProto final : public Object {
public:
    FuncProto() : Object(Type::FuncProto) {}
    ~FuncProto() override = default;

    std::vector<Instr> code;
    std::vector<int32_t> lines;  // source line of each instruction
    std::vector<LocalInfo> locals;  // parameters first, in register order
    std::vector<Value> constants;
    std::vector<Ref<FuncProto>> children;
    std::vector<OuterInfo> outers;
    int nparams = 1;    // including `this`
    int ndefaults = 0;  // the last ndefaults parameters have default values
    bool varargs = false;
    bool isGenerator = false;  // contains `yield`: a call makes a generator
    int stackSize = 2;
    Value name;
    Value source;
};

// A captured variable: while its function runs it lives in the thread's stack, afterwards in `closed`.
class Outer final : public Object {
public:
    Outer() : Object(Type::Outer) {}
    ~Outer() override = default;
    Value& Get() { return open ? stack[index] : closed; }

    Value* stack = nullptr;  // the thread's stack storage, which never moves
    uint32_t index = 0;
    bool open = false;
    Value closed;
};

class Closure final : public Object {
public:
    Closure() : Object(Type::Closure) {}
    ~Closure() override = default;
    Ref<FuncProto> proto;
    std::vector<Ref<Outer>> outers;
    std::vector<Value> defaults;
    Value env;  // bound `this`, or null
    Ref<Object> baseClass;  // for methods: the base of the class that declared them (`base`)
};

class VM;
// Native function: arguments at 1..Top() (1 is `this`); returns 1 when it pushed a result, 0 for null,
// and a negative value after VM::Throw.
using NativeFn = int (*)(VM& vm);

class NativeClosure final : public Object {
public:
    NativeClosure() : Object(Type::NativeClosure) {}
    ~NativeClosure() override = default;
    NativeFn fn = nullptr;
    Value name;
    std::vector<Value> freeVars;
    int paramCheck = 0;              // >0: exactly this many arguments (with `this`), <0: at least -paramCheck
    std::vector<uint32_t> typeMask;  // per argument, bits of (1 << Type); 0 accepts anything
    Value env;
};

class WeakRef final : public Object {
public:
    WeakRef() : Object(Type::WeakRef) {}
    ~WeakRef() override;
    Object* target = nullptr;  // not owned; cleared when the target dies
};

// Releases the user pointer of a native class's instance when the instance dies.
using ReleaseHook = void (*)(void* userPointer);

// A class: members shared by its instances (methods, statics, field defaults), copied from its base when
// declared. It is locked once it has an instance: no members can be added afterwards.
class Class final : public Object {
public:
    Class() : Object(Type::Class) {}
    ~Class() override = default;
    Ref<Class> base;
    Ref<Table> members;     // every member, by name
    Ref<Table> fields;      // non-static members that are not functions: copied into each instance
    Ref<Table> attributes;  // member name -> its attributes
    Value classAttributes;
    bool locked = false;
    const void* typeTag = nullptr;  // set by the host for native classes; inherited
    ReleaseHook release = nullptr;  // inherited
};

class Instance final : public Object {
public:
    Instance() : Object(Type::Instance) {}
    ~Instance() override {
        if (release && userPointer)
            release(userPointer);
    }
    Ref<Class> cls;
    Ref<Table> values;  // the instance's own fields
    void* userPointer = nullptr;
    ReleaseHook release = nullptr;
};

// A suspended call of a generator function: its registers, next instruction, exception traps and the
// outers that point into its registers (which then point into `registers`, by register number).
class Generator final : public Object {
public:
    enum class State : uint8_t { Suspended, Running, Dead };
    Generator() : Object(Type::Generator) {}
    ~Generator() override { CloseOuters(); }
    void CloseOuters() {
        for (Outer* o : outers) {
            o->closed = registers[o->index];
            o->open = false;
            DecRef(o);
        }
        outers.clear();
    }
    struct SavedTrap {
        size_t target;  // instruction index
        int reg;
    };
    Ref<Closure> closure;
    std::vector<Value> registers;
    size_t pc = 0;
    std::vector<SavedTrap> traps;
    std::vector<Outer*> outers;  // each holding a reference, ascending
    State state = State::Suspended;
};

// The weak reference of an object (made on first use).
WeakRef* WeakRefOf(Object* o);

}  // namespace sq
