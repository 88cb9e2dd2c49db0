// Players: the player sync record, the driver taking its vehicle's sync, and spawning.
#include "Server/Elements/Player.h"
#include "Engine/ProductInfo.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Network/Packet.h"
#include "Server/Elements/ElementManager.h"
#include "Network/Packet.h"
#include "Server/Elements/RecordIO.h"
#include "Server/Elements/Transform.h"

using namespace Ferrox3D;

// Only the element type differs from the ped constructor; everything else comes from CServerPed.
CServerPlayer::CServerPlayer(CElementManager* pManager) : CServerPed(pManager) { m_Type = ELEMENT_PLAYER; }

bool CServerPlayer::ReadSyncPacket(Stream* pStream) {
    tPedSyncRecord record;
    // The ped part is parsed into a local record and not applied yet, so a short or failed
    // extension below leaves the player as it was.
    if (!ParseSyncRecord(pStream, record))
        return false;
    CBinaryReader reader(pStream);
    uint16_t word = 0, opaqueShort = 0;
    std::array<uint8_t, 48> block{};
    std::array<uint8_t, 4> value{};
    uint8_t flag = 0;
    // Game D sends no player extension. Every other game appends five fields after the ped record,
    // in the order WriteSyncPacket emits them: uint16, 48 bytes, 4 bytes, uint8, uint16.
    const bool extended = m_GameId != GAME_URBO_D;
    if (extended && (!reader.ReadUInt16(word) || !reader.ReadBytes(block.data(), block.size()) ||
                     !reader.ReadBytes(value.data(), value.size()) || !reader.ReadUInt8(flag) ||
                     !reader.ReadUInt16(opaqueShort)))
        return false;
    // Storing starts only after every read has succeeded. The vehicle claim runs after the record
    // is applied, so it judges the seat and vehicle state that this record leaves.
    ApplySyncRecord(record);
    TakeVehicleSync();
    if (extended) {
        m_OpaqueWord = word;
        m_OpaqueBlock = block;
        m_OpaqueValue = value;
        m_Flag = flag ? 1 : 0;
        m_OpaqueShort = opaqueShort;
    }
    return true;
}

void CServerPlayer::TakeVehicleSync() {
    if (GetVehicleId() == INVALID_NETWORK_ID || GetSeat() != 0 || GetEnteringState() != VEHICLE_STATE_IN_VEHICLE ||
        !GetManager())
        return;
    // The id may name an object that no longer exists or one that is not a vehicle. Both cases are
    // left alone, and so are vehicles flagged with a forced syncer.
    CNetObject* pVehicle = GetManager()->FindById(GetVehicleId());
    if (!pVehicle || !pVehicle->IsType(ELEMENT_VEHICLE) || pVehicle->HasFlag(NETOBJECT_FORCED_SYNCER))
        return;
    // Comparing first means SetSyncer runs only when the syncer actually differs, so repeated sync
    // packets from the same driver cause no reassignment.
    if (pVehicle->GetSyncer() != GetSyncer())
        pVehicle->SetSyncer(GetSyncer(), false);
}

// Mirrors ReadSyncPacket: the ped record comes first, then, for games other than D, the stored
// extension fields in the same order. After a read m_Flag is 0 or 1; before any read it holds its
// default of 1.
bool CServerPlayer::WriteSyncPacket(Stream* pStream) {
    if (!CServerPed::WriteSyncPacket(pStream))
        return false;
    if (m_GameId == GAME_URBO_D)
        return true;
    CBinaryWriter writer(pStream);
    return writer.WriteUInt16(m_OpaqueWord) && writer.WriteBytes(m_OpaqueBlock.data(), m_OpaqueBlock.size()) &&
           writer.WriteBytes(m_OpaqueValue.data(), m_OpaqueValue.size()) && writer.WriteUInt8(m_Flag) &&
           writer.WriteUInt16(m_OpaqueShort);
}

// If the base setter refuses the position, nothing is sent. Local players, and players without a
// manager, keep the change without a packet. The packet carries the int32 id and three floats, and
// goes out through the manager's object-related send.
bool CServerPlayer::SetPosition(const CVector3D& position) {
    if (!CServerEntity::SetPosition(position))
        return false;
    if (IsLocal() || !GetManager())
        return true;
    Packet packet(PACKET_PLAYER_POSITION);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(GetId());
    WriteVector(writer, position);
    GetManager()->SendObjectRelatedPacket(packet, this);
    return true;
}

// Passing null clears the link, and the id becomes INVALID_NETWORK_ID. The early return on an
// unchanged id keeps repeated calls from resending. The broadcast holds a uint16 of 1, the
// client's index and the new id; after it, SendPlayer runs on that client.
void SetClientPlayer(CNetObjectMgr& manager, CNetMachine* pClient, CNetObject* pPlayer) {
    const int32_t id = pPlayer ? pPlayer->GetId() : INVALID_NETWORK_ID;
    if (!pClient || id == pClient->m_PlayerId)
        return;
    pClient->m_PlayerId = id;
    if (pPlayer)
        pPlayer->SetName(pClient->GetName().c_str());
    Packet packet(PACKET_CLIENT_PLAYER);
    CBinaryWriter writer(&packet);
    writer.WriteUInt16(1);
    writer.WriteInt32(pClient->GetIndex());
    writer.WriteInt32(id);
    manager.SendEveryonePacket(packet);
    pClient->SendPlayer();
}

CServerPlayer* SpawnPlayer(CElementManager& manager, CNetMachine* pClient, const tSpawnRequest& request) {
    // Non-finite coordinates or a non-finite heading are refused before anything changes, so the
    // client's current player survives a bad request.
    if (!pClient || !IsFinite(request.m_Position) || !IsFinite(request.m_Heading))
        return nullptr;
    // Any existing player is destroyed and unlinked before the new one is made, so a client is
    // linked to one player at a time.
    if (CNetObject* pOld = manager.GetPlayerOf(pClient)) {
        manager.DestroyObject(pOld, true, false);
        SetClientPlayer(manager, pClient, nullptr);
    }
    Strong<CNetObject> pElement = Strong<CNetObject>::Adopt(manager.Create(ELEMENT_PLAYER));
    auto* pPlayer = static_cast<CServerPlayer*>(pElement.Get());
    // Model, syncer, heading, position, interior and dimension are set before registration, so the
    // create packet sent below already carries them.
    pPlayer->StoreModel(request.m_Skin);
    pPlayer->SetSyncer(pClient, true);
    pPlayer->SetHeading(request.m_Heading);
    pPlayer->SetPosition(request.m_Position);
    pPlayer->SetInterior(request.m_Interior);
    pPlayer->SetDimension(request.m_Dimension);
    // Registration comes before the create packet and the client link, so a refused element is
    // never sent or linked.
    if (!manager.RegisterElement(pPlayer))
        return nullptr;
    // The spawning client gets the create packet directly, before the broadcast names this element
    // as its player.
    manager.SendCreatePacket(pClient, pPlayer);
    SetClientPlayer(manager, pClient, pPlayer);
    pPlayer->OnSpawned();
    return pPlayer;
}
