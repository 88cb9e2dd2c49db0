// The query request on the game port: FF FF, magic "ZGP\0", version 1, request type and its flag bytes.
#pragma once
#include <cstddef>
#include <cstdint>

enum eQueryRequestFlags : uint8_t {
    QUERY_REQUEST_INFORMATION = 0x01,
    QUERY_REQUEST_PLAYERS = 0x02,
    QUERY_REQUEST_EXTRA_BYTE = 0x04,
    QUERY_REQUEST_RULES = 0x08,
};

enum eQueryInformationFlags : uint8_t {
    QUERY_INFO_TITLE = 0x01,
    QUERY_INFO_PASSWORD = 0x02,
    QUERY_INFO_SERVER_NAME = 0x04,
    QUERY_INFO_GAME_MODE = 0x08,
    QUERY_INFO_MAP_NAME = 0x10,
    QUERY_INFO_PLAYER_COUNT = 0x20,
    QUERY_INFO_PLAYER_LIMIT = 0x40,
};

enum eQueryPlayerFlags : uint8_t {
    QUERY_PLAYER_SLOT = 0x01,
    QUERY_PLAYER_NAME = 0x02,
    QUERY_PLAYER_EXTRA_BYTE = 0x40,  // one more byte follows the player flags
};

constexpr uint8_t QUERY_MAGIC[4] = {'Z', 'G', 'P', 0};
constexpr uint8_t QUERY_VERSION = 1;
constexpr uint8_t QUERY_TYPE_INFORMATION = 1;

struct tQueryRequest {
    uint8_t m_Type = 0;
    uint8_t m_RequestFlags = 0;      // type 1 only
    uint8_t m_InformationFlags = 0;  // with QUERY_REQUEST_INFORMATION
    uint8_t m_PlayerFlags = 0;       // with QUERY_REQUEST_PLAYERS
};

// True when the datagram starts with FF FF (it belongs to the query protocol, answered or not).
bool IsQueryDatagram(const uint8_t* pData, size_t length);
// Reads a whole request; false on a short read, a wrong magic or version, or a missing flag byte.
// Bytes after the last field are ignored.
bool ReadQueryRequest(const uint8_t* pData, size_t length, tQueryRequest& request);
