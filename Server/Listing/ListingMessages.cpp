// Server listing messages: the encoders of the server's messages and the reader of the listing's.
#include "Server/Listing/ListingMessages.h"
#include <algorithm>
#include "Engine/BinaryIO.h"
#include "Engine/Limits.h"
#include "Engine/Stream.h"

using namespace Ferrox3D;

namespace {

// Copies the bytes written so far into a string, the form the messages are handed on in.
std::string Bytes(CUnlimitedStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetLength());
}

void WriteClient(CBinaryWriter& writer, const tListingClient& client) {
    writer.WriteVarint(client.m_Slot);
    writer.WriteString(client.m_Name);
    writer.WriteString(client.m_GameText);
}

// Shared layout of the game-mode and server-name messages: the type byte, then the string.
std::string TextMessage(eListingMessage type, const std::string& text) {
    CUnlimitedStream stream;
    CBinaryWriter writer(&stream);
    writer.WriteUInt8(type);
    writer.WriteString(text);
    return Bytes(stream);
}

}  // namespace

// One message holding the whole server state: header bytes, numbers, the client list, the names
// and the minimum client version.
std::string EncodeListingAnnounce(const tListingAnnounce& announce) {
    CUnlimitedStream stream;
    CBinaryWriter writer(&stream);
    writer.WriteUInt8(LISTING_ANNOUNCE);
    // For example, console and password both set give 0x09 | 0x04 | 0x02 = 0x0F.
    uint8_t flags = LISTING_FLAGS_ALWAYS;
    if (announce.m_bConsole)
        flags |= LISTING_FLAG_CONSOLE;
    if (announce.m_bPassword)
        flags |= LISTING_FLAG_PASSWORD;
    writer.WriteUInt8(flags);
    // The order of these writes is the message layout; moving one changes the format.
    writer.WriteUInt8(LISTING_ANNOUNCE_VERSION);
    writer.WriteString(announce.m_GameText);
    writer.WriteVarint(announce.m_Protocol);
    writer.WriteVarint(announce.m_Port);
    writer.WriteVarint(announce.m_MaxPlayers);
    writer.WriteVarint(announce.m_PlayerCount);
    // Each client is slot, name and game text, the same fields as the player-joined message.
    for (const tListingClient& client : announce.m_Clients)
        WriteClient(writer, client);
    writer.WriteString(announce.m_ServerName);
    writer.WriteString(announce.m_GameMode);
    for (uint32_t part : announce.m_MinClientVersion)
        writer.WriteVarint(part);
    return Bytes(stream);
}

std::string EncodeListingPlayerJoined(const tListingClient& client) {
    CUnlimitedStream stream;
    CBinaryWriter writer(&stream);
    writer.WriteUInt8(LISTING_PLAYER_JOINED);
    WriteClient(writer, client);
    return Bytes(stream);
}

std::string EncodeListingPlayerLeft(uint32_t slot) {
    CUnlimitedStream stream;
    CBinaryWriter writer(&stream);
    writer.WriteUInt8(LISTING_PLAYER_LEFT);
    writer.WriteVarint(slot);
    return Bytes(stream);
}

std::string EncodeListingGameMode(const std::string& gameMode) { return TextMessage(LISTING_GAME_MODE, gameMode); }

std::string EncodeListingServerName(const std::string& serverName) {
    return TextMessage(LISTING_SERVER_NAME, serverName);
}

eListingRead ReadListingMessage(const uint8_t* pData, size_t length, tListingLogLine& line) {
    // Rejected before any parsing, so an oversized message costs no read.
    if (length > LISTING_MAX_INCOMING_MESSAGE)
        return LISTING_READ_MALFORMED;
    CMemoryStream stream(pData, length);
    CBinaryReader reader(&stream);
    uint32_t type = 0;
    if (!reader.ReadVarint(type))
        return LISTING_READ_MALFORMED;
    // Only the type is checked for these, so their bodies may hold anything.
    if (type != LISTING_LOG_LINE)
        return LISTING_READ_IGNORED;
    uint32_t level = 0;
    std::string text;
    // The string is bounded by the same limit, and a truncated level or string counts as
    // malformed.
    if (!reader.ReadVarint(level) || !reader.ReadString(text, LISTING_MAX_INCOMING_MESSAGE))
        return LISTING_READ_MALFORMED;
    // The level picks a prefix and a colour from a table of seven: a larger one is the last.
    line.m_Level = static_cast<eLogType>(std::min<uint32_t>(level, LOGTYPE_CRITICAL));
    // Moved out only on success; on any other result line keeps its defaults.
    line.m_Text = std::move(text);
    return LISTING_READ_LOG_LINE;
}
