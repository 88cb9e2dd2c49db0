// The element factory by type mask and the index of peds by vehicle.
#include "Server/Elements/ElementManager.h"
#include <algorithm>
#include "Engine/Log.h"
#include "Server/Elements/PlacedElements.h"
#include "Server/Elements/Object.h"
#include "Server/Elements/Player.h"
#include "Server/Elements/Train.h"

using namespace Ferrox3D;

namespace {
// Streamed by distance, existing by default and networked, but with no syncer and no sync sent.
constexpr uint32_t NO_SYNC_FLAGS = NETOBJECT_DISTANCE_STREAMING | NETOBJECT_DEFAULT_EXISTANCE | NETOBJECT_NETWORKED;
// The default flags plus distance streaming, shared by peds, players and vehicles.
constexpr uint32_t ENTITY_FLAGS = NETOBJECT_DEFAULT_FLAGS | NETOBJECT_DISTANCE_STREAMING;

// One row per element type: its mask, how it is made, its flags, and whether it streams at pickup range.
struct tElementType {
    int32_t m_Mask;
    CNetObject* (*m_Make)(CElementManager*);
    uint32_t m_Flags;
    bool m_bPickupDistances;
};

template <class T>
CNetObject* Make(CElementManager* pManager) {
    return new T(pManager);
}

// Only these masks can be made; any other type, including a mask with several bits, makes Create
// give null. Pickups alone stream at the pickup distances.
const tElementType ELEMENT_TYPES[] = {
    {ELEMENT_PED, &Make<CServerPed>, ENTITY_FLAGS, false},
    {ELEMENT_PLAYER, &Make<CServerPlayer>, ENTITY_FLAGS | NETOBJECT_ALWAYS_EXIST_FOR_SYNCER, false},
    {ELEMENT_VEHICLE, &Make<CServerVehicle>, ENTITY_FLAGS, false},
    {ELEMENT_BLIP, &Make<CServerBlip>,
     NETOBJECT_SEND_SYNC | NETOBJECT_ONLY_SYNC_IF_DETACHED | NO_SYNC_FLAGS, false},
    {ELEMENT_OBJECT, &Make<CServerObject>, NO_SYNC_FLAGS, false},
    {ELEMENT_BUILDING, &Make<CServerBuilding>, NO_SYNC_FLAGS, false},
    {ELEMENT_TRAIN, &Make<CServerTrain>, NETOBJECT_DEFAULT_FLAGS | NETOBJECT_ALWAYS_EXIST_FOR_SYNCER, false},
    {ELEMENT_PICKUP, &Make<CServerPickup>, NO_SYNC_FLAGS, true},
    {ELEMENT_MARKER, &Make<CServerMarker>, NO_SYNC_FLAGS, false},
};

// Every flag the factory decides; the rest keep the network object's own values.
constexpr uint32_t FACTORY_FLAGS = NETOBJECT_FIND_SYNCER | NETOBJECT_SEND_SYNC | NETOBJECT_DISTANCE_STREAMING |
                                   NETOBJECT_ALWAYS_EXIST_FOR_SYNCER | NETOBJECT_DEFAULT_EXISTANCE |
                                   NETOBJECT_ONLY_SYNC_IF_DETACHED | NETOBJECT_NETWORKED;
}  // namespace

CElementManager::CElementManager() = default;

// Elements reach back into this manager while they are removed: they go before it does.
CElementManager::~CElementManager() { DestroyAll(); }

// Rows match on the exact mask; the settings are read once per element made.
CNetObject* CElementManager::Create(int32_t type) {
    for (const tElementType& row : ELEMENT_TYPES) {
        if (row.m_Mask != type)
            continue;
        const tElementSettings settings = GetSettings();
        CNetObject* pElement = row.m_Make(this);
        auto found = m_Classes.find(type);
        // The reflected class is set only when one is registered for this type.
        if (found != m_Classes.end())
            pElement->SetReflectedClass(found->second);
        // The bit walks the powers of two up to the highest factory flag (the nonzero test stops
        // it should the shift run off the top); each factory flag is set or cleared from the row,
        // e.g. an object gets FIND_SYNCER and SEND_SYNC cleared and the three NO_SYNC_FLAGS set.
        for (uint32_t bit = 1; bit != 0 && bit <= FACTORY_FLAGS; bit <<= 1)
            if (FACTORY_FLAGS & bit)
                pElement->SetFlag(bit, (row.m_Flags & bit) != 0);
        if (row.m_bPickupDistances)
            pElement->SetStreamDistances(settings.m_PickupStreamInDistance, settings.m_PickupStreamOutDistance);
        else
            pElement->SetStreamDistances(settings.m_StreamInDistance, settings.m_StreamOutDistance);
        // The element is made but not registered; that is RegisterElement's step.
        return pElement;
    }
    return nullptr;
}

// Only the first failure in this manager's life is logged, and never for a null element or one
// being deleted; the warning tells a full slot table from a lack of free network ids.
bool CElementManager::RegisterElement(CNetObject* pElement) {
    if (RegisterNetObject(pElement))
        return true;
    if (!m_bFullLogged && pElement && !pElement->HasFlag(NETOBJECT_DELETING)) {
        m_bFullLogged = true;
        if (GetObjectCount() >= NET_OBJECT_SLOTS)
            LogWarn("Element not registered: all %zu element slots are taken", NET_OBJECT_SLOTS);
        else
            LogWarn("Element not registered: no network id is free");
    }
    return false;
}

// The caller passes the ped's previous vehicle id; a list left empty is dropped, so the map holds
// only vehicles with peds, and the new entry is appended with no duplicate check.
void CElementManager::IndexPedVehicle(CServerPed* pPed, int32_t oldVehicleId, int32_t newVehicleId) {
    if (oldVehicleId != INVALID_NETWORK_ID) {
        auto found = m_PedsByVehicle.find(oldVehicleId);
        if (found != m_PedsByVehicle.end()) {
            std::vector<CServerPed*>& peds = found->second;
            peds.erase(std::remove(peds.begin(), peds.end(), pPed), peds.end());
            if (peds.empty())
                m_PedsByVehicle.erase(found);
        }
    }
    if (newVehicleId != INVALID_NETWORK_ID)
        m_PedsByVehicle[newVehicleId].push_back(pPed);
}

// Returns a copy, empty for a vehicle with no peds indexed.
std::vector<CServerPed*> CElementManager::GetPedsNaming(int32_t vehicleId) const {
    auto found = m_PedsByVehicle.find(vehicleId);
    return found == m_PedsByVehicle.end() ? std::vector<CServerPed*>() : found->second;
}
