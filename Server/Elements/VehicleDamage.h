// A vehicle's damage states and their bit layouts in vehicle sync records.
#pragma once
#include <cstdint>
#include "Engine/BinaryIO.h"

enum eVehicleDamageKind : uint8_t {
    DAMAGE_KIND_NONE = 0,
    DAMAGE_KIND_AUTOMOBILE = 1,
    DAMAGE_KIND_BIKE = 2,
    DAMAGE_KIND_OTHER = 3,
};

constexpr int VEHICLE_DOORS = 6;
constexpr int VEHICLE_ONE_BIT_STATES = 4;
constexpr int VEHICLE_PANELS = 7;
constexpr int VEHICLE_WHEELS = 4;
constexpr int BIKE_WHEELS = 2;

// Each state sits in a byte of its own; only its low bits (two, or one for the one-bit states) are sent.
struct tVehicleDamage {
    uint8_t m_Kind = DAMAGE_KIND_NONE;
    uint8_t m_Doors[VEHICLE_DOORS] = {};
    uint8_t m_OneBitStates[VEHICLE_ONE_BIT_STATES] = {};
    uint8_t m_Panels[VEHICLE_PANELS] = {};
    uint8_t m_Wheels[VEHICLE_WHEELS] = {};

    // Kind 1: uint32 (bits 0-1 kind, 2-13 doors, 14-17 one-bit states, 18-31 panels), then a uint8 of
    // the four wheels. Kind 2: one uint8 (bits 0-1 kind, 2-3 wheel 0, 4-5 wheel 1). Kinds 0 and 3: one
    // uint8 holding the kind.
    bool Write(Ferrox3D::CBinaryWriter& writer) const;
    // Reads into a copy first: a short record changes nothing. Kind 2 stores wheels 0 and 1 only,
    // kinds 0 and 3 no component state.
    bool Read(Ferrox3D::CBinaryReader& reader);
};
