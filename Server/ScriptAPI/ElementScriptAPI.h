// The element share of the script API: the Element and NetObjectFlags classes, the global element
// functions and constants, and the game namespace urbo (alias game) with its classes and creators.
#pragma once
#include "Engine/NativeState.h"
#include "Engine/ReflectionHelpers.h"
#include "Multiplayer/NetObject.h"

class CBaseServer;
class CElementManager;
namespace Ferrox3D {
class CDefineHandlers;
class ReflectedClass;
class ReflectedNamespace;
}  // namespace Ferrox3D

// The script classes of the elements; the user pointer of every element native.
struct tElementScript {
    CBaseServer* m_pServer = nullptr;
    CElementManager* m_pManager = nullptr;
    Ferrox3D::ReflectedClass* m_pElement = nullptr;
    Ferrox3D::ReflectedClass* m_pFlags = nullptr;
    Ferrox3D::ReflectedClass* m_pEntity = nullptr;
    Ferrox3D::ReflectedClass* m_pPhysical = nullptr;
    Ferrox3D::ReflectedClass* m_pPed = nullptr;
    Ferrox3D::ReflectedClass* m_pPlayer = nullptr;
    Ferrox3D::ReflectedClass* m_pVehicle = nullptr;
    Ferrox3D::ReflectedClass* m_pTrain = nullptr;
    Ferrox3D::ReflectedClass* m_pBlip = nullptr;
    Ferrox3D::ReflectedClass* m_pObject = nullptr;
    Ferrox3D::ReflectedClass* m_pBuilding = nullptr;
    Ferrox3D::ReflectedClass* m_pPickup = nullptr;
    Ferrox3D::ReflectedClass* m_pMarker = nullptr;
};

// Destroyed, yet still held by a script: the element is in no world any more.
inline bool IsDestroyed(const Ferrox3D::CNetObject& element) {
    return element.HasFlag(Ferrox3D::NETOBJECT_DELETING) && !element.HasFlag(Ferrox3D::NETOBJECT_REGISTERED);
}

// The call's element; a destroyed one fails as a null "this" does.
template <typename T>
bool GetElementThis(Ferrox3D::CNativeState* pState, Ferrox3D::ReflectedClass* pClass, T*& pElement) {
    if (!pState->GetThis(pClass, pElement))
        return false;
    return !IsDestroyed(*pElement) || pState->Error("'this' is null");
}

// An element argument of the class (or null when allowed); a destroyed one is refused.
template <typename T>
bool CheckElementArgument(Ferrox3D::CNativeState* pState, Ferrox3D::ReflectedClass* pClass, size_t index,
                          bool allowNull, T*& pElement) {
    if (!pState->CheckClass(pClass, index, allowNull, pElement))
        return false;
    return !pElement || !IsDestroyed(*pElement) ||
           pState->Error("The element in argument %zu has been destroyed", index + 1);
}

// Properties of element classes: ClassProperty with the destroyed-element check on "this".
template <typename Object, Ferrox3D::ReflectedClass* tElementScript::*Class>
struct ElementProperty {
    template <auto Get>
    static bool Getter(Ferrox3D::CNativeState* pState, int32_t, void* pUser) {
        auto& script = *static_cast<tElementScript*>(pUser);
        Object* pObject;
        return GetElementThis(pState, script.*Class, pObject) &&
               Ferrox3D::Reflection::Detail::RunGetter<Get>(*pState, script, *pObject);
    }
    template <auto Set>
    static bool Setter(Ferrox3D::CNativeState* pState, int32_t, void* pUser) {
        auto& script = *static_cast<tElementScript*>(pUser);
        Object* pObject;
        return GetElementThis(pState, script.*Class, pObject) &&
               Ferrox3D::Reflection::Detail::RunSetter<Set>(*pState, script, *pObject);
    }
    template <auto Get>
    static void Add(Ferrox3D::ReflectedClass* pClass, tElementScript* pScript, const char* name, uint8_t type) {
        pClass->AddProperty(pScript, name, type, Getter<Get>);
    }
    template <auto Get, auto Set>
    static void Add(Ferrox3D::ReflectedClass* pClass, tElementScript* pScript, const char* name, uint8_t type) {
        if constexpr (Ferrox3D::Reflection::Detail::IsNative<Set>)
            pClass->AddProperty(pScript, name, type, Getter<Get>, Set);
        else
            pClass->AddProperty(pScript, name, type, Getter<Get>, Setter<Set>);
    }
};

// Everything below, in start-up order; new elements of the manager get their class from now on.
void RegisterElementScriptAPI(tElementScript& script, Ferrox3D::ReflectedNamespace* pGlobal,
                              Ferrox3D::CDefineHandlers& defines);

// The Element and NetObjectFlags classes and the global element functions.
void DefineElementClass(tElementScript& script, Ferrox3D::ReflectedNamespace* pGlobal);
// The NetObjectFlags class and the netFlags property of Element.
void DefineNetObjectFlagsClass(tElementScript& script, Ferrox3D::ReflectedNamespace* pGlobal);
// The urbo classes and their members.
void DefineGameClasses(tElementScript& script, Ferrox3D::ReflectedNamespace* pGame);
// The creators in urbo; spawnPlayer and the lookups and counts in the global namespace.
void RegisterGameCreators(tElementScript& script, Ferrox3D::ReflectedNamespace* pGlobal,
                          Ferrox3D::ReflectedNamespace* pGame);
void DefineElementConstants(Ferrox3D::CDefineHandlers& defines);
