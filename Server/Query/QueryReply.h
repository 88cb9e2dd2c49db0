// The query snapshot (what a query may see of the server) and the reply built from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "Server/Query/QueryRequest.h"

constexpr size_t QUERY_TEXT_LIMIT = 255;  // snapshot texts; a qstring carries at most 254 of the bytes
constexpr size_t QUERY_ENTRY_LIMIT = 256;  // players or rules kept in a snapshot

struct tQueryPlayer {
    uint8_t m_Slot = 0;
    std::string m_Name;
};

struct tQuerySnapshot {
    uint8_t m_GameId = 0;
    std::string m_Title;
    bool m_bPassword = false;
    std::string m_ServerName;
    std::string m_GameMode;
    std::string m_MapName;
    uint8_t m_PlayerCount = 0;
    uint8_t m_PlayerLimit = 0;
    std::vector<tQueryPlayer> m_Players;
    std::vector<std::pair<std::string, std::string>> m_Rules;
};

// The reply to a well-formed request, at most replyLimit bytes (at least 1100, so the header and the
// information fields always fit). The player and rule sections are filled in that order with the
// entries that still fit; each count byte tells how many entries follow it.
std::vector<uint8_t> WriteQueryReply(const tQueryRequest& request, const tQuerySnapshot& snapshot, size_t replyLimit);
