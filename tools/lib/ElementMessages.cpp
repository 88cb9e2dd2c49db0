// Building the sync records of a player and a vehicle byte for byte.
#include "ElementMessages.h"
#include "Engine/Stream.h"
#include "Network/Packet.h"

using namespace Ferrox3D;

namespace TestClient {
namespace {

constexpr int GAME_D = 5;

void WriteV(CBinaryWriter& w, const float* v) {
    w.WriteFloat(v[0]);
    w.WriteFloat(v[1]);
    w.WriteFloat(v[2]);
}

// The sync message around one record: count 1, size, type, id, the record.
Bytes WrapRecord(int32_t type, int32_t id, CUnlimitedStream& record) {
    Bytes body;
    CUnlimitedStream stream;
    CBinaryWriter w(&stream);
    w.WriteUInt16(1);
    w.WriteUInt16(static_cast<uint16_t>(8 + record.GetLength()));
    w.WriteInt32(type);
    w.WriteInt32(id);
    w.WriteBytes(record.GetData(), static_cast<size_t>(record.GetLength()));
    body.assign(stream.GetData(), stream.GetData() + stream.GetLength());
    return BuildMessage(PACKET_ELEMENT_SYNC, body);
}

}  // namespace

Bytes BuildPlayerSync(int game, const tPlayerSync& s) {
    CUnlimitedStream record;
    CBinaryWriter w(&record);
    const float zero[3] = {0, 0, 0};
    w.WriteInt32(s.m_State);
    WriteV(w, s.m_Position);
    WriteV(w, zero);
    WriteV(w, s.m_Velocity);
    w.WriteFloat(s.m_Heading);
    w.WriteFloat(s.m_Heading);
    w.WriteFloat(s.m_Health);
    w.WriteUInt8(s.m_VehicleState);
    w.WriteInt32(s.m_VehicleId);
    w.WriteUInt8(s.m_Seat);
    w.WriteUInt16(s.m_Weapon);
    if (game == GAME_D) {
        w.WriteUInt16(static_cast<uint16_t>(s.m_Block.size()));
        w.WriteBytes(s.m_Block.data(), s.m_Block.size());
        return WrapRecord(s.m_Type, s.m_Id, record);
    }
    w.WriteUInt16(s.m_Ammunition);
    w.WriteUInt16(0);
    w.WriteUInt8(0);
    w.WriteFloat(s.m_Armour);
    w.WriteUInt8(0);
    w.WriteUInt8(s.m_Block.empty() ? 0 : 1);
    if (!s.m_Block.empty()) {
        w.WriteUInt16(static_cast<uint16_t>(s.m_Block.size()));
        w.WriteBytes(s.m_Block.data(), s.m_Block.size());
    }
    if (s.m_Type == 94) {
        const uint8_t opaque[52] = {};
        w.WriteUInt16(0);
        w.WriteBytes(opaque, sizeof(opaque));
        w.WriteUInt8(1);
        w.WriteUInt16(4);
    }
    return WrapRecord(s.m_Type, s.m_Id, record);
}

Bytes BuildVehicleSync(int game, const tVehicleSync& s) {
    CUnlimitedStream record;
    CBinaryWriter w(&record);
    const float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (float f : rows)
        w.WriteFloat(f);
    WriteV(w, s.m_Position);
    w.WriteFloat(1);
    const float zero[3] = {0, 0, 0};
    WriteV(w, s.m_Velocity);
    WriteV(w, zero);
    const uint8_t opaque[12] = {};
    w.WriteUInt32(0);
    w.WriteFloat(s.m_Health);
    w.WriteBytes(opaque, sizeof(opaque));
    if (game != GAME_D) {
        w.WriteUInt8(0);
        w.WriteBytes(opaque, 4);
        if (s.m_DamageKind == 1) {
            w.WriteUInt32(1);
            w.WriteUInt8(0);
        } else {
            w.WriteUInt8(s.m_DamageKind & 3);
        }
        w.WriteUInt8(0);
    }
    return WrapRecord(142, s.m_Id, record);
}

Bytes BuildPedVehicleAction(int32_t pedId, uint8_t action, int32_t vehicleId) {
    CUnlimitedStream stream;
    CBinaryWriter w(&stream);
    w.WriteInt32(pedId);
    w.WriteUInt8(action);
    if (action == PED_ACTION_ENTER || action == PED_ACTION_ENTER_PASSENGER)
        w.WriteInt32(vehicleId);
    return BuildMessage(PACKET_PED_VEHICLE_ACTION, Bytes(stream.GetData(), stream.GetData() + stream.GetLength()));
}

}  // namespace TestClient
