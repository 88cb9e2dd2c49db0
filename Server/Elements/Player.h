// Players (script class Player): the ped a client controls, with the player extension of its sync
// record (games other than D), the driver's claim on its vehicle's sync, and spawning.
#pragma once
#include <array>
#include <cstdint>
#include "Server/Elements/Ped.h"

class CServerPlayer : public CServerPed {
public:
    explicit CServerPlayer(CElementManager* pManager);

    // The ped record; a driver (seat 0, in the vehicle) then takes the vehicle's syncer unless that
    // is forced; then the player extension for games other than D. Checked whole before storing.
    bool ReadSyncPacket(Ferrox3D::Stream* pStream) override;
    bool WriteSyncPacket(Ferrox3D::Stream* pStream) override;
    // Stores the position, then announces it (PACKET_PLAYER_POSITION) when the player has an id.
    bool SetPosition(const Ferrox3D::CVector3D& position) override;

    uint16_t m_OpaqueWord = 0;
    std::array<uint8_t, 48> m_OpaqueBlock{};
    std::array<uint8_t, 4> m_OpaqueValue{};
    uint8_t m_Flag = 1;  // any non-zero value reads as 1
    uint16_t m_OpaqueShort = 4;

private:
    void TakeVehicleSync();
};

// Makes the element the client's player: when it changes, the element takes the client's name,
// everyone gets PACKET_CLIENT_PLAYER and the client PACKET_LOCAL_PLAYER. No change sends nothing.
void SetClientPlayer(Ferrox3D::CNetObjectMgr& manager, CNetMachine* pClient, Ferrox3D::CNetObject* pPlayer);

struct tSpawnRequest {
    Ferrox3D::CVector3D m_Position;
    float m_Heading = 0.0f;
    int32_t m_Skin = 0;
    uint8_t m_Interior = 0;
    int32_t m_Dimension = 0;
};

// Destroys the client's player, makes a new one synced by the client (forced), registers it, offers
// it to the client at once, makes it the client's player and raises OnPedSpawn. Null when the
// request has non-finite values or the world is full (the client is then left without a player).
CServerPlayer* SpawnPlayer(CElementManager& manager, CNetMachine* pClient, const tSpawnRequest& request);
