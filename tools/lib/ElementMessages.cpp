// Building the sync records of a player and a vehicle, and the requests to share a vehicle or ped,
// byte for byte; reading the answer to such a request.
#include "ElementMessages.h"
#include "Engine/Stream.h"
#include "Network/Packet.h"

using namespace Ferrox3D;

namespace TestClient {
namespace {

// The game value for which both record writers use their shorter layout.
constexpr int GAME_D = 5;

// v must point at three floats.
void WriteV(CBinaryWriter& w, const float* v) {
    w.WriteFloat(v[0]);
    w.WriteFloat(v[1]);
    w.WriteFloat(v[2]);
}

// The sync message around one record: count 1, size, type, id, the record.
Bytes WrapRecord(int32_t type, int32_t id, CUnlimitedStream& record) {
    // The size field counts the type and id (8 bytes) plus the record, but not itself. For
    // example, a 60-byte record gives 68. The value is cut to 16 bits.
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

// Writes the fields common to every game, then, for GAME_D, only a length-prefixed block. Other
// games get ammunition, armour, an optional block behind a presence byte, and a fixed trailer for
// type 94. Heading is written twice, and a zero vector sits between position and velocity.
void WritePlayerSyncRecord(CBinaryWriter& w, int game, const tPlayerSync& s) {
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
        // For GAME_D the length is written even for an empty block, where it is 0.
        w.WriteUInt16(static_cast<uint16_t>(s.m_Block.size()));
        w.WriteBytes(s.m_Block.data(), s.m_Block.size());
        return;
    }
    w.WriteUInt16(s.m_Ammunition);
    w.WriteUInt16(0);
    w.WriteUInt8(0);
    w.WriteFloat(s.m_Armour);
    w.WriteUInt8(0);
    // A presence byte of 1 is followed by the length and the bytes; an empty block writes only the
    // 0.
    w.WriteUInt8(s.m_Block.empty() ? 0 : 1);
    if (!s.m_Block.empty()) {
        w.WriteUInt16(static_cast<uint16_t>(s.m_Block.size()));
        w.WriteBytes(s.m_Block.data(), s.m_Block.size());
    }
    // Only type 94 adds this trailer: uint16 0, 52 zero bytes, byte 1, uint16 4. Type 30 records
    // end before it.
    if (s.m_Type == 94) {
        const uint8_t opaque[52] = {};
        w.WriteUInt16(0);
        w.WriteBytes(opaque, sizeof(opaque));
        w.WriteUInt8(1);
        w.WriteUInt16(4);
    }
}

Bytes BuildPlayerSync(int game, const tPlayerSync& s) {
    CUnlimitedStream record;
    CBinaryWriter w(&record);
    WritePlayerSyncRecord(w, game, s);
    return WrapRecord(s.m_Type, s.m_Id, record);
}

// Writes a fixed block of 12 floats, then position, 1.0, velocity, a zero vector, uint32 0, health
// and 12 zero bytes. GAME_D stops at that point.
void WriteVehicleSyncRecord(CBinaryWriter& w, int game, const tVehicleSync& s) {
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
        // Kind 1 writes uint32 1 and a zero byte. Every other kind writes one byte holding its low
        // two bits, so 2 gives 2 and 4 gives 0.
        if (s.m_DamageKind == 1) {
            w.WriteUInt32(1);
            w.WriteUInt8(0);
        } else {
            w.WriteUInt8(s.m_DamageKind & 3);
        }
        w.WriteUInt8(0);
    }
}

Bytes BuildVehicleSync(int game, const tVehicleSync& s) {
    CUnlimitedStream record;
    CBinaryWriter w(&record);
    WriteVehicleSyncRecord(w, game, s);
    // Vehicle records always use type 142.
    return WrapRecord(142, s.m_Id, record);
}

Bytes BuildPedVehicleAction(int32_t pedId, uint8_t action, int32_t vehicleId) {
    CUnlimitedStream stream;
    CBinaryWriter w(&stream);
    w.WriteInt32(pedId);
    w.WriteUInt8(action);
    // Only the two enter actions carry the vehicle id; for any other action vehicleId is ignored.
    if (action == PED_ACTION_ENTER || action == PED_ACTION_ENTER_PASSENGER)
        w.WriteInt32(vehicleId);
    return BuildMessage(PACKET_PED_VEHICLE_ACTION, Bytes(stream.GetData(), stream.GetData() + stream.GetLength()));
}

namespace {

// Reference, token, the common and entity parts of the create record.
void WriteLocalRequestHead(CBinaryWriter& w, const tLocalRequest& r) {
    w.WriteInt32(r.m_Reference);
    w.WriteBytes(r.m_Token.data(), r.m_Token.size());
    w.WriteInt32(r.m_Syncer);
    w.WriteInt32(r.m_Parent);
    w.WriteInt32(r.m_Dimension);
    w.WriteString(r.m_Name);
    // The data entry count is 0 or 1. A single entry is its key, the WIRE_INTEGER tag and the
    // value 1.
    w.WriteUInt16(r.m_DataKey.empty() ? 0 : 1);
    if (!r.m_DataKey.empty()) {
        w.WriteString(r.m_DataKey);
        w.WriteUInt8(WIRE_INTEGER);
        w.WriteInt32(1);
    }
    w.WriteInt32(r.m_Model);
    w.WriteUInt8(0);
    w.WriteUInt8(r.m_CreateByte);
}

Bytes FinishLocalRequest(uint32_t id, const tLocalRequest& r, CUnlimitedStream& body) {
    Bytes bytes(body.GetData(), body.GetData() + body.GetLength());
    // The cut is applied first and clamped at zero, and only then is m_Extra appended, so the
    // extra bytes are never cut. For example, 40 bytes with a cut of 5 and 2 extra bytes give 39.
    if (r.m_Cut > 0)
        bytes.resize(bytes.size() > r.m_Cut ? bytes.size() - r.m_Cut : 0);
    bytes.insert(bytes.end(), r.m_Extra.begin(), r.m_Extra.end());
    return BuildMessage(id, bytes);
}

}  // namespace

Bytes BuildLocalVehicleRequest(int game, const tLocalRequest& r, const tVehicleSync& sync) {
    CUnlimitedStream body;
    CBinaryWriter w(&body);
    WriteLocalRequestHead(w, r);
    w.WriteUInt32(0);  // flags: palette colours
    w.WriteUInt8(0);
    for (int i = 0; i < 4; ++i)
        w.WriteUInt8(static_cast<uint8_t>(i + 1));
    WriteVehicleSyncRecord(w, game, sync);
    return FinishLocalRequest(PACKET_CREATE_LOCAL_VEHICLE, r, body);
}

Bytes BuildLocalPedRequest(int game, const tLocalRequest& r, const tPlayerSync& sync) {
    CUnlimitedStream body;
    CBinaryWriter w(&body);
    WriteLocalRequestHead(w, r);
    // The ped type goes between the head and the sync record.
    w.WriteInt32(r.m_PedType);
    WritePlayerSyncRecord(w, game, sync);
    return FinishLocalRequest(PACKET_CREATE_LOCAL_PED, r, body);
}

bool ReadLocalElementResult(const Bytes& payload, tLocalElementResult& result) {
    // Requires exactly the header plus 20 bytes (three int32 fields and the 8-byte token), and
    // rejects any other length without reading. On false, fields read earlier may already be set.
    if (payload.size() != PACKET_HEADER_SIZE + 20)
        return false;
    CMemoryStream stream(payload.data() + PACKET_HEADER_SIZE, payload.size() - PACKET_HEADER_SIZE);
    CBinaryReader r(&stream);
    return r.ReadInt32(result.m_Type) && r.ReadInt32(result.m_Reference) &&
           r.ReadBytes(result.m_Token.data(), result.m_Token.size()) && r.ReadInt32(result.m_Id);
}

}  // namespace TestClient
