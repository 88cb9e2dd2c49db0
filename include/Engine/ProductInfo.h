// Product facts: names and versions of the engine and the server, the network protocol version and
// the games. The user agent, the log banner, the "Version" rule, script constants and "-version"
// all read them from here.
#pragma once
#include <cstdint>

struct tProductVersion {
    int m_Major;
    int m_Minor;
    int m_Patch;
};

constexpr const char* ENGINE_NAME = "Ferrox3D";      // user agent piece "Ferrox3D/1.2.0"
constexpr const char* ENGINE_SHORT_NAME = "Ferrox";  // log banner "Ferrox 1.2.0"
constexpr tProductVersion ENGINE_VERSION{1, 2, 0};

constexpr const char* SERVER_PRODUCT_NAME = "KestroServer";
constexpr tProductVersion SERVER_VERSION{1, 6, 1};
constexpr const char* QUERY_PRODUCT_TITLE = "Kestro";  // the product title of query replies
constexpr const char* SERVER_VERSION_TEXT = "1.6.1";  // SERVER_VERSION as text, for the rule and the user agent

// Clients announce it in their connect message; any other value is refused.
constexpr uint32_t NETWORK_PROTOCOL_VERSION = 29;

enum eGameId {
    GAME_UNKNOWN = 0,
    GAME_URBO_A = 1,
    GAME_URBO_B = 2,
    GAME_URBO_C = 3,
    GAME_URBO_D = 5,
    GAME_TORNO = 7,
    GAME_KASTRO_ONE = 10,
    GAME_KASTRO_TWO = 11,
    GAME_KASTRO_THREE = 12,
    GAME_KASTRO_ONE_RM = 13,
};

struct tGameInfo {
    eGameId m_Id;
    const char* m_ConstantName;  // script constant
    const char* m_ConfigText;    // the `game` configuration text; null: a server cannot run it
};

constexpr tGameInfo GAMES[] = {
    {GAME_UNKNOWN, "GAME_UNKNOWN", nullptr},
    {GAME_URBO_A, "GAME_URBO_A", "urbo:a"},
    {GAME_URBO_B, "GAME_URBO_B", "urbo:b"},
    {GAME_URBO_C, "GAME_URBO_C", "urbo:c"},
    {GAME_URBO_D, "GAME_URBO_D", "urbo:d"},
    {GAME_TORNO, "GAME_TORNO", "torno"},
    {GAME_KASTRO_ONE, "GAME_KASTRO_ONE", nullptr},
    {GAME_KASTRO_TWO, "GAME_KASTRO_TWO", nullptr},
    {GAME_KASTRO_THREE, "GAME_KASTRO_THREE", nullptr},
    {GAME_KASTRO_ONE_RM, "GAME_KASTRO_ONE_RM", nullptr},
};

constexpr const char* DEFAULT_GAME_TEXT = "urbo:a";
