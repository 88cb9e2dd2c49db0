// Vehicles: occupants, removal with the peds inside, and the operations that clients see at once.
#include "Server/Elements/Vehicle.h"
#include "Engine/Log.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Network/Packet.h"
#include "Server/Elements/ElementManager.h"
#include "Network/Packet.h"
#include "Server/Elements/Ped.h"
#include "Server/VehicleColours.h"

using namespace Ferrox3D;

CServerVehicle::CServerVehicle(CElementManager* pManager) : CServerPhysical(pManager) { m_Type = ELEMENT_VEHICLE; }

// Local vehicles report every seat as empty. Checking the ped's own vehicle id and seat makes a
// stale weak slot, left behind when a ped moved, read as empty.
CServerPed* CServerVehicle::GetOccupant(int32_t seat) const {
    if (seat < 0 || seat >= static_cast<int32_t>(VEHICLE_SEAT_COUNT) || IsLocal())
        return nullptr;
    CServerPed* pPed = m_Occupants[static_cast<size_t>(seat)].Get();
    if (!pPed || pPed->GetVehicleId() != GetId() || pPed->GetSeat() != seat)
        return nullptr;
    return pPed;
}

// Goes through GetOccupant for each seat, so stale slots and local vehicles count as having no
// occupant.
bool CServerVehicle::HasOccupant() const {
    for (size_t seat = 0; seat < VEHICLE_SEAT_COUNT; ++seat)
        if (GetOccupant(static_cast<int32_t>(seat)))
            return true;
    return false;
}

// Assigns only when the slot points elsewhere, so setting the same ped again does nothing.
void CServerVehicle::SetOccupantSlot(int32_t seat, CServerPed* pPed) {
    if (seat < 0 || seat >= static_cast<int32_t>(VEHICLE_SEAT_COUNT))
        return;
    if (m_Occupants[static_cast<size_t>(seat)].Get() != pPed)
        m_Occupants[static_cast<size_t>(seat)] = pPed;
}

// Both overloads need an occupant before the physical base is asked at all.
bool CServerVehicle::CanSendSync() { return HasOccupant() && CServerPhysical::CanSendSync(); }

bool CServerVehicle::CanSendSync(CNetMachine* pClient) {
    return HasOccupant() && CServerPhysical::CanSendSync(pClient);
}

void CServerVehicle::Remove() {
    CNetObjectMgr* pManager = GetManager();
    if (m_pElements && !IsLocal()) {
        const int32_t id = GetId();
        // Destroying one ped may destroy others (its children): every ped is held until the end.
        std::vector<Strong<CServerPed>> peds;
        // Peds are gathered from m_pElements->GetPedsNaming(id), not from the seat slots, so a ped
        // naming this vehicle but missing from its slot is also found.
        for (CServerPed* pPed : m_pElements->GetPedsNaming(id))
            peds.emplace_back(pPed);
        for (CServerPed* pPed : peds) {
            // Each ped is checked again at its turn, because destroying an earlier one may have
            // unregistered or moved it.
            if (!pPed->HasFlag(NETOBJECT_REGISTERED) || pPed->GetVehicleId() != id || !pPed->IsInVehicle())
                continue;
            // Players and resource-owned peds are put on foot; any other ped still inside is
            // destroyed with the vehicle.
            if (pPed->IsType(ELEMENT_PLAYER) || pPed->GetResource())
                pPed->SetVehicleEnteringState(nullptr, 0, VEHICLE_STATE_ON_FOOT);
            else
                pManager->DestroyObject(pPed, true, false);
        }
    }
    // The base removal runs last, after the occupants have been handled, and it also runs for
    // local vehicles.
    CServerPhysical::Remove();
}

void CServerVehicle::SetModelIndex(int32_t model) {
    CServerEntity::SetModelIndex(model);
    RandomiseColours();
}

// A warning is logged only when there is no colour table (m_pElements or its setting missing). A
// model with no table entry returns quietly. An entry sets the mode and fills the matching array,
// and the other array keeps its old values.
void CServerVehicle::RandomiseColours() {
    CVehicleColours* pColours = m_pElements ? m_pElements->GetSettings().m_pVehicleColours : nullptr;
    const tVehicleColour* pEntry = pColours ? pColours->PickRandom(static_cast<uint32_t>(GetModelIndex())) : nullptr;
    if (!pEntry) {
        if (!pColours)
            LogWarn("Cannot randomise car colour %d!", GetModelIndex());
        return;
    }
    m_bRGB = pEntry->m_bRGB;
    for (size_t i = 0; i < 4; ++i) {
        if (m_bRGB)
            m_RGB[i] = static_cast<uint32_t>(pEntry->m_Colours[i]);
        else
            m_Palette[i] = static_cast<uint8_t>(pEntry->m_Colours[i]);
    }
}

// Nothing is sent for local vehicles or without a manager. Layout: int32 id, uint8 mode, then four
// uint32 in RGB mode or four uint8 otherwise.
void CServerVehicle::ApplyColourChanges() {
    if (IsLocal() || !GetManager())
        return;
    Packet packet(PACKET_VEHICLE_COLOURS);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(GetId());
    writer.WriteUInt8(m_bRGB ? 1 : 0);
    for (size_t i = 0; i < 4; ++i) {
        if (m_bRGB)
            writer.WriteUInt32(m_RGB[i]);
        else
            writer.WriteUInt8(m_Palette[i]);
    }
    GetManager()->SendObjectRelatedPacket(packet, this);
}

// The palette changes even while RGB mode is on. The announcement then carries the unchanged RGB
// colours, so clients see no difference.
bool CServerVehicle::SetPaletteColour(int32_t index, uint8_t colour) {
    if (index < 0 || index >= 4)
        return false;
    if (m_Palette[static_cast<size_t>(index)] != colour) {
        m_Palette[static_cast<size_t>(index)] = colour;
        ApplyColourChanges();
    }
    return true;
}

void CServerVehicle::SetColours(const std::array<uint8_t, 4>& colours) {
    // A call in RGB mode always switches back and announces, even when the palette values are
    // equal.
    if (!m_bRGB && colours == m_Palette)
        return;
    m_Palette = colours;
    m_bRGB = false;
    ApplyColourChanges();
}

void CServerVehicle::SetRGBColours(const std::array<uint32_t, 4>& colours) {
    if (m_bRGB && colours == m_RGB)
        return;
    m_RGB = colours;
    m_bRGB = true;
    ApplyColourChanges();
}

void CServerVehicle::Fix() {
    // Health is reset for local vehicles too; for them only the packet, which carries just the id,
    // is skipped.
    m_fHealth = 1000.0f;
    if (IsLocal() || !GetManager())
        return;
    Packet packet(PACKET_VEHICLE_FIX);
    CBinaryWriter(&packet).WriteInt32(GetId());
    GetManager()->SendObjectRelatedPacket(packet, this);
}

bool CServerVehicle::SetDoorsLocked(uint32_t status) {
    if (status > MAX_VEHICLE_LOCK_STATUS)
        return false;
    // Setting the current status again returns true without a packet.
    if (status == m_LockedStatus)
        return true;
    m_LockedStatus = static_cast<uint8_t>(status);
    if (!IsLocal() && GetManager())
        AnnounceByte(PACKET_VEHICLE_LOCK, m_LockedStatus);
    return true;
}

// Only a change is stored and announced, as one byte with 1 meaning on.
void CServerVehicle::SetEngine(bool on) {
    if (on == m_bEngine)
        return;
    m_bEngine = on;
    if (!IsLocal() && GetManager())
        AnnounceByte(PACKET_VEHICLE_ENGINE, on ? 1 : 0);
}
