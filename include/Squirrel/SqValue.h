// Script values: a tagged union of scalars and reference-counted objects; releases cascade without recursion.
#pragma once

#include <cstdint>
#include <climits>
#include <cstddef>
#include <utility>

namespace sq {

// Scalar types first, reference-counted object types from String on.
enum class Type : uint8_t {
    Null,
    Bool,
    Integer,
    Float,
    UserPointer,
    String,
    Table,
    Array,
    Closure,
    NativeClosure,
    WeakRef,
    FuncProto,
    Outer,
    Class,
    Instance,
    Generator,
    Thread,
};
// TYPE_COUNT is one past Thread, so Thread must stay the last enumerator; the default-delegate and
// meta arrays are sized from this.
constexpr size_t TYPE_COUNT = size_t(Type::Thread) + 1;
static_assert(TYPE_COUNT <= 32, "type masks are 32-bit");

// This holds only while every reference-counted type is listed at or after String in Type.
constexpr bool IsObjectType(Type t) { return t >= Type::String; }
const char* TypeName(Type t);

class WeakRef;

// Membership in the owning VM's list of containers, which it empties on shutdown to break cycles.
struct ObjectLink {
    ObjectLink* prev = nullptr;
    ObjectLink* next = nullptr;
    void Unlink() {
        // An unlinked node has next null, so Unlink on it, or a second Unlink, does nothing.
        if (next) {
            prev->next = next;
            next->prev = prev;
            prev = next = nullptr;
        }
    }
    void InsertAfter(ObjectLink* head) {
        // Precondition: head->next must be non-null, because it is written through before the node
        // is spliced in.
        prev = head;
        next = head->next;
        head->next->prev = this;
        head->next = this;
    }
};

class Object : public ObjectLink {
public:
    explicit Object(Type t) : type(t) {}
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Starts at 0; the first Value or Ref wrapping the object raises it to 1, and the drop back to
    // 0 in DecRef hands it to DestroyObject.
    uint32_t refs = 0;
    const Type type;
    WeakRef* weak = nullptr;  // the one weak reference to this object, cleared when it dies
};

// Deletion is queued: an object whose children die with it never recurses in C++.
void DestroyObject(Object* o);
inline void AddRef(Object* o) { ++o->refs; }
inline void DecRef(Object* o) {
    if (--o->refs == 0)
        DestroyObject(o);
}

class Value {
public:
    Value() : m_type(Type::Null), m_int(0) {}
    Value(bool b) : m_type(Type::Bool), m_int(b ? 1 : 0) {}
    Value(int v) : m_type(Type::Integer), m_int(v) {}
    Value(int64_t v) : m_type(Type::Integer), m_int(v) {}
    // m_int(0) clears all eight bytes before the four float bytes are written, so Bits() is the
    // same for equal floats.
    Value(float v) : m_type(Type::Float), m_int(0) { m_float = v; }
    // Doubles beyond the float range become infinities instead of undefined conversions: 1e39
    // gives +inf, -1e39 gives -inf.
    Value(double v) : m_type(Type::Float), m_int(0) { m_float = NarrowFloat(v); }
    // A null pointer yields a Null value and takes no reference.
    explicit Value(Object* o) : m_type(o ? o->type : Type::Null), m_obj(o) {
        if (o)
            AddRef(o);
    }
    Value(const void*) = delete;  // no silent pointer-to-bool conversion
    static Value UserPointer(void* p) {
        Value v;
        v.m_type = Type::UserPointer;
        v.m_ptr = p;
        return v;
    }
    Value(const Value& other) : m_type(other.m_type), m_int(other.m_int) {
        if (IsObjectType(m_type))
            AddRef(m_obj);
    }
    // Copying m_int moves the whole union, the pointer included; nulling the source hands the
    // reference over with no count change.
    Value(Value&& other) noexcept : m_type(other.m_type), m_int(other.m_int) { other.m_type = Type::Null; }
    ~Value() {
        if (IsObjectType(m_type))
            DecRef(m_obj);
    }
    Value& operator=(const Value& other) {
        // The new object is referenced before the old one is released, so assigning a value to
        // itself cannot free the object it keeps.
        if (IsObjectType(other.m_type))
            AddRef(other.m_obj);
        Type oldType = m_type;
        Object* old = m_obj;
        m_type = other.m_type;
        m_int = other.m_int;
        if (IsObjectType(oldType))
            DecRef(old);
        return *this;
    }
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            Type oldType = m_type;
            Object* old = m_obj;
            m_type = other.m_type;
            m_int = other.m_int;
            // The old object is released only after both values hold their new state, so a
            // destruction cascade started by DecRef sees them consistent.
            other.m_type = Type::Null;
            if (IsObjectType(oldType))
                DecRef(old);
        }
        return *this;
    }
    // Fast scalar stores for the interpreter loop.
    void SetInt(int64_t v) {
        // A value holding an object goes through assignment so its reference is dropped; scalars
        // are overwritten in place.
        if (IsObjectType(m_type))
            *this = Value(v);
        else {
            m_type = Type::Integer;
            m_int = v;
        }
    }
    void SetFloat(float v) {
        if (IsObjectType(m_type))
            *this = Value(v);
        else {
            m_int = 0;  // keeps the upper bytes zero so Bits() identifies equal floats
            m_type = Type::Float;
            m_float = v;
        }
    }
    void SetNull() {
        if (IsObjectType(m_type))
            *this = Value();
        else {
            m_type = Type::Null;
            m_int = 0;
        }
    }

    Type type() const { return m_type; }
    bool IsNull() const { return m_type == Type::Null; }
    bool IsInt() const { return m_type == Type::Integer; }
    bool IsFloat() const { return m_type == Type::Float; }
    bool IsNumber() const { return m_type == Type::Integer || m_type == Type::Float; }
    bool IsObject() const { return IsObjectType(m_type); }
    // Reads the shared integer bits: any nonzero payload counts as true.
    bool AsBool() const { return m_int != 0; }
    int64_t AsInt() const { return m_int; }
    float AsFloat() const { return m_float; }
    // Integers convert; any other type reads the float member, so callers pass only numbers.
    float ToFloat() const { return m_type == Type::Integer ? float(m_int) : m_float; }
    int64_t ToInt() const { return m_type == Type::Integer ? m_int : FloatToInt(m_float); }
    // Float to integer without undefined behaviour: NaN is 0, out-of-range values saturate.
    static int64_t FloatToInt(float f) {
        // Only NaN compares unequal to itself.
        if (!(f == f))
            return 0;
        // The bound is 2^63, exactly representable as a float; for example 1e19f returns
        // INT64_MAX, while the largest float below 2^63 still fits int64_t.
        if (f >= 9.2233720368547758e18f)
            return INT64_MAX;
        if (f <= -9.2233720368547758e18f)
            return INT64_MIN;
        return int64_t(f);
    }
    static float NarrowFloat(double d) {
        // The bound is the largest finite float.
        if (d > 3.4028234663852886e38)
            return __builtin_huge_valf();
        if (d < -3.4028234663852886e38)
            return -__builtin_huge_valf();
        return float(d);
    }
    Object* AsObject() const { return m_obj; }
    void* AsPointer() const { return m_ptr; }
    template <class T>
    T* As() const {
        // Unchecked cast: the caller must have checked type() first.
        return static_cast<T*>(m_obj);
    }
    // Raw 64 bits, for hashing and identity.
    uint64_t Bits() const { return uint64_t(m_int); }

    // false, null, 0 and 0.0 are false.
    bool IsFalse() const {
        switch (m_type) {
        case Type::Null: return true;
        case Type::Bool:
        case Type::Integer: return m_int == 0;
        case Type::Float: return m_float == 0.0f;
        default: return false;
        }
    }

private:
    Type m_type;
    union {
        int64_t m_int;
        float m_float;
        Object* m_obj;
        void* m_ptr;
    };
};

// Owning pointer to an object of a known kind.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : m_p(p) {
        if (p)
            AddRef(p);
    }
    Ref(const Ref& o) : Ref(o.m_p) {}
    Ref(Ref&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    ~Ref() {
        if (m_p)
            DecRef(m_p);
    }
    // Takes its argument by value and swaps, so self-assignment is harmless and the old pointer is
    // released when the parameter dies.
    Ref& operator=(Ref o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

}  // namespace sq
