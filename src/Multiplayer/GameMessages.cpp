// Readers and writers of the game-layer messages clients send.
#include "Multiplayer/GameMessages.h"
#include <algorithm>
#include "Engine/BinaryIO.h"
#include "Engine/Limits.h"

using namespace Ferrox3D;

namespace {

bool ReadVector(CBinaryReader& in, CVector3D& vector) {
    return in.ReadFloat(vector.x) && in.ReadFloat(vector.y) && in.ReadFloat(vector.z);
}

void WriteVector(CBinaryWriter& out, const CVector3D& vector) {
    out.WriteFloat(vector.x);
    out.WriteFloat(vector.y);
    out.WriteFloat(vector.z);
}

// Reinterprets the raw byte as two's complement, so 0xFF becomes -1.
bool ReadInt8(CBinaryReader& in, int8_t& value) {
    uint8_t raw;
    if (!in.ReadUInt8(raw))
        return false;
    value = static_cast<int8_t>(raw);
    return true;
}

// Everything left in the message, at most maxLength bytes.
bool ReadRest(CBinaryReader& in, std::vector<uint8_t>& bytes, size_t maxLength = MAX_INCOMING_PACKET) {
    // Fails before reading anything when more is left than the cap. For example, 10 bytes left
    // with a cap of 8 rejects the message.
    if (in.Remaining() > maxLength)
        return false;
    bytes.resize(static_cast<size_t>(in.Remaining()));
    // An empty rest gives an empty vector and succeeds without calling ReadBytes.
    return bytes.empty() || in.ReadBytes(bytes.data(), bytes.size());
}

// A value the relay accepts: 0 < value <= 2 (NaN fails both comparisons).
bool IsRelay147Value(float value) { return value > 0.0f && value <= 2.0f; }

}  // namespace

bool ReadPedMessage(tMessageReader& in, tPedMessage& message) {
    return CBinaryReader(in.m_pStream).ReadInt32(message.m_PedId);
}

bool ReadPedByteMessage(tMessageReader& in, tPedByteMessage& message) {
    CBinaryReader reader(in.m_pStream);
    return reader.ReadInt32(message.m_PedId) && reader.ReadUInt8(message.m_Value);
}

bool ReadPedBytesMessage(tMessageReader& in, tPedBytesMessage& message) {
    CBinaryReader reader(in.m_pStream);
    // Reads exactly as many bytes as the fixed array holds, after the ped id.
    return reader.ReadInt32(message.m_PedId) && reader.ReadBytes(message.m_Values.data(), message.m_Values.size());
}

bool ReadPedFallMessage(tMessageReader& in, tPedFallMessage& message) {
    CBinaryReader reader(in.m_pStream);
    return reader.ReadInt32(message.m_PedId) && reader.ReadInt32(message.m_A) && reader.ReadInt32(message.m_B) &&
           reader.ReadUInt8(message.m_C);
}

bool ReadPedRelay128Message(tMessageReader& in, tPedRelay128Message& message) {
    CBinaryReader reader(in.m_pStream);
    return reader.ReadInt32(message.m_PedId) && reader.ReadUInt8(message.m_A) && reader.ReadInt32(message.m_B) &&
           reader.ReadInt32(message.m_C);
}

// The kind byte comes before the ped id, and it decides which fields follow.
bool ReadPedRelay147Message(tMessageReader& in, tPedRelay147Message& message) {
    CBinaryReader reader(in.m_pStream);
    if (!reader.ReadUInt8(message.m_Kind) || !reader.ReadInt32(message.m_PedId))
        return false;
    switch (message.m_Kind) {
    case PED_RELAY_147_VALUE:
        return reader.ReadFloat(message.m_Value) && IsRelay147Value(message.m_Value);
    case PED_RELAY_147_VECTORS:
        return ReadVector(reader, message.m_First) && ReadVector(reader, message.m_Second) &&
               reader.ReadFloat(message.m_Value) && IsRelay147Value(message.m_Value);
    // Only the ped id is read. Value and vectors are left untouched, and the message is still
    // accepted.
    default:
        return true;  // a kind the server does not relay
    }
}

bool ReadPedWastedMessage(tMessageReader& in, tPedWastedMessage& message) {
    CBinaryReader reader(in.m_pStream);
    return reader.ReadInt32(message.m_PedId) && reader.ReadInt32(message.m_KillerId) && reader.ReadUInt8(message.m_A) &&
           reader.ReadUInt8(message.m_B);
}

bool ReadPedVehicleActionMessage(tMessageReader& in, tPedVehicleActionMessage& message) {
    CBinaryReader reader(in.m_pStream);
    if (!reader.ReadInt32(message.m_PedId) || !reader.ReadUInt8(message.m_Action))
        return false;
    // Only the two enter actions carry a vehicle id. For any other action, m_VehicleId is not
    // written.
    if (message.m_Action == PED_ACTION_ENTER || message.m_Action == PED_ACTION_ENTER_PASSENGER)
        return reader.ReadInt32(message.m_VehicleId);
    return true;
}

bool ReadVehicleValueMessage(tMessageReader& in, tVehicleValueMessage& message) {
    CBinaryReader reader(in.m_pStream);
    return reader.ReadInt32(message.m_VehicleId) && reader.ReadUInt8(message.m_Value);
}

bool ReadPickupCollectedMessage(tMessageReader& in, tPickupCollectedMessage& message) {
    CBinaryReader reader(in.m_pStream);
    return reader.ReadInt32(message.m_PickupId) && reader.ReadInt32(message.m_PedId);
}

bool ReadLocalElementRequest(tMessageReader& in, tLocalElementRequest& message) {
    CBinaryReader reader(in.m_pStream);
    if (!reader.ReadInt32(message.m_Reference) || !reader.ReadBytes(message.m_Token.data(), message.m_Token.size()))
        return false;
    // An oversized record block is flagged and accepted without being read, so m_Records is left
    // as it was. Otherwise ReadRest reads all of it under the same cap.
    message.m_bOversized = reader.Remaining() > MAX_LOCAL_ELEMENT_RECORDS;
    return message.m_bOversized || ReadRest(reader, message.m_Records, MAX_LOCAL_ELEMENT_RECORDS);
}

bool ReadNativeRelayMessage(tMessageReader& in, tNativeRelayMessage& message) {
    CBinaryReader reader(in.m_pStream);
    message.m_bHasValue = false;
    // The client index read here is not echoed back: WriteNativeRelayMessage puts the sender's
    // index in its place.
    return reader.ReadUInt16(message.m_Client) && reader.ReadUInt16(message.m_Kind) &&
           ReadRest(reader, message.m_Payload, MAX_NATIVE_RELAY_PAYLOAD);
}

bool ReadNativeRelayExMessage(tMessageReader& in, tNativeRelayMessage& message) {
    CBinaryReader reader(in.m_pStream);
    message.m_bHasValue = true;
    // Same layout as the plain relay message, with an extra uint16 value in front. m_bHasValue
    // tells the writer to emit it.
    return reader.ReadUInt16(message.m_Value) && reader.ReadUInt16(message.m_Client) &&
           reader.ReadUInt16(message.m_Kind) && ReadRest(reader, message.m_Payload, MAX_NATIVE_RELAY_PAYLOAD);
}

bool ReadSessionStateMessage(tMessageReader& in, tSessionStateMessage& message) {
    CBinaryReader reader(in.m_pStream);
    uint8_t ignored;
    // The first byte is read only to step past it.
    return reader.ReadUInt8(ignored) && ReadInt8(reader, message.m_SessionId) && ReadInt8(reader, message.m_SessionMode);
}

bool ReadSessionIdMessage(tMessageReader& in, tSessionIdMessage& message) {
    CBinaryReader reader(in.m_pStream);
    return ReadInt8(reader, message.m_SessionId);
}

bool ReadSessionBlobMessage(tMessageReader& in, tSessionBlobMessage& message) {
    CBinaryReader reader(in.m_pStream);
    uint8_t flags;
    if (!reader.ReadUInt8(flags))
        return false;
    // Only bit 0 of the flags byte is looked at. When it is clear, no blob follows and the message
    // ends there.
    message.m_bHasBlob = (flags & 1) != 0;
    if (!message.m_bHasBlob)
        return true;
    uint8_t length;
    // The length is checked against the bytes actually left before the resize, so a length byte of
    // up to 255 can never allocate more than the stream can fill.
    if (!reader.ReadUInt8(length) || length > reader.Remaining())
        return false;
    message.m_Blob.resize(length);
    return length == 0 || reader.ReadBytes(message.m_Blob.data(), length);
}

bool ReadClientIndexMessage(tMessageReader& in, tClientIndexMessage& message) {
    return CBinaryReader(in.m_pStream).ReadUInt16(message.m_Client);
}

bool ReadCameraInteriorMessage(tMessageReader& in, tCameraInteriorMessage& message) {
    return CBinaryReader(in.m_pStream).ReadUInt8(message.m_Interior);
}

bool ReadFileCheckAnswer(tMessageReader& in, tFileCheckAnswer& message) {
    CBinaryReader reader(in.m_pStream);
    message.m_bHasCount = reader.ReadUInt32(message.m_Count);
    if (!message.m_bHasCount)
        return true;
    // Counts only whole digests in the stream. The reserve below is therefore bounded by the data,
    // not by the claimed count: a count of one million with three whole digests left reserves
    // three.
    uint64_t complete = reader.Remaining() / sizeof(tFileDigest);
    message.m_Digests.reserve(static_cast<size_t>(std::min<uint64_t>(complete, message.m_Count)));
    tFileDigest digest;
    // Stops at the claimed count or at the first incomplete digest. Words from a partial digest
    // are discarded, so m_Digests may end up shorter than m_Count.
    while (message.m_Digests.size() < message.m_Count && reader.ReadUInt32(digest[0]) && reader.ReadUInt32(digest[1]) &&
           reader.ReadUInt32(digest[2]) && reader.ReadUInt32(digest[3]))
        message.m_Digests.push_back(digest);
    // Missing digests do not fail the read; a caller compares m_Digests.size() with m_Count.
    return true;
}

void WritePedMessage(Packet& packet, const tPedMessage& message) { CBinaryWriter(&packet).WriteInt32(message.m_PedId); }

void WritePedByteMessage(Packet& packet, const tPedByteMessage& message) {
    CBinaryWriter writer(&packet);
    writer.WriteInt32(message.m_PedId);
    writer.WriteUInt8(message.m_Value);
}

void WritePedBytesMessage(Packet& packet, const tPedBytesMessage& message) {
    CBinaryWriter writer(&packet);
    writer.WriteInt32(message.m_PedId);
    writer.WriteBytes(message.m_Values.data(), message.m_Values.size());
}

void WritePedFallMessage(Packet& packet, const tPedFallMessage& message) {
    CBinaryWriter writer(&packet);
    writer.WriteInt32(message.m_PedId);
    writer.WriteInt32(message.m_A);
    writer.WriteInt32(message.m_B);
    writer.WriteUInt8(message.m_C);
}

void WritePedRelay128Message(Packet& packet, const tPedRelay128Message& message) {
    CBinaryWriter writer(&packet);
    writer.WriteInt32(message.m_PedId);
    writer.WriteUInt8(message.m_A);
    writer.WriteInt32(message.m_B);
    writer.WriteInt32(message.m_C);
}

// Mirrors ReadPedRelay147Message: kind, ped id, then the two vectors for the vector kind, and the
// float for both known kinds.
void WritePedRelay147Message(Packet& packet, const tPedRelay147Message& message) {
    CBinaryWriter writer(&packet);
    writer.WriteUInt8(message.m_Kind);
    writer.WriteInt32(message.m_PedId);
    if (message.m_Kind == PED_RELAY_147_VECTORS) {
        WriteVector(writer, message.m_First);
        WriteVector(writer, message.m_Second);
    }
    if (message.m_Kind == PED_RELAY_147_VALUE || message.m_Kind == PED_RELAY_147_VECTORS)
        writer.WriteFloat(message.m_Value);
}

void WriteNativeRelayMessage(Packet& packet, const tNativeRelayMessage& message, uint16_t senderIndex) {
    CBinaryWriter writer(&packet);
    if (message.m_bHasValue)
        writer.WriteUInt16(message.m_Value);
    // The sender's index replaces the client index the sender supplied.
    writer.WriteUInt16(senderIndex);
    writer.WriteUInt16(message.m_Kind);
    if (!message.m_Payload.empty())
        writer.WriteBytes(message.m_Payload.data(), message.m_Payload.size());
}

void WriteFileCheckAnswer(Packet& packet, const std::vector<tFileDigest>& digests) {
    CBinaryWriter writer(&packet);
    // Same layout as ReadFileCheckAnswer reads: a uint32 count, then each digest's words in order.
    writer.WriteUInt32(static_cast<uint32_t>(digests.size()));
    for (const tFileDigest& digest : digests)
        for (uint32_t word : digest)
            writer.WriteUInt32(word);
}
