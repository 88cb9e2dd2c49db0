// The script classes Element and NetObjectFlags, and the global element functions.
#include <cstdint>
#include <string>
#include "Engine/Limits.h"
#include "Engine/NativeState.h"
#include "Engine/Reflection.h"
#include "Engine/ReflectionHelpers.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetObject.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Scripting/Resource.h"
#include "Server/BaseServer.h"
#include "Server/Elements/ElementManager.h"
#include "Server/ScriptAPI/ElementScriptAPI.h"

using namespace Ferrox3D;

namespace {
// The user pointer of every function here is the tElementScript passed to DefineElementClass,
// which fills its m_pElement before binding anything.
tElementScript& Script(void* pUser) { return *static_cast<tElementScript*>(pUser); }

// The server's local slot is the console's.
constexpr int32_t LOCAL_CLIENT_INDEX = static_cast<int32_t>(CONSOLE_CLIENT_SLOT);

// A null pointer, as for an argument not passed, counts the same as nil or undefined, so SetName
// and SetResource treat an absent argument like an explicit null.
bool IsNullValue(const CArgument* pValue) {
    return !pValue || pValue->GetType() == ARGUMENT_NIL || pValue->GetType() == ARGUMENT_UNDEFINED;
}

// An element argument that is still in the world (a destroyed one reads as null in every binding).
bool CheckElement(CNativeState* pState, tElementScript& script, size_t index, bool allowNull, CNetObject*& pElement) {
    // Goes through CheckElementArgument with the Element class; allowNull decides whether a null
    // argument passes the check.
    return CheckElementArgument(pState, script.m_pElement, index, allowNull, pElement);
}

bool CheckClient(CNativeState* pState, tElementScript& script, size_t index, bool allowNull, CNetMachine*& pClient) {
    // Client arguments are checked against the server's m_pClientClass, so an element passed where
    // a client is expected fails the check.
    return pState->CheckClass(script.m_pServer->m_pClientClass, index, allowNull, pClient);
}

// Client states are kept for client slots only: any other index is a script error, not a no-op.
bool CheckClientSlot(CNativeState* pState, const CNetMachine* pClient) {
    // E.g. an index of -1 or of CLIENT_STATE_SLOTS raises the error, so IsCreatedFor, SetExistsFor
    // and ExistsFor only go on with indexes from 0 to CLIENT_STATE_SLOTS - 1.
    int32_t index = pClient->GetIndex();
    if (index < 0 || index >= static_cast<int32_t>(CLIENT_STATE_SLOTS))
        return pState->Error("The client has left the server");
    return true;
}

void ReturnElementList(CNativeState* pState, const std::vector<CNetObject*>& elements) {
    // The array is handed to the state through ReturnAndOwn; entries are not filtered here, so
    // callers drop null elements first, as GetChildren does.
    auto* pList = new CArgumentArray;
    for (CNetObject* pElement : elements)
        pList->AddObject(pElement);
    pState->ReturnAndOwn(pList);
}

// Global functions.
// An element destroyed already is not an error here: destroying it again reports false.
bool DestroyElement(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    // Unlike the other element arguments this one is checked with CheckClass rather than
    // CheckElement, and DestroyObject's result goes back to the script as a boolean.
    if (!pState->CheckClass(Script(pUser).m_pElement, 0, false, pElement))
        return false;
    pState->ReturnBoolean(Script(pUser).m_pManager->DestroyObject(pElement, true, false));
    return true;
}

bool GetElementsByType(CNativeState* pState, int32_t, void* pUser) {
    int32_t mask = 0;
    if (!pState->CheckNumber(0, mask))
        return false;
    // The mask is passed to FindByType as given and the matches come back as an array.
    ReturnElementList(pState, Script(pUser).m_pManager->FindByType(mask));
    return true;
}

bool GetElementFromId(CNativeState* pState, int32_t, void* pUser) {
    int32_t id = 0;
    if (!pState->CheckNumber(0, id))
        return false;
    // A negative id is never looked up: e.g. -1 reads as null without a FindById call, and an
    // unknown id reads as null as well.
    CNetObject* pElement = id < 0 ? nullptr : Script(pUser).m_pManager->FindById(id);
    pElement ? pState->ReturnObject(pElement) : pState->ReturnNull();
    return true;
}

bool GetElementFromName(CNativeState* pState, int32_t, void* pUser) {
    size_t length = 0;
    const char* name = pState->CheckString(0, &length);
    if (!name)
        return false;
    // The name is built with its length, and a name not found reads as null.
    CNetObject* pElement = Script(pUser).m_pManager->FindByName(std::string(name, length));
    pElement ? pState->ReturnObject(pElement) : pState->ReturnNull();
    return true;
}

bool RegisterElement(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    if (!CheckElement(pState, Script(pUser), 0, false, pElement))
        return false;
    // Returns RegisterElement's boolean to the script; the same function is also bound as
    // addToWorld.
    pState->ReturnBoolean(Script(pUser).m_pManager->RegisterElement(pElement));
    return true;
}

// Element properties.
int32_t Id(CNetObject& element) { return element.GetId(); }
int32_t Type(CNetObject& element) { return element.GetType(); }
bool IsLocal(CNetObject& element) { return element.IsLocal(); }
// A local element is always reported as synced here; otherwise only an element whose syncer sits
// in the console's slot counts, and one with no syncer does not.
bool IsSyncer(CNetObject& element) {
    if (element.IsLocal())
        return true;
    CNetMachine* pSyncer = element.GetSyncer();
    return pSyncer && pSyncer->GetIndex() == LOCAL_CLIENT_INDEX;
}
// Every element reads as owned on the server.
bool IsOwner(CNetObject&) { return true; }
CBaseObject* Syncer(CNetObject& element) { return element.GetSyncer(); }
// -1 stands for an element with no syncer.
int32_t SyncerId(CNetObject& element) {
    CNetMachine* pSyncer = element.GetSyncer();
    return pSyncer ? pSyncer->GetIndex() : -1;
}
void SetSyncerId(CNetObject& element, int32_t index) { element.SetSyncerId(index); }
int32_t Dimension(CNetObject& element) { return element.GetDimension(); }
void SetDimension(CNetObject& element, int32_t dimension) { element.SetDimension(dimension); }
CBaseObject* Parent(CNetObject& element) { return element.GetParent(); }
CBaseObject* Resource(CNetObject& element) { return element.GetResource(); }
float StreamIn(CNetObject& element) { return element.GetStreamInDistance(); }
float StreamOut(CNetObject& element) { return element.GetStreamOutDistance(); }
// Each stream setter passes the other distance back unchanged, so e.g. setting streamInDistance to
// 50 leaves streamOutDistance at its current value.
void SetStreamIn(CNetObject& element, float value) { element.SetStreamDistances(value, element.GetStreamOutDistance()); }
void SetStreamOut(CNetObject& element, float value) { element.SetStreamDistances(element.GetStreamInDistance(), value); }

using Property = ElementProperty<CNetObject, &tElementScript::m_pElement>;

// The this check for Element methods and for the setters bound through AddProperty, against the
// Element class.
bool This(CNativeState* pState, void* pUser, CNetObject*& pElement) {
    return GetElementThis(pState, Script(pUser).m_pElement, pElement);
}

// The syncer property setter takes either a number, used as a slot index, or a Client or null.
bool SetSyncer(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    if (!This(pState, pUser, pElement))
        return false;
    const CArgument* pValue = pState->GetArgument(0);
    // A number goes straight to SetSyncerId with no look at NETOBJECT_FORCED_SYNCER, e.g. syncer =
    // 3 acts like syncerId = 3.
    if (pValue && pValue->IsNumber()) {
        int32_t index = -1;
        if (!pState->CheckNumber(0, index))
            return false;
        pElement->SetSyncerId(index);
        return true;
    }
    CNetMachine* pClient;
    if (!CheckClient(pState, Script(pUser), 0, true, pClient))
        return false;
    // A forced syncer is left in place by a Client or null assignment, and the call still
    // succeeds; the setSyncer method, which takes a forced flag, does not consult this flag.
    if (!pElement->HasFlag(NETOBJECT_FORCED_SYNCER))
        pElement->SetSyncer(pClient, false);
    return true;
}

bool SetParent(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    CNetObject* pParent;
    // The new parent may be null, as allowNull is true, and is handed to SetParent as checked.
    if (!This(pState, pUser, pElement) || !CheckElement(pState, Script(pUser), 0, true, pParent))
        return false;
    pElement->SetParent(pParent);
    return true;
}

bool GetChildren(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    if (!This(pState, pUser, pElement))
        return false;
    std::vector<CNetObject*> children;
    // Null entries in the child list are skipped before the array is built.
    for (CNetObject* pChild : pElement->GetChildren())
        if (pChild)
            children.push_back(pChild);
    ReturnElementList(pState, children);
    return true;
}

bool GetName(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    if (!This(pState, pUser, pElement))
        return false;
    // An unnamed element reads as null; the name's size is passed so it is returned whole.
    if (pElement->HasName())
        pState->ReturnString(pElement->GetName().data(), pElement->GetName().size());
    else
        pState->ReturnNull();
    return true;
}

bool SetName(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    if (!This(pState, pUser, pElement))
        return false;
    // Assigning null clears the name through SetName(nullptr); any other value must be a string.
    if (IsNullValue(pState->GetArgument(0))) {
        pElement->SetName(nullptr);
        return true;
    }
    const char* name = pState->CheckString(0);
    if (!name)
        return false;
    pElement->SetName(name);
    return true;
}

bool SetResource(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    if (!This(pState, pUser, pElement))
        return false;
    // Null clears the resource; any other value must be a CResource, else a type error names
    // argument 0.
    if (IsNullValue(pState->GetArgument(0))) {
        pElement->SetResource(nullptr);
        return true;
    }
    CBaseObject* pObject = pState->CheckReferenceable(0);
    auto* pResource = dynamic_cast<CResource*>(pObject);
    if (!pResource)
        return pState->TypeError("resource", 0);
    pElement->SetResource(pResource);
    return true;
}

bool GetPosition(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    CVector3D position;
    if (!This(pState, pUser, pElement))
        return false;
    // A failed read raises a script error instead of returning null.
    if (!pElement->GetPosition(position))
        return pState->Error("Unable to get position");
    pState->ReturnVector3D(position);
    return true;
}

bool SetPosition(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    CVector3D position;
    if (!This(pState, pUser, pElement) || !pState->CheckVector3D(0, position))
        return false;
    // A refused move is likewise a script error rather than a silent no-op.
    if (!pElement->SetPosition(position))
        return pState->Error("Unable to set position");
    return true;
}

bool GetRotation(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    CVector3D rotation;
    if (!This(pState, pUser, pElement))
        return false;
    if (!pElement->GetRotation(rotation))
        return pState->Error("Unable to get rotation");
    pState->ReturnVector3D(rotation);
    return true;
}

bool SetRotation(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    CVector3D rotation;
    if (!This(pState, pUser, pElement) || !pState->CheckVector3D(0, rotation))
        return false;
    if (!pElement->SetRotation(rotation))
        return pState->Error("Unable to set the rotation");
    return true;
}

// Element methods.
bool IsType(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    int32_t mask = 0;
    if (!This(pState, pUser, pElement) || !pState->CheckNumber(0, mask))
        return false;
    pState->ReturnBoolean(pElement->IsType(mask));
    return true;
}

bool GetData(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    size_t length = 0;
    const char* key = This(pState, pUser, pElement) ? pState->CheckString(0, &length) : nullptr;
    if (!key)
        return false;
    // As for clients, the script gets a clone owned by the state, and a missing key reads as
    // undefined.
    if (CArgument* pValue = pElement->GetData().Get(std::string(key, length)))
        pState->ReturnAndOwn(pValue->Clone());
    else
        pState->ReturnUndefined();
    return true;
}

// A value whose create record would not fit is refused here as well: it is never sent.
bool SetData(CNativeState* pState, int32_t argumentCount, void* pUser) {
    CNetObject* pElement;
    size_t length = 0;
    const char* key = This(pState, pUser, pElement) ? pState->CheckString(0, &length) : nullptr;
    // sync defaults to true and is read from the third argument only when passed; a failed this,
    // key or flag check returns false before anything is stored.
    bool sync = true;
    if (!key || (argumentCount > 2 && !pState->CheckBoolean(2, sync)))
        return false;
    if (!pElement->SetData(std::string(key, length), pState->GetArgument(1), sync))
        return pState->Error("data is not storable");
    return true;
}

bool RemoveData(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    size_t length = 0;
    const char* key = This(pState, pUser, pElement) ? pState->CheckString(0, &length) : nullptr;
    if (!key)
        return false;
    pElement->RemoveData(std::string(key, length));
    return true;
}

bool RemoveAllData(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    if (!This(pState, pUser, pElement))
        return false;
    pElement->ClearData();
    return true;
}

// The method form accepts a Client or null with an optional forced flag and passes both to
// SetSyncer without consulting NETOBJECT_FORCED_SYNCER, unlike the property setter; it takes no
// numeric index.
bool SetSyncerMethod(CNativeState* pState, int32_t argumentCount, void* pUser) {
    CNetObject* pElement;
    CNetMachine* pClient;
    bool forced = false;
    if (!This(pState, pUser, pElement) || !CheckClient(pState, Script(pUser), 0, true, pClient) ||
        (argumentCount > 1 && !pState->CheckBoolean(1, forced)))
        return false;
    pElement->SetSyncer(pClient, forced);
    return true;
}

bool IsCreatedFor(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    CNetMachine* pClient;
    // The client must be a Client object, not null, and sit in a state slot before its index is
    // used.
    if (!This(pState, pUser, pElement) || !CheckClient(pState, Script(pUser), 0, false, pClient) ||
        !CheckClientSlot(pState, pClient))
        return false;
    pState->ReturnBoolean(pElement->IsCreatedFor(pClient->GetIndex()));
    return true;
}

bool SetExistsFor(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    CNetMachine* pClient;
    bool exists = false;
    if (!This(pState, pUser, pElement) || !CheckClient(pState, Script(pUser), 0, false, pClient) ||
        !CheckClientSlot(pState, pClient) || !pState->CheckBoolean(1, exists))
        return false;
    // SetExistsFor takes the client itself while IsCreatedFor and ExistsFor take its index; the
    // flag is the second argument and is required.
    pElement->SetExistsFor(pClient, exists);
    return true;
}

bool ExistsFor(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    CNetMachine* pClient;
    if (!This(pState, pUser, pElement) || !CheckClient(pState, Script(pUser), 0, false, pClient) ||
        !CheckClientSlot(pState, pClient))
        return false;
    pState->ReturnBoolean(pElement->ExistsFor(pClient->GetIndex()));
    return true;
}

// Walks every state slot through the manager's GetClient and marks the element as existing for
// each slot that has a client; empty slots are skipped.
bool ClearExistsFor(CNativeState* pState, int32_t, void* pUser) {
    CNetObject* pElement;
    if (!This(pState, pUser, pElement))
        return false;
    // Slots without a client already read as existing: a leaving client's state byte is reset.
    for (size_t slot = 0; slot < CLIENT_STATE_SLOTS; ++slot)
        if (CNetMachine* pClient = Script(pUser).m_pManager->GetClient(static_cast<int32_t>(slot)))
            pElement->SetExistsFor(pClient, true);
    return true;
}
}  // namespace

// m_pElement is assigned first, so the class is in place for every binding made below; getRotation
// and setRotation are registered as functions as well as through the rotation property, and
// registerNetObject and addToWorld both call RegisterElement.
void DefineElementClass(tElementScript& script, ReflectedNamespace* pGlobal) {
    ReflectedClass* pClass = script.m_pElement = pGlobal->NewClass("Element");
    Property::Add<Id>(pClass, &script, "id", ARGUMENT_INTEGER);
    Property::Add<Type>(pClass, &script, "type", ARGUMENT_INTEGER);
    Property::Add<IsLocal>(pClass, &script, "isLocal", ARGUMENT_BOOLEAN);
    Property::Add<IsSyncer>(pClass, &script, "isSyncer", ARGUMENT_BOOLEAN);
    Property::Add<IsOwner>(pClass, &script, "isOwner", ARGUMENT_BOOLEAN);
    Property::Add<Syncer, SetSyncer>(pClass, &script, "syncer", ARGUMENT_OBJECT);
    Property::Add<SyncerId, SetSyncerId>(pClass, &script, "syncerId", ARGUMENT_INTEGER);
    Property::Add<Dimension, ::SetDimension>(pClass, &script, "dimension", ARGUMENT_INTEGER);
    Property::Add<Parent, SetParent>(pClass, &script, "parent", ARGUMENT_OBJECT);
    pClass->AddProperty(&script, "children", ARGUMENT_ARRAY, GetChildren);
    pClass->AddProperty(&script, "name", ARGUMENT_STRING, GetName, SetName);
    Property::Add<Resource, SetResource>(pClass, &script, "resource", ARGUMENT_OBJECT);
    Property::Add<StreamIn, SetStreamIn>(pClass, &script, "streamInDistance", ARGUMENT_FLOAT);
    Property::Add<StreamOut, SetStreamOut>(pClass, &script, "streamOutDistance", ARGUMENT_FLOAT);
    pClass->AddProperty(&script, "position", ARGUMENT_VECTOR3D, GetPosition, SetPosition);
    pClass->AddProperty(&script, "rotation", ARGUMENT_VECTOR3D, GetRotation, SetRotation);
    pClass->RegisterFunction("isType", "ti", IsType, &script);
    pClass->RegisterFunction("getData", "ts", GetData, &script);
    pClass->RegisterFunction("setData", "ts.|b", SetData, &script);
    pClass->RegisterFunction("removeData", "ts", RemoveData, &script);
    pClass->RegisterFunction("removeAllData", "t", RemoveAllData, &script);
    pClass->RegisterFunction("setSyncer", "tx|b", SetSyncerMethod, &script);
    pClass->RegisterFunction("isCreatedFor", "tx", IsCreatedFor, &script);
    pClass->RegisterFunction("setExistsFor", "txb", SetExistsFor, &script);
    pClass->RegisterFunction("existsFor", "tx", ExistsFor, &script);
    pClass->RegisterFunction("clearExistsFor", "t", ClearExistsFor, &script);
    pClass->RegisterFunction("getRotation", "t", GetRotation, &script, true);
    pClass->RegisterFunction("setRotation", "tv", SetRotation, &script, true);

    pGlobal->RegisterFunction("destroyElement", "x", DestroyElement, &script);
    pGlobal->RegisterFunction("getElementsByType", "i", GetElementsByType, &script);
    pGlobal->RegisterFunction("getElementFromId", "i", GetElementFromId, &script);
    pGlobal->RegisterFunction("getElementFromName", "s", GetElementFromName, &script);
    pGlobal->RegisterFunction("registerNetObject", "x", RegisterElement, &script);
    pGlobal->RegisterFunction("addToWorld", "x", RegisterElement, &script, true);
}
