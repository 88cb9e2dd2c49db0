// Helpers of the value classes (Vec2, Vec3, Matrix4x4, TextReader): "this" as its value, new objects.
#pragma once
#include "Engine/NativeState.h"
#include "Engine/ObjectModel.h"
#include "Engine/Reflection.h"

namespace Ferrox3D {

// The value held by the call's "this" when it is an object of pClass holding a T; null after the error.
template <typename T>
T* ThisValue(CNativeState* pState, ReflectedClass* pClass) {
    CBaseObject* pObject;
    if (!pState->GetThis(pClass, pObject))
        return nullptr;
    auto* pHolder = dynamic_cast<CObjectValue<T>*>(pObject);
    if (!pHolder) {
        pState->Error("%s expected for 'this'", pClass->GetName());
        return nullptr;
    }
    return &pHolder->m_Value;
}

// A new object of pClass holding value, returned to the script.
template <typename T>
void ReturnNewValueObject(CNativeState* pState, ReflectedClass* pClass, const T& value) {
    auto* pObject = new CObjectValue<T>(value);
    pObject->SetReflectedClass(pClass);
    pState->ReturnObject(pObject);
    pObject->Release();
}

// Registered with the class as the user pointer of every member.
inline ReflectedClass* ClassOf(void* pUser) { return static_cast<ReflectedClass*>(pUser); }

}  // namespace Ferrox3D
