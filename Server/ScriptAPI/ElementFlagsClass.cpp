// The script class NetObjectFlags: a view of one element's flag bits, held by a weak reference.
#include "Engine/NativeState.h"
#include "Engine/ObjectModel.h"
#include "Engine/Reflection.h"
#include "Multiplayer/NetObject.h"
#include "Server/ScriptAPI/ElementScriptAPI.h"

using namespace Ferrox3D;

namespace {
class CNetObjectFlagsView : public CBaseObject {
public:
    explicit CNetObjectFlagsView(CNetObject* pElement) : m_pElement(pElement) {}
    CNetObject* GetElement() const { return m_pElement.Get(); }

private:
    Weak<CNetObject> m_pElement;
};

struct tFlagName {
    const char* m_Name;
    uint32_t m_Bit;
    bool m_bReadOnly;
};

constexpr tFlagName FLAG_NAMES[] = {
    {"registered", NETOBJECT_REGISTERED, true},
    {"deleting", NETOBJECT_DELETING, true},
    {"onAllDimensions", NETOBJECT_ON_ALL_DIMENSIONS, false},
    {"forcedSyncer", NETOBJECT_FORCED_SYNCER, false},
    {"findSyncer", NETOBJECT_FIND_SYNCER, false},
    {"sendSync", NETOBJECT_SEND_SYNC, false},
    {"distanceStreaming", NETOBJECT_DISTANCE_STREAMING, false},
    {"alwaysExistForSyncer", NETOBJECT_ALWAYS_EXIST_FOR_SYNCER, false},
    {"defaultExistance", NETOBJECT_DEFAULT_EXISTANCE, false},
    {"transient", NETOBJECT_TRANSIENT, false},
    {"onlySyncIfDetached", NETOBJECT_ONLY_SYNC_IF_DETACHED, false},
    {"networked", NETOBJECT_NETWORKED, false},
};

// The element behind "this"; a view whose element is gone fails with a script error.
bool Element(CNativeState* pState, void* pUser, CNetObject*& pElement) {
    // GetThis against m_pFlags accepts only a NetObjectFlags view as "this"; the element is then
    // checked for null and for the destroyed state, so the getters and setters below never touch a
    // dead element.
    CNetObjectFlagsView* pView;
    if (!pState->GetThis(static_cast<tElementScript*>(pUser)->m_pFlags, pView))
        return false;
    pElement = pView->GetElement();
    if (!pElement || IsDestroyed(*pElement))
        return pState->Error("The element of these flags has been destroyed");
    return true;
}

// Row is fixed when the property is added, so each flag gets its own native and no name lookup
// happens at call time.
template <size_t Row>
bool GetFlag(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    if (!Element(pState, pUser, pElement))
        return false;
    pState->ReturnBoolean(pElement->HasFlag(FLAG_NAMES[Row].m_Bit));
    return true;
}

// Written straight into the bits: no packet, the next streaming pass sees the change.
template <size_t Row>
bool SetFlag(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    // CheckBoolean reads the new value from argument 0; when it fails, nothing is written.
    bool value = false;
    if (!Element(pState, pUser, pElement) || !pState->CheckBoolean(0, value))
        return false;
    pElement->SetFlag(FLAG_NAMES[Row].m_Bit, value);
    return true;
}

// The fold registers one boolean property per FLAG_NAMES row, in table order; rows marked
// read-only get a null setter. Adding a row to the table adds a property with no other change.
template <size_t... Rows>
void AddFlags(ReflectedClass* pClass, tElementScript& script, std::index_sequence<Rows...>) {
    (pClass->AddProperty(&script, FLAG_NAMES[Rows].m_Name, ARGUMENT_BOOLEAN, GetFlag<Rows>,
                         FLAG_NAMES[Rows].m_bReadOnly ? nullptr : SetFlag<Rows>),
     ...);
}

// Every read of netFlags builds a new view, so two reads give two distinct objects for the same
// element.
bool GetNetFlags(CNativeState* pState, int32_t, void* pUser) {
    auto& script = *static_cast<tElementScript*>(pUser);
    CNetObject* pElement;
    if (!GetElementThis(pState, script.m_pElement, pElement))
        return false;
    auto* pView = new CNetObjectFlagsView(pElement);
    // The class must be set before the view is returned, or the GetThis check in Element would not
    // accept it as "this" later.
    pView->SetReflectedClass(script.m_pFlags);
    pState->ReturnObject(pView);
    // Release drops the reference that new gave this code, leaving the view to the reference taken
    // by the return.
    pView->Release();
    return true;
}
}  // namespace

// Needs script.m_pElement from DefineElementClass; m_pFlags is stored first, because AddFlags adds
// to it and Element checks against it on every call.
void DefineNetObjectFlagsClass(tElementScript& script, ReflectedNamespace* pGlobal) {
    script.m_pFlags = pGlobal->NewClass("NetObjectFlags");
    AddFlags(script.m_pFlags, script, std::make_index_sequence<std::size(FLAG_NAMES)>());
    script.m_pElement->AddProperty(&script, "netFlags", ARGUMENT_OBJECT, GetNetFlags);
}
