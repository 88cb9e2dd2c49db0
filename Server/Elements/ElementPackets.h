// Ids of the game-layer messages that element changes send (bodies beside each sender).
#pragma once
#include <cstdint>

enum eElementPacketId : uint32_t {
    PACKET_PED_VEHICLE_STATE = 101,  // int32 ped, int32 vehicle or -1, uint8 seat, uint8 state
    PACKET_ELEMENT_MODEL = 105,      // int32 element, int32 model
    PACKET_VEHICLE_COLOURS = 117,    // int32 vehicle, uint8 RGB mode, 4 x int32 (RGB) or 4 x uint8 (palette)
    PACKET_VEHICLE_FIX = 118,        // int32 vehicle
    PACKET_VEHICLE_LOCK = 119,       // int32 vehicle, uint8 status
    PACKET_VEHICLE_ENGINE = 120,     // int32 vehicle, uint8 engine
    PACKET_PED_GIVE_WEAPON = 129,    // int32 ped, int32 weapon, int32 ammunition, uint8 active
    PACKET_ELEMENT_INTERIOR = 150,   // int32 element, uint8 interior
    PACKET_PLAYER_POSITION = 180,    // int32 player, 3 x float position
};
