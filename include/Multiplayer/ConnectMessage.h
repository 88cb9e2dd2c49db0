// Reading a client's connect message field by field, each length checked before it is used.
#pragma once
#include <cstdint>
#include <string>
#include "Engine/Stream.h"

struct tMessageReader;

// The fields in wire order; reading stops at the first field that is short or out of range, and
// every later field stays absent. The handshake then refuses at the first absent field it needs.
struct tConnectMessage {
    bool m_bHasProtocol = false;
    uint32_t m_Protocol = 0;
    bool m_bHasVersion = false;
    uint32_t m_Version[4] = {0, 0, 0, 0};
    bool m_bHasPassword = false;
    std::string m_Password;
    bool m_bHasNickname = false;  // false also for a nickname that IsValidNickname refuses
    std::string m_Nickname;
    bool m_bHasGame = false;
    uint8_t m_Game = 0;
};

// Never malformed as a whole: what is missing or wrong is told by the absent fields.
bool ReadConnectMessage(tMessageReader& in, tConnectMessage& message);

// A nickname is 1 to MAX_NICKNAME_LENGTH bytes of well-formed UTF-8 without control characters
// (C0, DEL, C1) and without the bidirectional embeddings, overrides and isolates (U+202A to
// U+202E, U+2066 to U+2069) that would let a name rearrange the log line it appears in.
bool IsValidNickname(const std::string& nickname);
