// The server listing's messages: what the server tells it (a type byte, then the body) and the log
// lines it sends back. Layouts: docs/protocol.md, "Server listing".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "Engine/LogTypes.h"

constexpr const char* LISTING_SUBPROTOCOL = "ws_serverlisting3";

enum eListingMessage : uint8_t {
    LISTING_ANNOUNCE = 0,
    LISTING_PLAYER_JOINED = 1,
    LISTING_PLAYER_LEFT = 2,
    LISTING_GAME_MODE = 3,
    LISTING_SERVER_NAME = 4,
    LISTING_LOG_LINE = 5,  // listing to server
};

// Announce flags: 0x01 and 0x08 are always set.
constexpr uint8_t LISTING_FLAGS_ALWAYS = 0x09;
constexpr uint8_t LISTING_FLAG_PASSWORD = 0x02;
constexpr uint8_t LISTING_FLAG_CONSOLE = 0x04;  // the server holds its console client
constexpr uint8_t LISTING_ANNOUNCE_VERSION = 1;

struct tListingClient {
    uint32_t m_Slot = 0;
    std::string m_Name;
    std::string m_GameText;
};

struct tListingAnnounce {
    bool m_bPassword = false;
    bool m_bConsole = false;
    std::string m_GameText;  // the game key as configured
    uint32_t m_Protocol = 0;
    uint32_t m_Port = 0;
    uint32_t m_MaxPlayers = 0;
    uint32_t m_PlayerCount = 0;           // the console not counted
    std::vector<tListingClient> m_Clients;  // every occupied slot in slot order, the console's included
    std::string m_ServerName;
    std::string m_GameMode;
    uint32_t m_MinClientVersion[3] = {0, 0, 0};  // major, minor, patch
};

std::string EncodeListingAnnounce(const tListingAnnounce& announce);
std::string EncodeListingPlayerJoined(const tListingClient& client);
std::string EncodeListingPlayerLeft(uint32_t slot);
std::string EncodeListingGameMode(const std::string& gameMode);
std::string EncodeListingServerName(const std::string& serverName);

enum eListingRead {
    LISTING_READ_LOG_LINE,   // a log line, level already within the table
    LISTING_READ_IGNORED,    // a well-formed type the server has no use for
    LISTING_READ_MALFORMED,  // drop it
};

struct tListingLogLine {
    Ferrox3D::eLogType m_Level = Ferrox3D::LOGTYPE_INFO;
    std::string m_Text;  // as received: not yet safe for the console
};

// One message from the listing. A log level past the last one of the table is read as the last.
eListingRead ReadListingMessage(const uint8_t* pData, size_t length, tListingLogLine& line);
