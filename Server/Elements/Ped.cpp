// Peds: records, the vehicle they name, weapons and spawning.
#include "Server/Elements/Ped.h"
#include <cmath>
#include "Engine/ArgumentArray.h"
#include "Engine/Limits.h"
#include "Engine/ProductInfo.h"
#include "Multiplayer/NetMachine.h"
#include "Network/Packet.h"
#include "Scripting/EventHandlers.h"
#include "Server/Elements/ElementManager.h"
#include "Network/Packet.h"
#include "Server/Elements/RecordIO.h"
#include "Server/Elements/Transform.h"
#include "Server/Elements/Vehicle.h"

using namespace Ferrox3D;

CServerPed::CServerPed(CElementManager* pManager) : CServerPhysical(pManager) { m_Type = ELEMENT_PED; }

bool CServerPed::WriteCreatePacket(Stream* pStream) {
    // The ped's create record is the entity record followed by the int32 ped type, the order
    // ReadCreatePacket expects.
    return CServerEntity::WriteCreatePacket(pStream) && CBinaryWriter(pStream).WriteInt32(m_PedType);
}

bool CServerPed::ReadCreatePacket(Stream* pStream) {
    int32_t pedType;
    if (!CServerEntity::ReadCreatePacket(pStream) || !CBinaryReader(pStream).ReadInt32(pedType))
        return false;
    // The ped type is stored only once both the entity part and the int32 have been read.
    m_PedType = pedType;
    return true;
}

namespace {
// A block of 1..max bytes after its uint16 length; another length means no block, and no bytes follow.
bool ReadBlock(CBinaryReader& reader, size_t max, std::vector<uint8_t>& block) {
    uint16_t length;
    if (!reader.ReadUInt16(length))
        return false;
    // Cleared before the length check, so an out-of-range length cannot leave bytes from an
    // earlier record.
    block.clear();
    // For example, with max 64: length 0 or 65 returns true with an empty block and reads nothing
    // more; length 10 reads 10 bytes.
    if (length < 1 || length > max)
        return true;
    block.resize(length);
    return reader.ReadBytes(block.data(), length);
}
}  // namespace

bool CServerPed::ParseSyncRecord(Stream* pStream, tPedSyncRecord& r) const {
    CBinaryReader reader(pStream);
    // Every field goes into the record, not the ped, in the order WriteSyncPacket writes them, so
    // a refused record changes nothing on the ped.
    if (!reader.ReadInt32(r.m_OpaqueState) || !ReadVector(reader, r.m_Position) ||
        !ReadVector(reader, r.m_OpaqueVector) || !ReadVector(reader, r.m_Velocity) ||
        !reader.ReadFloat(r.m_CurrentHeading) || !reader.ReadFloat(r.m_Heading) || !reader.ReadFloat(r.m_Health) ||
        !reader.ReadUInt8(r.m_EnteringState) || !reader.ReadInt32(r.m_VehicleId) || !reader.ReadUInt8(r.m_Seat) ||
        !reader.ReadUInt16(r.m_Weapon))
        return false;
    // Only the float fields are checked for finiteness; integer fields such as the vehicle id and
    // seat are taken as read.
    if (!IsFinite(r.m_Position) || !IsFinite(r.m_OpaqueVector) || !IsFinite(r.m_Velocity) ||
        !IsFinite(r.m_CurrentHeading) || !IsFinite(r.m_Heading) || !IsFinite(r.m_Health))
        return false;
    // For game D the tail is only the native block; ammunition, weapon state, armour and the
    // opaque byte are absent from its records.
    if (m_GameId == GAME_URBO_D)
        return ReadBlock(reader, NATIVE_SYNC_BLOCK_MAX, r.m_NativeBlock);
    uint8_t hasBlock;
    if (!reader.ReadUInt16(r.m_Ammunition) || !reader.ReadUInt16(r.m_ClipAmmunition) ||
        !reader.ReadUInt8(r.m_WeaponState) || !reader.ReadFloat(r.m_Armour) || !IsFinite(r.m_Armour) ||
        !reader.ReadUInt8(r.m_OpaqueByte) || !reader.ReadUInt8(hasBlock))
        return false;
    r.m_ExtraBlock.clear();
    // Only bit 0 of the flag counts: a flag of 2 means no block, and the record is accepted with
    // an empty extra block.
    return (hasBlock & 1) == 0 || ReadBlock(reader, PED_EXTRA_BLOCK_MAX, r.m_ExtraBlock);
}

void CServerPed::ApplySyncRecord(tPedSyncRecord& r) {
    m_OpaquePedState = r.m_OpaqueState;
    // Heading rows and position row are set before NotifyMoved, so it sees the new transform.
    SetHeadingRows(m_Matrix, r.m_CurrentHeading);
    SetPositionRow(m_Matrix, r.m_Position);
    NotifyMoved();
    m_OpaquePedVector = r.m_OpaqueVector;
    m_Velocity = r.m_Velocity;
    m_fCurrentHeading = r.m_CurrentHeading;
    m_Heading = r.m_Heading;
    m_fHealth = r.m_Health;
    m_EnteringState = r.m_EnteringState;
    m_Seat = r.m_Seat;
    // The seat is stored before SetVehicleId and TakeOccupantSlot, so the slot taken is the new
    // seat in the vehicle now named.
    SetVehicleId(r.m_VehicleId);
    m_Weapon = r.m_Weapon;
    TakeOccupantSlot();
    // A record without a block clears the stored one: stale bytes are never echoed.
    if (m_GameId == GAME_URBO_D) {
        // Swap moves the new block in; the old bytes end up in the record, which the caller
        // discards.
        m_NativeSyncBlock.swap(r.m_NativeBlock);
        return;
    }
    m_Ammunition = r.m_Ammunition;
    m_ClipAmmunition = r.m_ClipAmmunition;
    m_WeaponState = r.m_WeaponState;
    m_fArmour = r.m_Armour;
    m_OpaqueByte = r.m_OpaqueByte;
    m_ExtraBlock.swap(r.m_ExtraBlock);
}

bool CServerPed::ReadSyncPacket(Stream* pStream) {
    tPedSyncRecord record;
    // Parsing fully before applying means a refused record leaves every field of the ped
    // untouched.
    if (!ParseSyncRecord(pStream, record))
        return false;
    ApplySyncRecord(record);
    return true;
}

bool CServerPed::WriteSyncPacket(Stream* pStream) {
    CBinaryWriter writer(pStream);
    // Mirrors ParseSyncRecord field for field; the position comes from the matrix row.
    bool ok = writer.WriteInt32(m_OpaquePedState) && WriteVector(writer, GetPositionRow(m_Matrix)) &&
              WriteVector(writer, m_OpaquePedVector) && WriteVector(writer, m_Velocity) &&
              writer.WriteFloat(m_fCurrentHeading) && writer.WriteFloat(m_Heading) && writer.WriteFloat(m_fHealth) &&
              writer.WriteUInt8(m_EnteringState) && writer.WriteInt32(m_VehicleId) && writer.WriteUInt8(m_Seat) &&
              writer.WriteUInt16(m_Weapon);
    if (!ok)
        return false;
    if (m_GameId == GAME_URBO_D) {
        const std::vector<uint8_t>& block = m_NativeSyncBlock;
        // A block that is empty or over the maximum goes out as length 0, which ReadBlock treats
        // as no block.
        const bool sendable = !block.empty() && block.size() <= NATIVE_SYNC_BLOCK_MAX;
        return writer.WriteUInt16(sendable ? static_cast<uint16_t>(block.size()) : 0) &&
               (!sendable || writer.WriteBytes(block.data(), block.size()));
    }
    // Other games send flag 1 followed by length and bytes, or flag 0 with nothing after it.
    const bool hasBlock = !m_ExtraBlock.empty() && m_ExtraBlock.size() <= PED_EXTRA_BLOCK_MAX;
    ok = writer.WriteUInt16(m_Ammunition) && writer.WriteUInt16(m_ClipAmmunition) &&
         writer.WriteUInt8(m_WeaponState) && writer.WriteFloat(m_fArmour) && writer.WriteUInt8(m_OpaqueByte) &&
         writer.WriteUInt8(hasBlock ? 1 : 0);
    return ok && (!hasBlock || (writer.WriteUInt16(static_cast<uint16_t>(m_ExtraBlock.size())) &&
                                writer.WriteBytes(m_ExtraBlock.data(), m_ExtraBlock.size())));
}

void CServerPed::TakeOccupantSlot() {
    // Nothing happens without a vehicle id, with a seat of VEHICLE_SEAT_COUNT or more, or without
    // a manager.
    if (m_VehicleId == INVALID_NETWORK_ID || m_Seat >= VEHICLE_SEAT_COUNT || !GetManager())
        return;
    CNetObject* pObject = GetManager()->FindById(m_VehicleId);
    // The found object must be a vehicle; an id naming another element type takes no slot.
    if (pObject && pObject->IsType(ELEMENT_VEHICLE))
        static_cast<CServerVehicle*>(pObject)->SetOccupantSlot(m_Seat, this);
}

void CServerPed::SetVehicleId(int32_t vehicleId) {
    // An unchanged id returns before NotifyMoved and before the index is touched.
    if (vehicleId == m_VehicleId)
        return;
    const int32_t old = m_VehicleId;
    m_VehicleId = vehicleId;
    NotifyMoved();  // who may hold the ped follows its vehicle
    // Before registration the index is left alone; OnCreated adds the ped under whatever id it
    // holds by then.
    if (m_pElements && HasFlag(NETOBJECT_REGISTERED))
        m_pElements->IndexPedVehicle(this, old, vehicleId);
}

void CServerPed::OnCreated() {
    // Enters the ped under its vehicle id as a move from INVALID_NETWORK_ID; a ped on foot is not
    // indexed.
    if (m_pElements && m_VehicleId != INVALID_NETWORK_ID)
        m_pElements->IndexPedVehicle(this, INVALID_NETWORK_ID, m_VehicleId);
}

void CServerPed::Remove() {
    // The ped leaves the vehicle index before the base Remove runs.
    if (m_pElements && m_VehicleId != INVALID_NETWORK_ID)
        m_pElements->IndexPedVehicle(this, m_VehicleId, INVALID_NETWORK_ID);
    CServerPhysical::Remove();
}

bool CServerPed::CanExistForMachine(CNetMachine* pClient) {
    // Only when the named vehicle is found does this rule apply: a null client gives false. An id
    // that finds nothing falls back to the base rule.
    if (m_VehicleId != INVALID_NETWORK_ID && GetManager())
        if (CNetObject* pVehicle = GetManager()->FindById(m_VehicleId))
            return HasFlag(NETOBJECT_NETWORKED) && pClient && pVehicle->IsCreatedFor(pClient->GetIndex());
    return CNetObject::CanExistForMachine(pClient);
}

// Unlike the entity version, this also stores both heading fields, which WriteSyncPacket sends.
bool CServerPed::SetHeading(float heading) {
    if (!IsFinite(heading))
        return false;
    SetHeadingRows(m_Matrix, heading);
    m_fCurrentHeading = heading;
    m_Heading = heading;
    return true;
}

bool CServerPed::SetVehicleEnteringState(CServerVehicle* pVehicle, uint8_t seat, uint8_t state) {
    // Checks come before any change, so a refused call stores nothing and sends nothing.
    if (seat >= VEHICLE_SEAT_COUNT || state > VEHICLE_STATE_EXITING)
        return false;
    m_EnteringState = state;
    if (pVehicle) {
        m_Seat = seat;
        SetVehicleId(pVehicle->GetId());
        // Vehicles due for the syncer are created before the packet below goes out.
        if (CNetMachine* pSyncer = GetSyncer())
            if (GetManager())
                GetManager()->CreateObjectsAsNeeded(pSyncer, ELEMENT_VEHICLE);
    } else {
        // Only the vehicle id is cleared; m_Seat keeps its last value.
        SetVehicleId(INVALID_NETWORK_ID);
    }
    if (IsLocal() || !GetManager())
        return true;
    Packet packet(PACKET_PED_VEHICLE_STATE);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(GetId());
    // Carries -1 when there is no vehicle; the seat written is the argument, even when it was not
    // stored.
    writer.WriteInt32(m_VehicleId);
    writer.WriteUInt8(seat);
    writer.WriteUInt8(state);
    GetManager()->SendObjectRelatedPacket(packet, this);
    return true;
}

bool CServerPed::GiveWeapon(uint32_t weapon, uint32_t ammunition, bool active) {
    // For example, weapon 70000 is refused because it would not fit the uint16 fields.
    if (weapon > UINT16_MAX || ammunition > UINT16_MAX)
        return false;
    if (active) {
        m_Weapon = static_cast<uint16_t>(weapon);
        m_Ammunition = static_cast<uint16_t>(ammunition);
    }
    if (IsLocal() || !GetManager())
        return true;
    Packet packet(PACKET_PED_GIVE_WEAPON);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(GetId());
    writer.WriteInt32(static_cast<int32_t>(weapon));
    writer.WriteInt32(static_cast<int32_t>(ammunition));
    writer.WriteUInt8(active ? 1 : 0);
    GetManager()->SendObjectRelatedPacket(packet, this);
    return true;
}

// Returns quietly when there is no manager, no handlers or no OnPedSpawn event type.
void CServerPed::OnSpawned() {
    EventHandlers::CEventHandlers* pEvents = GetManager() ? GetManager()->GetEventHandlers() : nullptr;
    EventHandlers::CEventType* pType = pEvents ? pEvents->GetEventType("OnPedSpawn") : nullptr;
    if (!pType)
        return;
    // Adopt takes over the newly allocated array; the ped is its single argument.
    Strong<CArgumentArray> pArguments = Strong<CArgumentArray>::Adopt(new CArgumentArray());
    pArguments->AddObject(this);
    pType->Trigger(pArguments);
}
