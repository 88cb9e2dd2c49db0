// Sync messages a player's client sends for its player and the vehicle it drives, for each game,
// and its request to get into or out of a vehicle.
#pragma once
#include <cstdint>
#include <vector>
#include "ClientMessages.h"

namespace TestClient {

struct tPlayerSync {
    int32_t m_Id = -1;
    int32_t m_Type = 94;  // 30 for a ped this client syncs
    int32_t m_State = -1;  // the opaque ped state, echoed by the server unchanged
    float m_Position[3] = {0, 0, 0};
    float m_Velocity[3] = {0, 0, 0};
    float m_Heading = 0;
    float m_Health = 100;
    uint8_t m_VehicleState = 0;  // 3: in the vehicle
    int32_t m_VehicleId = -1;
    uint8_t m_Seat = 0;
    uint16_t m_Weapon = 0, m_Ammunition = 0;
    float m_Armour = 0;
    std::vector<uint8_t> m_Block;  // extra block (other games) or native block (game D)
};

struct tVehicleSync {
    int32_t m_Id = -1;
    float m_Position[3] = {0, 0, 0};
    float m_Velocity[3] = {0, 0, 0};
    float m_Health = 1000;
    uint8_t m_DamageKind = 0;  // 1 automobile (all states zero), 2 bike, 0 and 3 none
};

// PACKET_ELEMENT_SYNC with one record each.
Bytes BuildPlayerSync(int game, const tPlayerSync& sync);
Bytes BuildVehicleSync(int game, const tVehicleSync& sync);
// PACKET_PED_VEHICLE_ACTION: ped id, action (ePedVehicleAction); the enter actions carry the vehicle id.
Bytes BuildPedVehicleAction(int32_t pedId, uint8_t action, int32_t vehicleId = -1);

}  // namespace TestClient
