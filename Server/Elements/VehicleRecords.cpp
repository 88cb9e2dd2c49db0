// Vehicle create and sync records.
#include "Engine/ProductInfo.h"
#include "Server/Elements/RecordIO.h"
#include "Server/Elements/Transform.h"
#include "Server/Elements/Vehicle.h"

using namespace Ferrox3D;

// Flags pack strong grip, RGB mode and engine; for example, RGB with the engine on gives 2 | 4 =
// 6. There are always four colours, but their width follows the mode: 16 bytes in RGB mode, 4
// otherwise.
bool CServerVehicle::WriteCreatePacket(Stream* pStream) {
    CBinaryWriter writer(pStream);
    const uint32_t flags = (m_bStrongGrip ? uint32_t(VEHICLE_FLAG_STRONG_GRIP) : 0u) |
                           (m_bRGB ? uint32_t(VEHICLE_FLAG_RGB) : 0u) | (m_bEngine ? uint32_t(VEHICLE_FLAG_ENGINE) : 0u);
    if (!CServerEntity::WriteCreatePacket(pStream) || !writer.WriteUInt32(flags) || !writer.WriteUInt8(m_LockedStatus))
        return false;
    for (size_t i = 0; i < 4; ++i)
        if (!(m_bRGB ? writer.WriteUInt32(m_RGB[i]) : writer.WriteUInt8(m_Palette[i])))
            return false;
    return true;
}

bool CServerVehicle::ReadCreatePacket(Stream* pStream) {
    if (!CServerEntity::ReadCreatePacket(pStream))
        return false;
    CBinaryReader reader(pStream);
    uint32_t flags;
    uint8_t locked;
    // Starting from the current arrays means the array of the mode not received keeps its values.
    std::array<uint8_t, 4> palette = m_Palette;
    std::array<uint32_t, 4> rgb = m_RGB;
    if (!reader.ReadUInt32(flags) || !reader.ReadUInt8(locked))
        return false;
    const bool isRGB = (flags & VEHICLE_FLAG_RGB) != 0;
    for (size_t i = 0; i < 4; ++i)
        if (!(isRGB ? reader.ReadUInt32(rgb[i]) : reader.ReadUInt8(palette[i])))
            return false;
    m_bStrongGrip = (flags & VEHICLE_FLAG_STRONG_GRIP) != 0;
    m_bRGB = isRGB;
    m_bEngine = (flags & VEHICLE_FLAG_ENGINE) != 0;
    m_LockedStatus = locked;
    m_Palette = palette;
    m_RGB = rgb;
    return true;
}

bool CServerVehicle::WriteVehicleSync(Stream* pStream) {
    CBinaryWriter writer(pStream);
    // Only the low bit of m_OpaqueBit is sent, widened to a uint32.
    if (!writer.WriteUInt32(m_OpaqueBit & 1) || !writer.WriteFloat(m_fHealth) ||
        !writer.WriteBytes(m_OpaqueValues, sizeof(m_OpaqueValues)))
        return false;
    // Game D records end after the 12 bytes; other games append the flag, the 4 bytes, the damage,
    // the damage flags and, when bit 0 of those flags is set, two floats.
    if (m_GameId == GAME_URBO_D)
        return true;
    if (!writer.WriteUInt8(m_OpaqueFlag) || !writer.WriteBytes(m_OpaqueWord, sizeof(m_OpaqueWord)) ||
        !m_Damage.Write(writer) || !writer.WriteUInt8(m_DamageFlags))
        return false;
    // Bit 0 of m_DamageFlags gates the two extra floats, and the reader tests the same bit to know
    // whether to read them.
    return (m_DamageFlags & 1) == 0 || (writer.WriteFloat(m_DamageValues[0]) && writer.WriteFloat(m_DamageValues[1]));
}

bool CServerVehicle::WriteSyncPacket(Stream* pStream) {
    return CServerPhysical::WriteSyncPacket(pStream) && WriteVehicleSync(pStream);
}

namespace {
// The vehicle fields of one sync record as read, before any is stored.
struct tVehicleSync {
    uint32_t m_OpaqueBit = 0;
    float m_Health = 0;
    uint8_t m_OpaqueValues[12] = {};
    uint8_t m_OpaqueFlag = 0;
    uint8_t m_OpaqueWord[4] = {};
    tVehicleDamage m_Damage;
    uint8_t m_DamageFlags = 0;
    float m_DamageValues[2] = {};
};
}  // namespace

bool CServerVehicle::ReadSyncPacket(Stream* pStream) {
    // The physical part is read into a scratch vehicle state first, so a short tail changes nothing.
    CBinaryReader reader(pStream);
    CMatrix4x4 matrix;
    CVector3D velocity, turnVelocity;
    // Matrix, velocity and turn velocity are read into locals and rejected if any component is NaN
    // or infinite.
    if (!ReadMatrix(pStream, matrix) || !ReadVector(reader, velocity) || !ReadVector(reader, turnVelocity) ||
        !IsFinite(matrix) || !IsFinite(velocity) || !IsFinite(turnVelocity))
        return false;
    tVehicleSync s;
    // Seeded with the current damage, so a bike or kind 0 or 3 record keeps the component states
    // it does not carry.
    s.m_Damage = m_Damage;
    if (!reader.ReadUInt32(s.m_OpaqueBit) || !reader.ReadFloat(s.m_Health) || !IsFinite(s.m_Health) ||
        !reader.ReadBytes(s.m_OpaqueValues, sizeof(s.m_OpaqueValues)))
        return false;
    const bool full = m_GameId != GAME_URBO_D;
    if (full && (!reader.ReadUInt8(s.m_OpaqueFlag) || !reader.ReadBytes(s.m_OpaqueWord, sizeof(s.m_OpaqueWord)) ||
                 !s.m_Damage.Read(reader) || !reader.ReadUInt8(s.m_DamageFlags)))
        return false;
    // The damage floats are present only when bit 0 of the just-read flags is set.
    if (full && (s.m_DamageFlags & 1) &&
        (!reader.ReadFloat(s.m_DamageValues[0]) || !reader.ReadFloat(s.m_DamageValues[1])))
        return false;
    // From here on every read has succeeded. Game D records store only the physical fields, the
    // low bit, health and the 12 bytes.
    SetMatrix(matrix);
    m_Velocity = velocity;
    m_TurnVelocity = turnVelocity;
    m_OpaqueBit = s.m_OpaqueBit & 1;
    m_fHealth = s.m_Health;
    std::copy(std::begin(s.m_OpaqueValues), std::end(s.m_OpaqueValues), m_OpaqueValues);
    if (!full)
        return true;
    // Any non-zero byte received is stored as 1.
    m_OpaqueFlag = s.m_OpaqueFlag ? 1 : 0;
    std::copy(std::begin(s.m_OpaqueWord), std::end(s.m_OpaqueWord), m_OpaqueWord);
    m_Damage = s.m_Damage;
    m_DamageFlags = s.m_DamageFlags;
    // Without bit 0, the previous damage values stay, even though the stored flags now have that
    // bit cleared.
    if (s.m_DamageFlags & 1) {
        m_DamageValues[0] = s.m_DamageValues[0];
        m_DamageValues[1] = s.m_DamageValues[1];
    }
    return true;
}
