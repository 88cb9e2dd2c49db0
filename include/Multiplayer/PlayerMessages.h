// Wire form of the messages a client sends after the handshake (readers that check every field and
// limit before anything acts) and of chat and network events sent to clients.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Engine/ArgumentArray.h"
#include "Engine/Stream.h"
#include "Network/Packet.h"
#include "Scripting/KeyBinds.h"

// One received message body being read. Every reader takes this and its message record, and
// returns false for a malformed body; a reader that can say more than "malformed" leaves the log
// lines (already cut short and printable) in m_Failures.
struct tMessageReader {
    Ferrox3D::Stream* m_pStream = nullptr;
    Ferrox3D::INetObjectResolver* m_pResolver = nullptr;  // element ids inside values
    std::vector<std::string> m_Failures;
};

struct tChatMessage {
    std::string m_Text;
};

struct tCommandMessage {
    std::string m_Command;
    std::string m_Parameters;
};

struct tNetworkEventMessage {
    std::string m_Name;
    Ferrox3D::Strong<Ferrox3D::CArgumentArray> m_pArguments;
};

// A peer's text as a log line repeats it: at most MAX_ECHOED_NAME bytes, made printable.
std::string EchoedName(const std::string& text);

// Client to server PACKET_CHAT: uint32 length (1 to MAX_CHAT_LENGTH), the bytes. The text ends at
// its first NUL; an empty text is refused.
bool ReadChatMessage(tMessageReader& in, tChatMessage& message);
// Client to server PACKET_COMMAND: uint32 length and command bytes (1 to MAX_COMMAND_LENGTH), uint32
// length and parameter bytes (0 to COMMAND_PARAMETERS_MAX).
bool ReadCommandMessage(tMessageReader& in, tCommandMessage& message);
// PACKET_NETWORK_EVENT: string name (at most MAX_NETWORK_EVENT_NAME bytes), then an argument array
// of at most MAX_WIRE_VALUES values; element ids resolve through the reader's resolver. Unreadable
// arguments leave the value reader's reason and "Failed to read network arguments for network
// event NAME." in m_Failures.
bool ReadNetworkEventMessage(tMessageReader& in, tNetworkEventMessage& message);
// Client to server PACKET_KEY_EVENT: uint8 flags (bit 0 down), uint32 scan code, uint32 key code,
// uint16 modifiers, int32 repeat count; all 15 bytes must be there.
bool ReadKeyEventMessage(tMessageReader& in, Ferrox3D::tKeyEventMessage& message);

// Server to client PACKET_CHAT: uint32 length, uint32 colour, the bytes.
void WriteChatMessage(Packet& packet, const char* text, size_t length, uint32_t colour);
// PACKET_NETWORK_EVENT; false (the packet unusable) when a value cannot go on the wire.
bool WriteNetworkEventMessage(Packet& packet, const char* name, const Ferrox3D::CArgumentArray& arguments);
