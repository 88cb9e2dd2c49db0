// The creators of the game namespace, spawnPlayer, and the global element lookups and counts.
#include <cstdint>
#include "Engine/NativeState.h"
#include "Engine/Reflection.h"
#include "Multiplayer/NetMachine.h"
#include "Server/BaseServer.h"
#include "Server/Elements/ElementManager.h"
#include "Server/Elements/Object.h"
#include "Server/Elements/PlacedElements.h"
#include "Server/Elements/Player.h"
#include "Server/Elements/Train.h"
#include "Server/ScriptAPI/ElementScriptAPI.h"

using namespace Ferrox3D;

namespace {
// The user pointer of every native in this file is the tElementScript.
tElementScript& Script(void* pUser) { return *static_cast<tElementScript*>(pUser); }
// Assumes m_pManager is set before any native runs.
CElementManager& Manager(void* pUser) { return *Script(pUser).m_pManager; }

// createVehicle with this model makes a train element instead of a plain vehicle.
constexpr int32_t TRAIN_MODEL = 124;
// Stored in m_PedType of every ped from createPed; createPlayer passes 0 instead.
constexpr int32_t CREATED_PED_TYPE = 21;
constexpr uint8_t DEFAULT_BLIP_SIZE = 2;
// The radius of a sphere when createSphere gets no second argument.
constexpr float DEFAULT_SPHERE_RADIUS = 3.0f;

// The element as the call's result; the script's reference keeps it alive (the factory's goes).
void ReturnNew(CNativeState* pState, CNetObject* pElement) {
    pState->ReturnObject(pElement);
    pElement->Release();
}

// Model and optional position, the arguments of most creators.
bool ReadModelAndPosition(CNativeState* pState, int32_t argumentCount, int32_t& model, CVector3D& position) {
    return pState->CheckNumber(0, model) && (argumentCount < 2 || pState->CheckVector3D(1, position));
}

bool CreateVehicle(CNativeState* pState, int32_t argumentCount, void* pUser) {
    int32_t model = 0;
    CVector3D position;
    if (!ReadModelAndPosition(pState, argumentCount, model, position))
        return false;
    // The model decides the element type: TRAIN_MODEL gives ELEMENT_TRAIN, any other value gives
    // ELEMENT_VEHICLE.
    auto* pVehicle = static_cast<CServerVehicle*>(Manager(pUser).Create(model == TRAIN_MODEL ? ELEMENT_TRAIN : ELEMENT_VEHICLE));
    if (!pVehicle)
        return pState->Error("Failed to create vehicle");
    // The model is set before registration, and the resource and position after it.
    pVehicle->SetModelIndex(model);
    Manager(pUser).RegisterElement(pVehicle);
    pVehicle->SetResource(pState->GetResource());
    pVehicle->SetPosition(position);
    ReturnNew(pState, pVehicle);
    return true;
}

// Serves createPed and createPlayer; Mask picks the element type and PedType the value put in
// m_PedType.
template <int32_t Mask, int32_t PedType>
bool CreatePed(CNativeState* pState, int32_t argumentCount, void* pUser) {
    // The failure message is chosen at compile time from Mask.
    constexpr const char* failure = Mask == ELEMENT_PLAYER ? "Failed to create player" : "Failed to create ped";
    int32_t model = 0;
    CVector3D position;
    if (!ReadModelAndPosition(pState, argumentCount, model, position))
        return false;
    auto* pPed = static_cast<CServerPed*>(Manager(pUser).Create(Mask));
    if (!pPed)
        return pState->Error("%s", failure);
    pPed->m_PedType = PedType;
    pPed->SetModelIndex(model);
    pPed->SetPosition(position);
    pPed->SetResource(pState->GetResource());
    // Position and resource are set before registration, and OnSpawned runs after it.
    Manager(pUser).RegisterElement(pPed);
    pPed->OnSpawned();
    ReturnNew(pState, pPed);
    return true;
}

// Serves createObject and createBuilding, which differ only in the type mask and the failure
// message.
template <int32_t Mask>
bool CreateEntity(CNativeState* pState, int32_t argumentCount, void* pUser) {
    constexpr const char* failure = Mask == ELEMENT_BUILDING ? "Failed to create building" : "Failed to create object";
    int32_t model = 0;
    CVector3D position;
    if (!ReadModelAndPosition(pState, argumentCount, model, position))
        return false;
    auto* pEntity = static_cast<CServerEntity*>(Manager(pUser).Create(Mask));
    if (!pEntity)
        return pState->Error("%s", failure);
    pEntity->SetModelIndex(model);
    pEntity->SetPosition(position);
    pEntity->SetResource(pState->GetResource());
    Manager(pUser).RegisterElement(pEntity);
    ReturnNew(pState, pEntity);
    return true;
}

// Size and colour of a blip: size is one byte on the wire.
bool ReadBlipLook(CNativeState* pState, int32_t argumentCount, size_t first, uint8_t& size, uint32_t& colour) {
    // Missing arguments keep the defaults: size DEFAULT_BLIP_SIZE and colour 0. Size must fit in 0
    // to 255, and colour may be any signed or unsigned 32-bit value; e.g. size 300 fails with
    // "Blip size 300 is out of range (0 to 255)".
    int64_t sizeValue = DEFAULT_BLIP_SIZE, colourValue = 0;
    if ((argumentCount > static_cast<int32_t>(first) && !pState->CheckNumber(first, sizeValue)) ||
        (argumentCount > static_cast<int32_t>(first + 1) && !pState->CheckNumber(first + 1, colourValue)))
        return false;
    if (sizeValue < 0 || sizeValue > UINT8_MAX)
        return pState->Error("Blip size %lld is out of range (0 to 255)", static_cast<long long>(sizeValue));
    if (colourValue < INT32_MIN || colourValue > static_cast<int64_t>(UINT32_MAX))
        return pState->Error("Blip colour %lld is out of range", static_cast<long long>(colourValue));
    size = static_cast<uint8_t>(sizeValue);
    colour = static_cast<uint32_t>(colourValue);
    return true;
}

// m_IconOrColour holds either the icon or the colour: a non-zero icon sets BLIP_OPTION_ICON and
// stores the icon, dropping the colour; e.g. icon 5 with any colour stores 5. Icon 0 clears the
// option and stores the colour.
void SetBlipLook(CServerBlip& blip, int32_t icon, uint8_t size, uint32_t colour) {
    blip.m_Size = size;
    if (icon != 0) {
        blip.m_Options |= BLIP_OPTION_ICON;
        blip.m_IconOrColour = static_cast<uint32_t>(icon);
    } else {
        blip.m_Options &= static_cast<uint8_t>(~BLIP_OPTION_ICON);
        blip.m_IconOrColour = colour;
    }
}

bool CreateBlip(CNativeState* pState, int32_t argumentCount, void* pUser) {
    int32_t icon = 0;
    CVector3D position;
    uint8_t size = DEFAULT_BLIP_SIZE;
    uint32_t colour = 0;
    // Icon and position are required; size and colour come from arguments 2 and 3 when they are
    // given.
    if (!pState->CheckNumber(0, icon) || !pState->CheckVector3D(1, position) ||
        !ReadBlipLook(pState, argumentCount, 2, size, colour))
        return false;
    auto* pBlip = static_cast<CServerBlip*>(Manager(pUser).Create(ELEMENT_BLIP));
    if (!pBlip)
        return pState->Error("Failed to create blip");
    SetBlipLook(*pBlip, icon, size, colour);
    pBlip->SetPosition(position);
    Manager(pUser).RegisterElement(pBlip);
    pBlip->SetResource(pState->GetResource());
    ReturnNew(pState, pBlip);
    return true;
}

// A blip that cannot be registered is detached again before it goes: the parent keeps no child
// that is in no slot of the world.
bool CreateBlipAttachedTo(CNativeState* pState, int32_t argumentCount, void* pUser) {
    CNetObject* pParent;
    int32_t icon = 0;
    uint8_t size = DEFAULT_BLIP_SIZE;
    uint32_t colour = 0;
    // Without arguments 4 and 5, BLIP_OPTION_A ends up set and BLIP_OPTION_B clear.
    bool optionA = true, optionB = false;
    if (!CheckElementArgument(pState, Script(pUser).m_pElement, 0, false, pParent) || !pState->CheckNumber(1, icon) ||
        !ReadBlipLook(pState, argumentCount, 2, size, colour) ||
        (argumentCount > 4 && !pState->CheckBoolean(4, optionA)) ||
        (argumentCount > 5 && !pState->CheckBoolean(5, optionB)))
        return false;
    auto* pBlip = static_cast<CServerBlip*>(Manager(pUser).Create(ELEMENT_BLIP));
    if (!pBlip)
        return pState->Error("Failed to create blip");
    // The Strong takes over the reference from Create, so every return path releases it; that is
    // why ReturnNew is not used here.
    Strong<CNetObject> blip = Strong<CNetObject>::Adopt(pBlip);
    pBlip->SetParent(pParent);
    SetBlipLook(*pBlip, icon, size, colour);
    // Both option bits are cleared first and then set from the arguments, so the bits for the icon
    // and any others are kept.
    pBlip->m_Options = static_cast<uint8_t>((pBlip->m_Options & ~(BLIP_OPTION_A | BLIP_OPTION_B)) |
                                            (optionA ? BLIP_OPTION_A : 0) | (optionB ? BLIP_OPTION_B : 0));
    pBlip->SetResource(pState->GetResource());
    if (!Manager(pUser).RegisterElement(pBlip)) {
        pBlip->SetParent(nullptr);
        pBlip->SetResource(nullptr);
        return pState->Error("Failed to create blip");
    }
    pState->ReturnObject(pBlip);
    return true;
}

// The pickup type defaults to 2. Type 0 gets its own error, and anything else outside 1 to 255 is
// refused before any element is made.
bool CreatePickup(CNativeState* pState, int32_t argumentCount, void* pUser) {
    int32_t model = 0;
    CVector3D position;
    int64_t type = 2;
    if (!ReadModelAndPosition(pState, argumentCount, model, position) ||
        (argumentCount > 2 && !pState->CheckNumber(2, type)))
        return false;
    if (type == 0)
        return pState->Error("Pickup type 0 is invalid");
    if (type < 0 || type > UINT8_MAX)
        return pState->Error("Pickup type %lld is out of range (1 to 255)", static_cast<long long>(type));
    auto* pPickup = static_cast<CServerPickup*>(Manager(pUser).Create(ELEMENT_PICKUP));
    if (!pPickup)
        return pState->Error("Failed to create pickup");
    pPickup->m_Model = model;
    pPickup->m_PickupType = static_cast<uint8_t>(type);
    pPickup->SetPosition(position);
    pPickup->SetResource(pState->GetResource());
    Manager(pUser).RegisterElement(pPickup);
    ReturnNew(pState, pPickup);
    return true;
}

bool CreateSphere(CNativeState* pState, int32_t argumentCount, void* pUser) {
    CVector3D position;
    float radius = DEFAULT_SPHERE_RADIUS;
    // The radius is read only when a second argument is given; otherwise the default is kept.
    if (!pState->CheckVector3D(0, position) || (argumentCount > 1 && !pState->CheckNumber(1, radius)))
        return false;
    auto* pMarker = static_cast<CServerMarker*>(Manager(pUser).Create(ELEMENT_MARKER));
    if (!pMarker)
        return pState->Error("Failed to create marker");
    pMarker->m_fRadius = radius;
    pMarker->SetPosition(position);
    pMarker->SetResource(pState->GetResource());
    Manager(pUser).RegisterElement(pMarker);
    ReturnNew(pState, pMarker);
    return true;
}

// Argument 0 must be a non-null object of the server's client class. Heading, skin, interior and
// dimension are optional and read in that order; the interior is cut to one byte.
bool SpawnPlayerFunction(CNativeState* pState, int32_t argumentCount, void* pUser) {
    CNetMachine* pClient;
    tSpawnRequest request;
    int32_t interior = 0;
    if (!pState->CheckClass(Script(pUser).m_pServer->m_pClientClass, 0, false, pClient) ||
        !pState->CheckVector3D(1, request.m_Position) ||
        (argumentCount > 2 && !pState->CheckNumber(2, request.m_Heading)) ||
        (argumentCount > 3 && !pState->CheckNumber(3, request.m_Skin)) ||
        (argumentCount > 4 && !pState->CheckNumber(4, interior)) ||
        (argumentCount > 5 && !pState->CheckNumber(5, request.m_Dimension)))
        return false;
    // A console client or one with a negative index is refused before any spawn request goes out.
    if (pClient->IsConsole() || pClient->GetIndex() < 0)
        return pState->Error("Only a connected player can be spawned");
    request.m_Interior = static_cast<uint8_t>(interior);
    SpawnPlayer(Manager(pUser), pClient, request);
    return true;
}

// Lookups and counts share one table: the name's stem and the type mask it selects.
struct tElementKind {
    const char* m_pList;
    const char* m_pCount;
    int32_t m_Mask;
};

// The row index becomes the template argument of ListElements and CountElements, so one row adds a
// list function and a count function.
constexpr tElementKind ELEMENT_KINDS[] = {
    {"getElements", "getElementCount", ELEMENT_ELEMENT},
    {"getBlips", "getBlipCount", ELEMENT_BLIP},
    {"getBuildings", "getBuildingCount", ELEMENT_BUILDING},
    {"getMarkers", "getMarkerCount", ELEMENT_MARKER},
    {"getObjects", "getObjectCount", ELEMENT_OBJECT},
    {"getPeds", "getPedCount", ELEMENT_PED},
    {"getPhysicals", "getPhysicalCount", ELEMENT_PHYSICAL},
    {"getPickups", "getPickupCount", ELEMENT_PICKUP},
    {"getPlayers", "getPlayerCount", ELEMENT_PLAYER},
    {"getTrains", "getTrainCount", ELEMENT_TRAIN},
    {"getVehicles", "getVehicleCount", ELEMENT_VEHICLE},
};

template <size_t Row>
bool ListElements(CNativeState* pState, int32_t, void* pUser) {
    auto* pList = new CArgumentArray;
    // The manager's FindByType result for the row's mask decides the content and order of the
    // array.
    for (CNetObject* pElement : Manager(pUser).FindByType(ELEMENT_KINDS[Row].m_Mask))
        pList->AddObject(pElement);
    pState->ReturnAndOwn(pList);
    return true;
}

template <size_t Row>
bool CountElements(CNativeState* pState, int32_t, void* pUser) {
    // The same lookup as the list, so the count always equals the length of the matching list at
    // that moment.
    pState->ReturnNumber(static_cast<int64_t>(Manager(pUser).FindByType(ELEMENT_KINDS[Row].m_Mask).size()));
    return true;
}

// All list functions are registered first, then all count functions, each with the script as its
// user pointer.
template <size_t... Rows>
void RegisterLookups(tElementScript& script, ReflectedNamespace* pGlobal, std::index_sequence<Rows...>) {
    (pGlobal->RegisterFunction(ELEMENT_KINDS[Rows].m_pList, "", ListElements<Rows>, &script), ...);
    (pGlobal->RegisterFunction(ELEMENT_KINDS[Rows].m_pCount, "", CountElements<Rows>, &script), ...);
}
}  // namespace

// The creators go into the game namespace; spawnPlayer and the lookups go into the global
// namespace.
void RegisterGameCreators(tElementScript& script, ReflectedNamespace* pGlobal, ReflectedNamespace* pGame) {
    pGame->RegisterFunction("createVehicle", "i|v", CreateVehicle, &script);
    pGame->RegisterFunction("createPed", "i|v", CreatePed<ELEMENT_PED, CREATED_PED_TYPE>, &script);
    pGame->RegisterFunction("createPlayer", "i|v", CreatePed<ELEMENT_PLAYER, 0>, &script);
    pGame->RegisterFunction("createObject", "i|v", CreateEntity<ELEMENT_OBJECT>, &script);
    pGame->RegisterFunction("createBuilding", "i|v", CreateEntity<ELEMENT_BUILDING>, &script);
    pGame->RegisterFunction("createBlip", "iv|ii", CreateBlip, &script);
    pGame->RegisterFunction("createBlipAttachedTo", "xi|iibb", CreateBlipAttachedTo, &script);
    pGame->RegisterFunction("createPickup", "i|vi", CreatePickup, &script);
    pGame->RegisterFunction("createSphere", "v|f", CreateSphere, &script);
    pGlobal->RegisterFunction("spawnPlayer", "xv|fiii", SpawnPlayerFunction, &script);
    RegisterLookups(script, pGlobal, std::make_index_sequence<std::size(ELEMENT_KINDS)>());
}
