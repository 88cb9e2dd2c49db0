// Engine-side helpers over the reflection tree: constructing objects, turning them into values,
// and properties declared by their accessors.
#pragma once
#include <string>
#include <type_traits>
#include "Engine/ArgumentArray.h"
#include "Engine/NativeState.h"
#include "Engine/Reflection.h"
#include "Engine/Scripting.h"

namespace Ferrox3D {
namespace Reflection {

// Calls the class's constructor without arguments or "this"; the new object with one reference
// for the caller, or null after setting the last error.
CBaseObject* Construct(CScripting* pScripting, ReflectedClass* pClass);

// The plain value of an object where one exists: Matrix4x4, Vec3 and Vec2 objects (or objects
// of derived classes) become matrix and vector values; any other object its CreateArgument().
// A new value with one reference for the caller.
CArgument* ToArgument(CBaseObject* pObject, CScripting* pScripting);

// Calls a class hook (clone, move, to-string) with pThis and the given arguments; the hook's
// first result is appended to pResult. Errors go to the last error.
bool CallHook(CScripting* pScripting, CResource* pResource, const ReflectedFunction& hook, CBaseObject* pThis,
              CArgumentArray* pArguments, CReturnValue& result);

// A C++ value as a native's result.
inline void ReturnValue(CNativeState& state, bool value) { state.ReturnBoolean(value); }
inline void ReturnValue(CNativeState& state, const std::string& text) { state.ReturnString(text.data(), text.size()); }
inline void ReturnValue(CNativeState& state, const char* text) { state.ReturnString(text); }
inline void ReturnValue(CNativeState& state, CBaseObject* pObject) { state.ReturnObject(pObject); }
inline void ReturnValue(CNativeState& state, const CVector2D& value) { state.ReturnVector2D(value); }
inline void ReturnValue(CNativeState& state, const CVector3D& value) { state.ReturnVector3D(value); }
template <typename Number, typename = std::enable_if_t<std::is_arithmetic_v<Number> && !std::is_same_v<Number, bool>>>
void ReturnValue(CNativeState& state, Number value) {
    state.ReturnNumber(value);
}

// Argument `index` as a C++ value, with the argument checks' errors.
inline bool ReadValue(CNativeState& state, size_t index, bool& value) { return state.CheckBoolean(index, value); }
inline bool ReadValue(CNativeState& state, size_t index, CVector2D& value) { return state.CheckVector2D(index, value); }
inline bool ReadValue(CNativeState& state, size_t index, CVector3D& value) { return state.CheckVector3D(index, value); }
inline bool ReadValue(CNativeState& state, size_t index, std::string& value) {
    size_t length = 0;
    const char* text = state.CheckString(index, &length);
    if (text)
        value.assign(text, length);
    return text != nullptr;
}
template <typename Number, typename = std::enable_if_t<std::is_arithmetic_v<Number> && !std::is_same_v<Number, bool>>>
bool ReadValue(CNativeState& state, size_t index, Number& value) {
    return state.CheckNumber(index, value);
}

namespace Detail {
template <typename T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

// The value type a setter takes: a data member's type, or the last parameter of a function.
template <typename Setter>
struct SetterValue;
template <typename V, typename C>
struct SetterValue<V C::*> {
    using Type = Plain<V>;
};
template <typename O, typename V>
struct SetterValue<void (*)(O&, V)> {
    using Type = Plain<V>;
};
template <typename Owner, typename O, typename V>
struct SetterValue<void (*)(Owner&, O&, V)> {
    using Type = Plain<V>;
};

// Reads through an accessor: a data member, a member function without arguments, or a function
// of the object (or of the owner and the object).
template <auto Get, typename Owner, typename Object>
decltype(auto) ReadAccessor(Owner& owner, Object& object) {
    using Accessor = decltype(Get);
    if constexpr (std::is_member_object_pointer_v<Accessor>)
        return (object.*Get);
    else if constexpr (std::is_member_function_pointer_v<Accessor>)
        return (object.*Get)();
    else if constexpr (std::is_invocable_v<Accessor, Owner&, Object&>)
        return Get(owner, object);
    else
        return Get(object);
}

template <auto Set, typename Owner, typename Object, typename Value>
void WriteAccessor(Owner& owner, Object& object, Value&& value) {
    using Accessor = decltype(Set);
    if constexpr (std::is_member_object_pointer_v<Accessor>)
        object.*Set = std::forward<Value>(value);
    else if constexpr (std::is_invocable_v<Accessor, Owner&, Object&, Value>)
        Set(owner, object, std::forward<Value>(value));
    else
        Set(object, std::forward<Value>(value));
}

template <auto Get, typename Owner, typename Object>
bool RunGetter(CNativeState& state, Owner& owner, Object& object) {
    ReturnValue(state, ReadAccessor<Get>(owner, object));
    return true;
}

// Argument 1 is read and checked before anything changes.
template <auto Set, typename Owner, typename Object>
bool RunSetter(CNativeState& state, Owner& owner, Object& object) {
    typename SetterValue<decltype(Set)>::Type value{};
    if (!ReadValue(state, 0, value))
        return false;
    WriteAccessor<Set>(owner, object, std::move(value));
    return true;
}

template <auto Accessor>
constexpr bool IsNative = std::is_same_v<decltype(Accessor), NativeProc> ||
                          std::is_same_v<decltype(Accessor), bool (*)(CNativeState*, int32_t, void*)>;
}  // namespace Detail

// Properties of a namespace whose user pointer is an Owner. An accessor is a data member, a
// member function (getters only) or a function of the owner; a setter may also be a plain native.
//   using Setting = Reflection::NamespaceProperty<CServer>;
//   Setting::Add<&CServer::m_Port>(pNamespace, &server, "port", ARGUMENT_INTEGER);
template <typename Owner>
struct NamespaceProperty {
    template <auto Get>
    static bool Getter(CNativeState* pState, int32_t, void* pUser) {
        Owner& owner = *static_cast<Owner*>(pUser);
        return Detail::RunGetter<Get>(*pState, owner, owner);
    }
    template <auto Set>
    static bool Setter(CNativeState* pState, int32_t, void* pUser) {
        Owner& owner = *static_cast<Owner*>(pUser);
        return Detail::RunSetter<Set>(*pState, owner, owner);
    }
    template <auto Get>
    static ReflectedProperty* Add(ReflectedNamespace* pNamespace, Owner* pOwner, const char* name, uint8_t type) {
        return pNamespace->AddProperty(pOwner, name, type, Getter<Get>);
    }
    template <auto Get, auto Set>
    static ReflectedProperty* Add(ReflectedNamespace* pNamespace, Owner* pOwner, const char* name, uint8_t type) {
        if constexpr (Detail::IsNative<Set>)
            return pNamespace->AddProperty(pOwner, name, type, Getter<Get>, Set);
        else
            return pNamespace->AddProperty(pOwner, name, type, Getter<Get>, Setter<Set>);
    }
};

// Properties of a class whose objects are Objects. The user pointer is an Owner, whose member
// ClassMember is the class "this" must be of ("'this' is null", "%s expected for 'this'").
// Accessors as for NamespaceProperty, of the object, or of the owner and the object.
template <typename Owner, typename Object, ReflectedClass* Owner::*ClassMember>
struct ClassProperty {
    template <auto Get>
    static bool Getter(CNativeState* pState, int32_t, void* pUser) {
        Owner& owner = *static_cast<Owner*>(pUser);
        Object* pObject;
        return pState->GetThis(owner.*ClassMember, pObject) && Detail::RunGetter<Get>(*pState, owner, *pObject);
    }
    template <auto Set>
    static bool Setter(CNativeState* pState, int32_t, void* pUser) {
        Owner& owner = *static_cast<Owner*>(pUser);
        Object* pObject;
        return pState->GetThis(owner.*ClassMember, pObject) && Detail::RunSetter<Set>(*pState, owner, *pObject);
    }
    template <auto Get>
    static ReflectedProperty* Add(ReflectedClass* pClass, Owner* pOwner, const char* name, uint8_t type) {
        return pClass->AddProperty(pOwner, name, type, Getter<Get>);
    }
    template <auto Get, auto Set>
    static ReflectedProperty* Add(ReflectedClass* pClass, Owner* pOwner, const char* name, uint8_t type) {
        if constexpr (Detail::IsNative<Set>)
            return pClass->AddProperty(pOwner, name, type, Getter<Get>, Set);
        else
            return pClass->AddProperty(pOwner, name, type, Getter<Get>, Setter<Set>);
    }
};

}  // namespace Reflection
}  // namespace Ferrox3D
