// Value operations with the language's rules: slots through delegates and metamethods, arithmetic,
// comparison, conversion to text, clone, typeof.
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "SqFrames.h"
#include "SqOpcodes.h"
#include "Squirrel/SqVM.h"

namespace sq {
namespace {

// The array item a numeric key names; null when the key is out of range.
Value* ArraySlot(const Value& array, const Value& key) {
    // Negative keys and keys at or past the end give null, with no counting from the end. Example:
    // with three items, key 2 finds the last, while 3 or -1 finds nothing.
    auto& items = array.As<Array>()->items;
    int64_t i = key.ToInt();
    return i >= 0 && size_t(i) < items.size() ? &items[size_t(i)] : nullptr;
}
// Bounds every delegate walk, so a delegate cycle stops after 64 steps instead of looping.
constexpr int MAX_DELEGATE_CHAIN = 64;
}

// Instances search their class's members, and classes do so only for META_INHERITED and
// META_NEWMEMBER; when that member table exists its answer is final. Tables search their delegate
// chain but not their own slots, so a table needs a delegate to have metamethods. Other types have
// none.
bool VM::FindMeta(const Value& self, Meta meta, Value& method) {
    const Table* members = nullptr;
    if (self.type() == Type::Instance)
        members = self.As<Instance>()->cls->members.get();
    else if (self.type() == Type::Class && (meta == META_INHERITED || meta == META_NEWMEMBER))
        members = self.As<Class>()->members.get();
    if (members) {
        if (const Value* v = members->Find(m_metaNames[meta])) {
            method = *v;
            return true;
        }
        return false;
    }
    if (self.type() != Type::Table)
        return false;
    Table* d = self.As<Table>()->delegate.get();
    for (int depth = 0; d && depth < MAX_DELEGATE_CHAIN; ++depth, d = d->delegate.get())
        if (const Value* v = d->Find(m_metaNames[meta])) {
            method = *v;
            return true;
        }
    return false;
}

Value VM::CallMeta(const Value& method, const Value& self, const Value* args, int nargs) {
    // Slot 0 carries self as `this`, followed by at most three arguments.
    Value callArgs[4];
    callArgs[0] = self;
    for (int i = 0; i < nargs && i < 3; ++i)
        callArgs[i + 1] = args[i];
    Value result;
    CallValue(method, callArgs, nargs + 1, result);
    return result;
}

// Builds text for error messages: strings as they are, numbers converted, and any other key by its
// type name.
std::string VM::KeyText(const Value& key) {
    if (key.type() == Type::String)
        return std::string(key.As<String>()->View());
    if (key.IsNumber())
        return ToString(key);
    return TypeName(key.type());
}

// Uses no delegates, default methods or metamethods. Arrays answer only numeric keys within range.
bool VM::RawGet(const Value& object, const Value& key, Value& out) {
    if (object.type() == Type::Table) {
        if (const Value* v = object.As<Table>()->Find(key)) {
            out = *v;
            return true;
        }
        return false;
    }
    if (object.type() == Type::Array && key.IsNumber()) {
        if (Value* item = ArraySlot(object, key)) {
            out = *item;
            return true;
        }
    }
    return false;
}

bool VM::RawSet(const Value& object, const Value& key, const Value& value) {
    if (object.type() == Type::Table) {
        // A null key is refused with false rather than stored.
        if (key.IsNull())
            return false;
        object.As<Table>()->Set(key, value);
        return true;
    }
    // Arrays only overwrite existing items; an out-of-range index returns false and never grows
    // the array.
    if (object.type() == Type::Array && key.IsNumber()) {
        if (Value* item = ArraySlot(object, key)) {
            *item = value;
            return true;
        }
    }
    return false;
}

// Tables look up their own slot, then the delegate chain, then the default table methods, then
// _get. Classes and instances try their members, then their default methods, then _get for
// instances only. Arrays and strings treat numeric keys as indices and take other keys from their
// type's default methods. When raw is set, the search stops after the object's own slots.
bool VM::GetInternal(const Value& object, const Value& key, Value& out, bool raw) {
    switch (object.type()) {
    case Type::Table: {
        Table* t = object.As<Table>();
        if (const Value* v = t->Find(key)) {
            out = *v;
            return true;
        }
        if (raw)
            return false;
        // Without a delegate the code breaks to the shared fallback, which still checks the
        // default table methods. _get would need a delegate anyway, since FindMeta starts its
        // search there.
        if (t->delegate) {
            Table* d = t->delegate.get();
            for (int depth = 0; d && depth < MAX_DELEGATE_CHAIN; ++depth, d = d->delegate.get())
                if (const Value* v = d->Find(key)) {
                    out = *v;
                    return true;
                }
            // then the methods every table has, and only then the _get metamethod
            const Value& methods = m_defaultDelegates[size_t(Type::Table)];
            if (methods.type() == Type::Table)
                if (const Value* v = methods.As<Table>()->Find(key)) {
                    out = *v;
                    return true;
                }
            Value mm;
            if (FindMeta(object, META_GET, mm))
                return CallGetMeta(mm, object, key, out);
            return false;
        }
        break;
    }
    case Type::Array:
        if (key.IsNumber()) {
            Value* item = ArraySlot(object, key);
            if (item)
                out = *item;
            return item != nullptr;
        }
        break;
    case Type::String:
        if (key.IsNumber()) {
            std::string_view s = object.As<String>()->View();
            int64_t i = key.ToInt();
            if (i >= 0 && size_t(i) < s.size()) {
                // The byte is read unsigned, so "A"[0] is 65 and bytes above 127 give 128..255.
                out = Value(int64_t(static_cast<unsigned char>(s[size_t(i)])));
                return true;
            }
            return false;
        }
        break;
    case Type::Class:
    case Type::Instance:
        if (GetMember(object, key, out))
            return true;
        if (raw)
            return false;
        if (const Value& d = m_defaultDelegates[size_t(object.type())]; d.type() == Type::Table)
            if (const Value* v = d.As<Table>()->Find(key)) {
                out = *v;
                return true;
            }
        if (object.type() == Type::Instance) {
            Value mm;
            if (FindMeta(object, META_GET, mm))
                return CallGetMeta(mm, object, key, out);
        }
        return false;
    // Null and userpointer values have no slots, not even default methods.
    case Type::Null:
    case Type::UserPointer: return false;
    default: break;
    }
    // Reached by arrays and strings with non-numeric keys, by tables without a delegate, and by
    // the remaining types.
    if (raw)
        return false;
    const Value& d = m_defaultDelegates[size_t(object.type())];
    if (d.type() == Type::Table)
        if (const Value* v = d.As<Table>()->Find(key)) {
            out = *v;
            return true;
        }
    return false;
}

// A _get or _set that throws null declines the key: the slot counts as missing, as without the metamethod.
bool VM::CallGetMeta(const Value& method, const Value& object, const Value& key, Value& out) {
    try {
        out = CallMeta(method, object, &key, 1);
        return true;
    } catch (const ScriptThrow&) {
        // Only a null error declines the key; any other error propagates unchanged.
        if (!m_error.IsNull())
            throw;
        // The declined throw is swallowed here, so the collected-stack flag is reset with it.
        m_errorStackCollected = false;
        return false;
    }
}

void VM::CallSetMeta(const Value& method, const Value& object, const Value& key, const Value& value) {
    Value args[2] = {key, value};
    try {
        CallMeta(method, object, args, 2);
    } catch (const ScriptThrow&) {
        if (!m_error.IsNull())
            throw;
        // A declining _set reports the same error as a missing slot.
        RaiseF("the index '%s' does not exist", KeyText(key).c_str());
    }
}

void VM::GetOrRaise(const Value& object, const Value& key, Value& out) {
    if (!GetInternal(object, key, out, false))
        RaiseF("the index '%s' does not exist", KeyText(key).c_str());
}

// Any script error, including one thrown by _get, becomes a false return.
bool VM::Get(const Value& object, const Value& key, Value& out) {
    try {
        return GetInternal(object, key, out, false);
    } catch (const ScriptThrow&) {
        return false;
    }
}

// Assignment never searches delegates. A table updates only an existing own slot, otherwise calls
// its _set, otherwise raises the missing-index error. Arrays never grow through assignment, and
// classes and instances are left to SetMember.
void VM::SetOrRaise(const Value& object, const Value& key, const Value& value) {
    switch (object.type()) {
    case Type::Table: {
        Table* t = object.As<Table>();
        if (Value* v = t->Find(key)) {
            *v = value;
            return;
        }
        Value mm;
        if (FindMeta(object, META_SET, mm)) {
            CallSetMeta(mm, object, key, value);
            return;
        }
        break;
    }
    case Type::Array:
        if (key.IsNumber()) {
            if (Value* item = ArraySlot(object, key)) {
                *item = value;
                return;
            }
        }
        break;
    case Type::Class:
    case Type::Instance: SetMember(object, key, value); return;
    default: break;
    }
    RaiseF("the index '%s' does not exist", KeyText(key).c_str());
}

bool VM::Set(const Value& object, const Value& key, const Value& value) {
    try {
        SetOrRaise(object, key, value);
        return true;
    } catch (const ScriptThrow&) {
        return false;
    }
}

// Classes get a new member with null attributes. Instances accept the operator only through
// _newslot, and only for a key they lack; otherwise it raises. Tables refuse null and NaN keys,
// the latter because NaN never equals itself, so its slot could not be found again.
void VM::NewSlotOrRaise(const Value& object, const Value& key, const Value& value) {
    if (object.type() == Type::Class) {
        NewMember(object, key, value, Value(), false, false);
        return;
    }
    if (object.type() == Type::Instance) {
        Value mm;
        if (!object.As<Instance>()->values->Find(key) && FindMeta(object, META_NEWSLOT, mm)) {
            Value args[2] = {key, value};
            CallMeta(mm, object, args, 2);
            return;
        }
        RaiseF("class instances do not support the new slot operator");
    }
    if (object.type() != Type::Table)
        RaiseF("trying to set '%s'", TypeName(object.type()));
    if (key.IsNull())
        RaiseF("null cannot be used as index");
    if (key.IsFloat() && std::isnan(key.AsFloat()))
        RaiseF("NaN cannot be used as index");
    Table* t = object.As<Table>();
    // _newslot runs only for absent keys; an existing key is overwritten directly.
    if (!t->Find(key)) {
        Value mm;
        if (FindMeta(object, META_NEWSLOT, mm)) {
            Value args[2] = {key, value};
            CallMeta(mm, object, args, 2);
            return;
        }
    }
    t->Set(key, value);
}

bool VM::NewSlot(const Value& object, const Value& key, const Value& value) {
    try {
        NewSlotOrRaise(object, key, value);
        return true;
    } catch (const ScriptThrow&) {
        return false;
    }
}

// An instance that has _delslot always goes through it. A table removes and returns the value from
// its own slots, asks _delslot when the key is absent there, and raises otherwise.
Value VM::DeleteOrRaise(const Value& object, const Value& key) {
    Value mm;
    if (object.type() == Type::Instance && FindMeta(object, META_DELSLOT, mm))
        return CallMeta(mm, object, &key, 1);
    if (object.type() != Type::Table)
        RaiseF("cannot delete a slot from %s", TypeName(object.type()));
    Table* t = object.As<Table>();
    if (Value* v = t->Find(key)) {
        Value old = *v;
        t->Remove(key);
        return old;
    }
    if (FindMeta(object, META_DELSLOT, mm))
        return CallMeta(mm, object, &key, 1);
    RaiseF("the index '%s' does not exist", KeyText(key).c_str());
}

bool VM::DeleteSlot(const Value& object, const Value& key, Value* removed) {
    try {
        Value old = DeleteOrRaise(object, key);
        if (removed)
            *removed = old;
        return true;
    } catch (const ScriptThrow&) {
        return false;
    }
}

// Membership for `in`. Tables walk their own slots and delegates, but not default methods or _get.
// Classes and instances look at members only. Arrays and strings accept only indices in range.
// Other types use the full lookup.
bool VM::Contains(const Value& object, const Value& key) {
    Value unused;
    if (object.type() == Type::Table) {
        Table* t = object.As<Table>();
        for (int depth = 0; t && depth < MAX_DELEGATE_CHAIN; ++depth, t = t->delegate.get())
            if (t->Find(key))
                return true;
        return false;
    }
    if (object.type() == Type::Class || object.type() == Type::Instance)
        return GetMember(object, key, unused);
    if (object.type() == Type::Array || object.type() == Type::String)
        return GetInternal(object, key, unused, true) || (key.IsNumber() && GetInternal(object, key, unused, false));
    return GetInternal(object, key, unused, false);
}

// --- arithmetic and comparison ----------------------------------------------------------------

bool VM::Equal(const Value& a, const Value& b) {
    // Values of the same type compare as follows: null equals null, floats by value (NaN differs
    // from itself, 0.0 equals -0.0), strings through StringsEqual, and the rest by identical bits.
    // An integer and a float compare as floats, so 1 == 1.0.
    if (a.type() == b.type()) {
        switch (a.type()) {
        case Type::Null: return true;
        case Type::Float: return a.AsFloat() == b.AsFloat();
        case Type::String: return StringsEqual(a.As<String>(), b.As<String>());
        default: return a.Bits() == b.Bits();
        }
    }
    if (a.IsNumber() && b.IsNumber())
        return a.ToFloat() == b.ToFloat();
    return false;
}

// Returns -1, 0 or 1. Integers compare exactly, and any float makes both sides floats, where a NaN
// compares as 0. Strings compare byte-wise and charge the shorter length as work. Next the sign of
// the left operand's _cmp decides; null with null and bool with bool compare by bits; anything
// else raises.
int VM::Compare(const Value& a, const Value& b) {
    if (a.IsInt() && b.IsInt())
        return a.AsInt() < b.AsInt() ? -1 : a.AsInt() > b.AsInt() ? 1 : 0;
    if (a.IsNumber() && b.IsNumber()) {
        float x = a.ToFloat(), y = b.ToFloat();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.type() == Type::String && b.type() == Type::String) {
        ChargeWork(std::min(a.As<String>()->Length(), b.As<String>()->Length()));
        int c = a.As<String>()->View().compare(b.As<String>()->View());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    Value mm;
    if (FindMeta(a, META_CMP, mm)) {
        Value r = CallMeta(mm, a, &b, 1);
        if (!r.IsInt())
            RaiseF("_cmp must return an integer");
        return r.AsInt() < 0 ? -1 : r.AsInt() > 0 ? 1 : 0;
    }
    if (a.type() == b.type() && (a.type() == Type::Null || a.type() == Type::Bool))
        return a.Bits() < b.Bits() ? -1 : a.Bits() > b.Bits() ? 1 : 0;
    RaiseF("comparison between '%s' and '%s'", TypeName(a.type()), TypeName(b.type()));
}

Value VM::Arith(int op, const Value& a, const Value& b) {
    if (a.IsInt() && b.IsInt()) {
        // Unsigned +, - and * wrap modulo 2^64, so INT64_MAX + 1 gives INT64_MIN.
        uint64_t x = uint64_t(a.AsInt()), y = uint64_t(b.AsInt());
        switch (op) {
        case OP_ADD: return Value(int64_t(x + y));
        case OP_SUB: return Value(int64_t(x - y));
        case OP_MUL: return Value(int64_t(x * y));
        case OP_DIV:
        case OP_MOD:
            if (y == 0)
                RaiseF("division by zero");
            // INT64_MIN / -1 has no int64 result, so it raises, while the remainder is
            // mathematically 0 and is returned.
            if (a.AsInt() == INT64_MIN && b.AsInt() == -1) {
                if (op == OP_MOD)
                    return Value(int64_t(0));
                RaiseF("integer overflow");
            }
            // Division truncates toward zero: -7 / 2 is -3 and -7 % 2 is -1.
            return Value(op == OP_DIV ? a.AsInt() / b.AsInt() : a.AsInt() % b.AsInt());
        default: break;
        }
    }
    // Mixed number operands compute as floats, so 2 + 3.5 is 5.5; float division by zero raises
    // nothing.
    if (a.IsNumber() && b.IsNumber()) {
        float x = a.ToFloat(), y = b.ToFloat();
        switch (op) {
        case OP_ADD: return Value(x + y);
        case OP_SUB: return Value(x - y);
        case OP_MUL: return Value(x * y);
        case OP_DIV: return Value(x / y);
        case OP_MOD: return Value(std::fmod(x, y));
        default: break;
        }
    }
    // With a string on either side, + concatenates: "a" + 1 gives "a1".
    if (op == OP_ADD && (a.type() == Type::String || b.type() == Type::String))
        return Concat(a, b);
    // Indexed by op - OP_ADD, which relies on ADD through MOD being consecutive in SQ_OPCODES.
    // Only the left operand's metamethod is tried.
    static const Meta metas[] = {META_ADD, META_SUB, META_MUL, META_DIV, META_MODULO};
    Value mm;
    if (op >= OP_ADD && op <= OP_MOD && FindMeta(a, metas[op - OP_ADD], mm))
        return CallMeta(mm, a, &b, 1);
    static const char symbols[] = "+-*/%";
    char symbol = op >= OP_ADD && op <= OP_MOD ? symbols[op - OP_ADD] : '?';
    RaiseF("arith op %c on between '%s' and '%s'", symbol, TypeName(a.type()), TypeName(b.type()));
}

Value VM::Bitwise(int op, const Value& a, const Value& b) {
    // Floats are refused, not converted.
    if (!a.IsInt() || !b.IsInt())
        RaiseF("bitwise op between '%s' and '%s'", TypeName(a.type()), TypeName(b.type()));
    uint64_t x = uint64_t(a.AsInt()), y = uint64_t(b.AsInt());
    // Shift counts keep their low 6 bits, so 1 << 65 gives 2. SHR shifts the signed value (-8 >> 1
    // is -4), while USHR fills with zeros (-8 >>> 60 is 15).
    unsigned shift = unsigned(y & 63);
    switch (op) {
    case OP_BITAND: return Value(int64_t(x & y));
    case OP_BITOR: return Value(int64_t(x | y));
    case OP_BITXOR: return Value(int64_t(x ^ y));
    case OP_SHL: return Value(int64_t(x << shift));
    case OP_SHR: return Value(a.AsInt() >> shift);
    case OP_USHR: return Value(int64_t(x >> shift));
    default: return Value();
    }
}

Value VM::Negate(const Value& a) {
    if (a.IsInt())
        return Value(int64_t(0 - uint64_t(a.AsInt())));
    if (a.IsFloat())
        return Value(-a.AsFloat());
    Value mm;
    if (FindMeta(a, META_UNM, mm))
        return CallMeta(mm, a, nullptr, 0);
    RaiseF("attempt to negate a %s", TypeName(a.type()));
}

// The length limit is checked before any text is built. Two strings are joined directly; otherwise
// both sides go through ToString, which may run _tostring.
Value VM::Concat(const Value& a, const Value& b) {
    if (a.type() == Type::String && b.type() == Type::String) {
        std::string_view x = a.As<String>()->View(), y = b.As<String>()->View();
        if (x.size() + y.size() > MAX_STRING_LENGTH)
            RaiseF("string too long");
        ChargeWork(x.size() + y.size());
        std::string joined;
        joined.reserve(x.size() + y.size());
        joined.append(x).append(y);
        return MakeString(joined);
    }
    std::string joined = ToString(a) + ToString(b);
    if (joined.size() > MAX_STRING_LENGTH)
        RaiseF("string too long");
    ChargeWork(joined.size());
    return MakeString(joined);
}

// --- conversions ----------------------------------------------------------------------------------

std::string VM::ToString(const Value& v) {
    char buffer[64];
    switch (v.type()) {
    case Type::Null: return "null";
    case Type::Bool: return v.AsBool() ? "true" : "false";
    case Type::Integer: std::snprintf(buffer, sizeof buffer, "%" PRId64, v.AsInt()); return buffer;
    // %g keeps six significant digits: 0.1 prints as 0.1 and 1234567.0 as 1.23457e+06.
    case Type::Float: std::snprintf(buffer, sizeof buffer, "%g", double(v.AsFloat())); return buffer;
    case Type::String: return std::string(v.As<String>()->View());
    case Type::Instance:
    case Type::Table: {
        Value mm;
        if (FindMeta(v, META_TOSTRING, mm)) {
            try {  // a failing _tostring leaves the plain form
                Value r = CallMeta(mm, v, nullptr, 0);
                // A non-string result also falls through to the plain form.
                if (r.type() == Type::String)
                    return std::string(r.As<String>()->View());
            } catch (const ScriptThrow&) {
            }
        }
        break;
    }
    default: break;
    }
    // Other values print as kind and address. Closures and native closures get distinct kinds
    // here, though TypeName calls both "function".
    const char* kind = v.type() == Type::Closure ? "closure"
                     : v.type() == Type::NativeClosure ? "nativeclosure" : TypeName(v.type());
    std::snprintf(buffer, sizeof buffer, "(%s : 0x%p)", kind, v.IsObject() ? static_cast<void*>(v.AsObject()) : v.AsPointer());
    return buffer;
}

const char* VM::TypeOf(const Value& v) { return TypeName(v.type()); }

// Unlike ToString, errors from _typeof propagate; a non-string result falls back to the type name.
std::string VM::TypeOfMeta(const Value& v) {
    Value mm;
    if (FindMeta(v, META_TYPEOF, mm)) {
        Value r = CallMeta(mm, v, nullptr, 0);
        if (r.type() == Type::String)
            return std::string(r.As<String>()->View());
    }
    return TypeName(v.type());
}

// Tables and instances copy their slot table, register it with Track, and call _cloned on the copy
// with the original as argument. Arrays copy their item list. Classes, closures, native closures
// and weakrefs raise; other values, strings included, are returned as they are.
Value VM::CloneValue(const Value& v) {
    switch (v.type()) {
    case Type::Table: {
        // Work is charged by slot count before copying, as it is for instances and arrays.
        ChargeWork(v.As<Table>()->Size());
        Table* copy = v.As<Table>()->Clone();
        Track(copy);
        Value result(copy);
        Value mm;
        if (FindMeta(result, META_CLONED, mm))
            CallMeta(mm, result, &v, 1);
        return result;
    }
    case Type::Instance: {
        Instance* original = v.As<Instance>();
        ChargeWork(original->values->Size());
        // Builds a new instance of the same class, then replaces its slot table with a clone of
        // the original's.
        Value result = NewInstance(Value(original->cls.get()));
        Instance* copy = result.As<Instance>();
        copy->values = original->values->Clone();
        Track(copy->values.get());
        Value mm;
        if (FindMeta(result, META_CLONED, mm))
            CallMeta(mm, result, &v, 1);
        return result;
    }
    case Type::Class: RaiseF("cloning a class");
    case Type::Array: {
        ChargeWork(v.As<Array>()->items.size());
        Value result = NewArray();
        result.As<Array>()->items = v.As<Array>()->items;
        return result;
    }
    case Type::Closure:
    case Type::NativeClosure:
    case Type::WeakRef: RaiseF("cloning a %s", TypeName(v.type()));
    default: return v;
    }
}

}  // namespace sq
