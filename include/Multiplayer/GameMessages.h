// Wire form of the game-layer messages clients send (ids 101 to 180): one record per layout, a
// reader that checks every field before anything acts, and a writer that rebuilds the relay.
#pragma once
#include <array>
#include <cstdint>
#include <vector>
#include "Engine/Vector.h"
#include "Multiplayer/PlayerMessages.h"

// int32 ped id: PACKET_PED_JUMP, PACKET_PED_CROUCH, PACKET_PED_UNCROUCH, PACKET_PED_RELAY_148.
struct tPedMessage {
    int32_t m_PedId = -1;
};

// int32 ped id, uint8 value: PACKET_PED_RELAY_144 and 145.
struct tPedByteMessage {
    int32_t m_PedId = -1;
    uint8_t m_Value = 0;
};

// int32 ped id, four uint8: PACKET_PED_RELAY_146.
struct tPedBytesMessage {
    int32_t m_PedId = -1;
    std::array<uint8_t, 4> m_Values{};
};

// int32 ped id, int32 A, int32 B, uint8 C: PACKET_PED_FALL.
struct tPedFallMessage {
    int32_t m_PedId = -1;
    int32_t m_A = 0;
    int32_t m_B = 0;
    uint8_t m_C = 0;
};

// int32 ped id, uint8, int32, int32: PACKET_PED_RELAY_128.
struct tPedRelay128Message {
    int32_t m_PedId = -1;
    uint8_t m_A = 0;
    int32_t m_B = 0;
    int32_t m_C = 0;
};

enum ePedRelay147Kind : uint8_t { PED_RELAY_147_VALUE = 1, PED_RELAY_147_VECTORS = 2 };

// uint8 kind, int32 ped id; kind 1: float value; kind 2: vector, vector, float value. The value
// must lie in (0, 2]; other kinds read no further and are ignored by the handler.
struct tPedRelay147Message {
    uint8_t m_Kind = 0;
    int32_t m_PedId = -1;
    Ferrox3D::CVector3D m_First;
    Ferrox3D::CVector3D m_Second;
    float m_Value = 0.0f;
};

// int32 ped id, int32 killer id, uint8 A, uint8 B: PACKET_PED_WASTED.
struct tPedWastedMessage {
    int32_t m_PedId = -1;
    int32_t m_KillerId = -1;
    uint8_t m_A = 0;
    uint8_t m_B = 0;
};

enum ePedVehicleAction : uint8_t { PED_ACTION_EXIT = 1, PED_ACTION_ENTER = 2, PED_ACTION_ENTER_PASSENGER = 3 };

// int32 ped id, uint8 action; the enter actions carry an int32 vehicle id: PACKET_PED_VEHICLE_ACTION.
struct tPedVehicleActionMessage {
    int32_t m_PedId = -1;
    uint8_t m_Action = 0;
    int32_t m_VehicleId = -1;
};

// int32 vehicle id, uint8 value: PACKET_VEHICLE_ENGINE and PACKET_VEHICLE_TOGGLE.
struct tVehicleValueMessage {
    int32_t m_VehicleId = -1;
    uint8_t m_Value = 0;
};

// int32 pickup id, int32 ped id: PACKET_PICKUP_COLLECTED.
struct tPickupCollectedMessage {
    int32_t m_PickupId = -1;
    int32_t m_PedId = -1;
};

constexpr size_t LOCAL_ELEMENT_TOKEN_SIZE = 8;

// int32 client reference, 8-byte token, then the element's create and sync records, kept as bytes
// for the element type that reads them: PACKET_CREATE_LOCAL_VEHICLE and PACKET_CREATE_LOCAL_PED.
// Records longer than MAX_LOCAL_ELEMENT_RECORDS are not copied; the request is still answered.
struct tLocalElementRequest {
    int32_t m_Reference = -1;
    std::array<uint8_t, LOCAL_ELEMENT_TOKEN_SIZE> m_Token{};
    std::vector<uint8_t> m_Records;
    bool m_bOversized = false;
};

// PACKET_NATIVE_RELAY: uint16 target index, uint16 kind, the rest (at most MAX_NATIVE_RELAY_PAYLOAD
// bytes). PACKET_NATIVE_RELAY_EX puts a uint16 value first. Server to client the target index is
// replaced by the sender's.
struct tNativeRelayMessage {
    bool m_bHasValue = false;
    uint16_t m_Value = 0;
    uint16_t m_Client = 0;
    uint16_t m_Kind = 0;
    std::vector<uint8_t> m_Payload;
};

// uint8 (ignored), int8 session id, int8 session mode: PACKET_SESSION_STATE.
struct tSessionStateMessage {
    int8_t m_SessionId = 0;
    int8_t m_SessionMode = 0;
};

// int8 session id: PACKET_QUICK_MATCH_REQUEST and PACKET_SESSION_JOINED.
struct tSessionIdMessage {
    int8_t m_SessionId = 0;
};

constexpr size_t SESSION_BLOB_MAX = 255;

// uint8 flags (bit 0: a blob follows), then uint8 length and the bytes: PACKET_SESSION_BLOB.
struct tSessionBlobMessage {
    bool m_bHasBlob = false;
    std::vector<uint8_t> m_Blob;  // at most SESSION_BLOB_MAX bytes
};

// uint16 client index: PACKET_SESSION_BLOB_REQUEST.
struct tClientIndexMessage {
    uint16_t m_Client = 0;
};

// uint8 interior: PACKET_CAMERA_INTERIOR.
struct tCameraInteriorMessage {
    uint8_t m_Interior = 0;
};

using tFileDigest = std::array<uint32_t, 4>;

// Client to server PACKET_FILE_CHECK: uint32 count, then four uint32 per file. The reader never
// refuses: a missing count and missing digests are for the check to judge.
struct tFileCheckAnswer {
    bool m_bHasCount = false;
    uint32_t m_Count = 0;
    std::vector<tFileDigest> m_Digests;  // the complete ones that arrived, at most m_Count
};

bool ReadPedMessage(tMessageReader& in, tPedMessage& message);
bool ReadPedByteMessage(tMessageReader& in, tPedByteMessage& message);
bool ReadPedBytesMessage(tMessageReader& in, tPedBytesMessage& message);
bool ReadPedFallMessage(tMessageReader& in, tPedFallMessage& message);
bool ReadPedRelay128Message(tMessageReader& in, tPedRelay128Message& message);
bool ReadPedRelay147Message(tMessageReader& in, tPedRelay147Message& message);
bool ReadPedWastedMessage(tMessageReader& in, tPedWastedMessage& message);
bool ReadPedVehicleActionMessage(tMessageReader& in, tPedVehicleActionMessage& message);
bool ReadVehicleValueMessage(tMessageReader& in, tVehicleValueMessage& message);
bool ReadPickupCollectedMessage(tMessageReader& in, tPickupCollectedMessage& message);
bool ReadLocalElementRequest(tMessageReader& in, tLocalElementRequest& message);
bool ReadNativeRelayMessage(tMessageReader& in, tNativeRelayMessage& message);
bool ReadNativeRelayExMessage(tMessageReader& in, tNativeRelayMessage& message);
bool ReadSessionStateMessage(tMessageReader& in, tSessionStateMessage& message);
bool ReadSessionIdMessage(tMessageReader& in, tSessionIdMessage& message);
bool ReadSessionBlobMessage(tMessageReader& in, tSessionBlobMessage& message);
bool ReadClientIndexMessage(tMessageReader& in, tClientIndexMessage& message);
bool ReadCameraInteriorMessage(tMessageReader& in, tCameraInteriorMessage& message);
bool ReadFileCheckAnswer(tMessageReader& in, tFileCheckAnswer& message);

// Relays rebuilt from the parsed fields, into a packet of the message's id.
void WritePedMessage(Packet& packet, const tPedMessage& message);
void WritePedByteMessage(Packet& packet, const tPedByteMessage& message);
void WritePedBytesMessage(Packet& packet, const tPedBytesMessage& message);
void WritePedFallMessage(Packet& packet, const tPedFallMessage& message);
void WritePedRelay128Message(Packet& packet, const tPedRelay128Message& message);
void WritePedRelay147Message(Packet& packet, const tPedRelay147Message& message);
// Server to client: the sender's index in place of the target's.
void WriteNativeRelayMessage(Packet& packet, const tNativeRelayMessage& message, uint16_t senderIndex);
// Client to server forms, for clients and tests.
void WriteFileCheckAnswer(Packet& packet, const std::vector<tFileDigest>& digests);
