// Bit layouts of vehicle damage.
#include "Server/Elements/VehicleDamage.h"

using namespace Ferrox3D;

namespace {
// Takes the mask-wide bits starting at shift; for example, Field(0b110100, 2, 3) = 0b1101 & 3 = 1.
uint32_t Field(uint32_t bits, int shift, uint32_t mask) { return (bits >> shift) & mask; }
}  // namespace

bool tVehicleDamage::Write(CBinaryWriter& writer) const {
    // Only the low two bits of m_Kind choose the layout, so a stored kind of 5 is written as kind
    // 1.
    const uint8_t kind = m_Kind & 3;
    if (kind == DAMAGE_KIND_AUTOMOBILE) {
        uint32_t bits = kind;
        for (int i = 0; i < VEHICLE_DOORS; ++i)
            bits |= uint32_t(m_Doors[i] & 3) << (2 + 2 * i);
        for (int i = 0; i < VEHICLE_ONE_BIT_STATES; ++i)
            bits |= uint32_t(m_OneBitStates[i] & 1) << (14 + i);
        for (int i = 0; i < VEHICLE_PANELS; ++i)
            bits |= uint32_t(m_Panels[i] & 3) << (18 + 2 * i);
        uint8_t wheels = 0;
        // Wheel i sits at bits 2i and 2i + 1 of the extra byte, so wheel 3 uses bits 6 and 7.
        for (int i = 0; i < VEHICLE_WHEELS; ++i)
            wheels |= static_cast<uint8_t>((m_Wheels[i] & 3) << (2 * i));
        return writer.WriteUInt32(bits) && writer.WriteUInt8(wheels);
    }
    if (kind == DAMAGE_KIND_BIKE)
        return writer.WriteUInt8(static_cast<uint8_t>(kind | (m_Wheels[0] & 3) << 2 | (m_Wheels[1] & 3) << 4));
    return writer.WriteUInt8(kind);
}

bool tVehicleDamage::Read(CBinaryReader& reader) {
    uint8_t first;
    if (!reader.ReadUInt8(first))
        return false;
    tVehicleDamage next = *this;
    next.m_Kind = first & 3;
    if (next.m_Kind == DAMAGE_KIND_AUTOMOBILE) {
        uint8_t rest[3];
        uint8_t wheels;
        if (!reader.ReadBytes(rest, sizeof(rest)) || !reader.ReadUInt8(wheels))
            return false;
        // The byte already read becomes bits 0 to 7 and the next three bytes bits 8 to 31, so the
        // kind lands in bits 0 and 1 as Write packs it.
        const uint32_t bits = first | uint32_t(rest[0]) << 8 | uint32_t(rest[1]) << 16 | uint32_t(rest[2]) << 24;
        for (int i = 0; i < VEHICLE_DOORS; ++i)
            next.m_Doors[i] = static_cast<uint8_t>(Field(bits, 2 + 2 * i, 3));
        for (int i = 0; i < VEHICLE_ONE_BIT_STATES; ++i)
            next.m_OneBitStates[i] = static_cast<uint8_t>(Field(bits, 14 + i, 1));
        for (int i = 0; i < VEHICLE_PANELS; ++i)
            next.m_Panels[i] = static_cast<uint8_t>(Field(bits, 18 + 2 * i, 3));
        for (int i = 0; i < VEHICLE_WHEELS; ++i)
            next.m_Wheels[i] = static_cast<uint8_t>(Field(wheels, 2 * i, 3));
    } else if (next.m_Kind == DAMAGE_KIND_BIKE) {
        next.m_Wheels[0] = static_cast<uint8_t>(Field(first, 2, 3));
        next.m_Wheels[1] = static_cast<uint8_t>(Field(first, 4, 3));
    }
    *this = next;
    return true;
}
