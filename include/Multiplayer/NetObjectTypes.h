// Element type masks, network object flags and per-client state bits of network objects.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Ferrox3D {

constexpr int32_t INVALID_NETWORK_ID = -1;

// Each kind adds one bit to its base's bits, so "is a kind" is (type & kind) == kind.
enum eElementType : int32_t {
    ELEMENT_ELEMENT = 0,
    ELEMENT_TRANSFORMABLE = 2,
    ELEMENT_ENTITY = 6,
    ELEMENT_PHYSICAL = 14,
    ELEMENT_PED = 30,
    ELEMENT_PLAYER = 94,
    ELEMENT_VEHICLE = 142,
    ELEMENT_BLIP = 258,
    ELEMENT_OBJECT = 526,
    ELEMENT_BUILDING = 1030,
    ELEMENT_TRAIN = 2190,
    ELEMENT_PICKUP = 4098,
    ELEMENT_MARKER = 8194,
};

enum eNetObjectFlag : uint32_t {
    NETOBJECT_REGISTERED = 1u << 0,
    NETOBJECT_DELETING = 1u << 1,
    NETOBJECT_ON_ALL_DIMENSIONS = 1u << 2,
    NETOBJECT_FORCED_SYNCER = 1u << 3,
    NETOBJECT_FIND_SYNCER = 1u << 4,
    NETOBJECT_SEND_SYNC = 1u << 5,
    NETOBJECT_DISTANCE_STREAMING = 1u << 6,
    NETOBJECT_ALWAYS_EXIST_FOR_SYNCER = 1u << 7,
    NETOBJECT_DEFAULT_EXISTANCE = 1u << 8,
    NETOBJECT_TRANSIENT = 1u << 9,
    NETOBJECT_ONLY_SYNC_IF_DETACHED = 1u << 10,
    NETOBJECT_NETWORKED = 1u << 11,
};
constexpr uint32_t NETOBJECT_FLAG_COUNT = 12;
constexpr uint32_t NETOBJECT_DEFAULT_FLAGS =
    NETOBJECT_FIND_SYNCER | NETOBJECT_SEND_SYNC | NETOBJECT_DEFAULT_EXISTANCE | NETOBJECT_NETWORKED;  // 0x930

// One byte per client index; the other bits are kept but mean nothing to the server.
enum eClientStateBit : uint8_t {
    CLIENT_STATE_CREATED = 1u << 0,
    CLIENT_STATE_EXISTS = 1u << 2,
};
constexpr uint8_t CLIENT_STATE_DEFAULT = CLIENT_STATE_EXISTS;
constexpr size_t CLIENT_STATE_SLOTS = 256;

constexpr size_t NETOBJECT_MAX_CHILDREN = 8;

}  // namespace Ferrox3D
