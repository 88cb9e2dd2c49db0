// Client-created vehicles and peds: checking the request, the proximity rule, registration and the
// hand-over to the requester.
#include "Server/Game/LocalElements.h"
#include <algorithm>
#include "Engine/BinaryIO.h"
#include "Engine/Limits.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetObjectTypes.h"
#include "Server/Elements/ElementManager.h"
#include "Server/Elements/Ped.h"

using namespace Ferrox3D;

namespace {

// Drops the elements that are gone; what is left counts against the requester's limit.
size_t CountOwned(tLocalElements& owned) {
    owned.erase(std::remove_if(owned.begin(), owned.end(),
                               [](const Weak<CNetObject>& element) {
                                   return !element || !element->HasFlag(NETOBJECT_REGISTERED);
                               }),
                owned.end());
    return owned.size();
}

// The common part of the create record holds what only the server's scripts may decide: a
// client's element has no parent, no name and no data. The syncer index and the dimension in it
// are replaced (the requester syncs, in its player's dimension).
bool CarriesOnlyOwnFields(const std::vector<uint8_t>& records) {
    CMemoryStream stream(records.data(), records.size());
    CBinaryReader reader(&stream);
    int32_t syncer, parent, dimension;
    uint32_t nameLength;
    uint16_t dataCount;
    return reader.ReadInt32(syncer) && reader.ReadInt32(parent) && reader.ReadInt32(dimension) &&
           reader.ReadVarint(nameLength) && reader.ReadUInt16(dataCount) && parent == INVALID_NETWORK_ID &&
           nameLength == 0 && dataCount == 0;
}

bool IsOwnVehicle(CElementManager& manager, int32_t vehicleId, const CNetMachine& requester) {
    if (vehicleId == INVALID_NETWORK_ID)
        return true;
    CNetObject* pVehicle = manager.FindById(vehicleId);
    return pVehicle && pVehicle->IsType(ELEMENT_VEHICLE) && pVehicle->IsCreatedFor(requester.GetIndex());
}

// Every field read, every check of the readers passed, nothing left over. A ped may only sit in a
// vehicle the requester's game has; its record is judged before it takes a seat.
bool ReadRecords(CElementManager& manager, CServerEntity& element, const CNetMachine& requester,
                 const std::vector<uint8_t>& records) {
    CMemoryStream stream(records.data(), records.size());
    if (!element.ReadCreatePacket(&stream))
        return false;
    auto* pPed = dynamic_cast<CServerPed*>(&element);
    if (!pPed)
        return element.ReadSyncPacket(&stream) && stream.Remaining() == 0;
    tPedSyncRecord record;
    if (!pPed->ParseSyncRecord(&stream, record) || stream.Remaining() != 0 ||
        !IsOwnVehicle(manager, record.m_VehicleId, requester))
        return false;
    pPed->ApplySyncRecord(record);
    return true;
}

// A vehicle the client spawned in (create byte 1 or 3) must not appear inside another entity.
bool HasRoom(CElementManager& manager, CNetObject& element, int32_t type) {
    auto* pEntity = dynamic_cast<CServerEntity*>(&element);
    if (type != ELEMENT_VEHICLE || !pEntity || (pEntity->m_OpaqueCreateByte != 1 && pEntity->m_OpaqueCreateByte != 3))
        return true;
    CVector3D position;
    return !pEntity->GetPosition(position) ||
           manager.FindEntitiesNear(position, LOCAL_VEHICLE_CLEARANCE, ELEMENT_ENTITY).empty();
}

int32_t RequesterDimension(CElementManager& manager, CNetMachine& requester) {
    CNetObject* pPlayer = manager.GetPlayerOf(&requester);
    return pPlayer ? pPlayer->GetEffectiveDimension() : 0;
}

// The element as the request describes it, unregistered; null when the request is refused.
Strong<CNetObject> BuildElement(CElementManager& manager, CNetMachine& requester, int32_t type,
                                const tLocalElementRequest& request) {
    if (request.m_bOversized || !CarriesOnlyOwnFields(request.m_Records))
        return nullptr;
    Strong<CNetObject> pElement = Strong<CNetObject>::Adopt(manager.Create(type));
    auto* pEntity = dynamic_cast<CServerEntity*>(pElement.Get());
    if (!pEntity || !ReadRecords(manager, *pEntity, requester, request.m_Records) || !HasRoom(manager, *pEntity, type))
        return nullptr;
    pEntity->SetSyncer(nullptr, false);
    pEntity->SetName(nullptr);
    pEntity->SetDimension(RequesterDimension(manager, requester));
    pEntity->m_ClientReference = request.m_Reference;
    pEntity->SetFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER, true);
    pEntity->SetFlag(NETOBJECT_TRANSIENT, true);
    return pElement;
}

}  // namespace

void CreateLocalElement(CElementManager& manager, CNetMachine& requester, int32_t type,
                        const tLocalElementRequest& request, tLocalElements& owned,
                        const std::function<void(int32_t id)>& answer) {
    if (!requester.IsJoined() || CountOwned(owned) >= MAX_LOCAL_ELEMENTS_PER_CLIENT)
        return answer(INVALID_NETWORK_ID);
    Strong<CNetObject> pElement = BuildElement(manager, requester, type, request);
    if (!pElement || !manager.RegisterElement(pElement))
        return answer(INVALID_NETWORK_ID);
    if (pElement->IsLocal()) {  // registered before the network was up: nobody could hold it
        manager.DestroyObject(pElement, false, true);
        return answer(INVALID_NETWORK_ID);
    }
    answer(pElement->GetId());
    // The requester has the element already: streaming must not send it back, and its reports
    // are the element's state from now on.
    if (!pElement->HasFlag(NETOBJECT_REGISTERED))
        return;
    owned.push_back(pElement.Get());
    pElement->SetCreatedFor(&requester, true);
    pElement->SetSyncer(&requester, false);
}
