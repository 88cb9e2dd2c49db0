// Sync messages a player's client sends for its player and the vehicle it drives, for each game,
// its request to get into or out of a vehicle, and its requests to share a vehicle or ped of its own.
#pragma once
#include <array>
#include <cstdint>
#include <string>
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

// The records alone, as they follow the record header (or a create record).
void WritePlayerSyncRecord(Ferrox3D::CBinaryWriter& w, int game, const tPlayerSync& sync);
void WriteVehicleSyncRecord(Ferrox3D::CBinaryWriter& w, int game, const tVehicleSync& sync);

// A request to share a vehicle or ped the client made: reference, token, create record (common
// part, entity part, the type's part) and sync record; the defaults are a well-formed request.
struct tLocalRequest {
    int32_t m_Reference = 7;
    std::array<uint8_t, 8> m_Token = {1, 2, 3, 4, 5, 6, 7, 8};
    int32_t m_Syncer = -1, m_Parent = -1, m_Dimension = 0;
    std::string m_Name;
    std::string m_DataKey;  // non-empty: one integer data entry under this key
    int32_t m_Model = 400;
    uint8_t m_CreateByte = 0;
    int32_t m_PedType = 4;
    size_t m_Cut = 0;   // bytes taken off the end
    Bytes m_Extra;      // bytes added at the end
};
Bytes BuildLocalVehicleRequest(int game, const tLocalRequest& request, const tVehicleSync& sync);
Bytes BuildLocalPedRequest(int game, const tLocalRequest& request, const tPlayerSync& sync);

// PACKET_LOCAL_ELEMENT_RESULT: type mask, reference, token, id (-1: refused).
struct tLocalElementResult {
    int32_t m_Type = 0, m_Reference = 0, m_Id = 0;
    std::array<uint8_t, 8> m_Token{};
};
bool ReadLocalElementResult(const Bytes& payload, tLocalElementResult& result);

}  // namespace TestClient
