// The remote console's messages: the frames a console client sends and the packets it gets back.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "Engine/LogTypes.h"

// Client to server.
constexpr uint32_t RCON_COMMAND = 1;  // string command line
constexpr uint32_t RCON_AUTH = 2;     // string password
// Server to client.
constexpr uint32_t RCON_LOG = 1;          // uint8 log level, string text
constexpr uint32_t RCON_AUTH_RESULT = 2;  // uint8: 1 accepted, 0 refused

// The byte in front of every frame a client sends: the first byte of the frame's payload, not
// part of the WebSocket framing.
constexpr uint8_t RCON_FRAME_LEAD = 0x86;

struct tRConMessage {
    uint32_t m_Id = 0;
    std::string m_Text;    // the command line or the password
    bool m_bText = false;  // the text could be read; a short or over-long one leaves it empty
};

// Lead byte, uint32 PACKET_MAGIC, uint32 id, then the body. False when the frame does not match
// that layout; the text is read for RCON_COMMAND and RCON_AUTH only.
bool ReadRConMessage(std::string_view frame, tRConMessage& message);

// Whole packets (magic, id, body) for a binary WebSocket frame.
std::string MakeRConLog(Ferrox3D::eLogType level, std::string_view text);
std::string MakeRConAuthResult(bool bAccepted);
