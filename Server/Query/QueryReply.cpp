// Writer of query replies: header, information fields, then players and rules within the size cap.
#include "Server/Query/QueryReply.h"
#include <algorithm>

namespace {

constexpr size_t QSTRING_TEXT_LIMIT = 254;
constexpr size_t SECTION_ENTRY_LIMIT = 255;  // a count byte

// The size a qstring takes: a length byte, up to 254 text bytes and a terminating 0. A 300-byte
// text takes 256.
size_t QStringSize(const std::string& text) { return 2 + std::min(text.size(), QSTRING_TEXT_LIMIT); }

class CReplyWriter {
public:
    explicit CReplyWriter(size_t limit) : m_Limit(limit) { m_Bytes.reserve(limit); }

    void Byte(uint8_t value) { m_Bytes.push_back(value); }
    void Bytes(const uint8_t* pData, size_t count) { m_Bytes.insert(m_Bytes.end(), pData, pData + count); }
    // Length byte n + 1, n bytes of text, then a 0 byte.
    void QString(const std::string& text) {
        // Longer texts are cut at byte 254, so the length byte is at most 255.
        size_t n = std::min(text.size(), QSTRING_TEXT_LIMIT);
        Byte(static_cast<uint8_t>(n + 1));
        Bytes(reinterpret_cast<const uint8_t*>(text.data()), n);
        Byte(0);
    }
    // Returns 0 rather than wrapping once the buffer has reached the limit. The write methods
    // never check the limit themselves; the section writers consult Room before writing.
    size_t Room() const { return m_Limit > m_Bytes.size() ? m_Limit - m_Bytes.size() : 0; }
    std::vector<uint8_t> Take() { return std::move(m_Bytes); }

private:
    size_t m_Limit;
    std::vector<uint8_t> m_Bytes;
};

void WriteInformation(CReplyWriter& out, uint8_t flags, const tQuerySnapshot& snapshot) {
    // The echoed flags byte tells the reader which fields follow. The fields then appear in bit
    // order.
    out.Byte(flags);
    if (flags & QUERY_INFO_TITLE)
        out.QString(snapshot.m_Title);
    if (flags & QUERY_INFO_PASSWORD)
        out.Byte(snapshot.m_bPassword ? 5 : 4);
    if (flags & QUERY_INFO_SERVER_NAME)
        out.QString(snapshot.m_ServerName);
    if (flags & QUERY_INFO_GAME_MODE)
        out.QString(snapshot.m_GameMode);
    if (flags & QUERY_INFO_MAP_NAME)
        out.QString(snapshot.m_MapName);
    if (flags & QUERY_INFO_PLAYER_COUNT)
        out.Byte(snapshot.m_PlayerCount);
    if (flags & QUERY_INFO_PLAYER_LIMIT)
        out.Byte(snapshot.m_PlayerLimit);
}

size_t PlayerEntrySize(uint8_t flags, const tQueryPlayer& player) {
    // Measured exactly as the loop in WritePlayers writes an entry, so the size check and the
    // bytes written agree.
    return ((flags & QUERY_PLAYER_SLOT) ? 1 : 0) + ((flags & QUERY_PLAYER_NAME) ? QStringSize(player.m_Name) : 0);
}

// room: bytes this section may use, its count byte included.
void WritePlayers(CReplyWriter& out, uint8_t flags, const std::vector<tQueryPlayer>& players, size_t room) {
    size_t count = 0;
    size_t used = 2;  // the count byte and the player-flags byte
    // Takes players while the next whole entry still fits. For example, with room 10 and slot plus
    // name, names "ab" and "cde" cost 5 and 6: used goes 2 → 7, and 7 + 6 = 13 > 10, so count is
    // 1. The count never exceeds 255 because it is a single byte.
    while (count < std::min(players.size(), SECTION_ENTRY_LIMIT) && used + PlayerEntrySize(flags, players[count]) <= room)
        used += PlayerEntrySize(flags, players[count++]);
    out.Byte(static_cast<uint8_t>(count));
    // With no players fitting, only the count byte is written; the flags byte is left out.
    if (count == 0)
        return;
    out.Byte(flags);
    for (size_t i = 0; i < count; ++i) {
        if (flags & QUERY_PLAYER_SLOT)
            out.Byte(players[i].m_Slot);
        if (flags & QUERY_PLAYER_NAME)
            out.QString(players[i].m_Name);
    }
}

void WriteRules(CReplyWriter& out, const std::vector<std::pair<std::string, std::string>>& rules) {
    size_t count = 0;
    // used starts at 1 for the count byte. Room does not shrink during the loop, because nothing
    // is written until the count is known.
    size_t used = 1;
    auto size = [](const auto& rule) { return QStringSize(rule.first) + QStringSize(rule.second); };
    while (count < std::min(rules.size(), SECTION_ENTRY_LIMIT) && used + size(rules[count]) <= out.Room())
        used += size(rules[count++]);
    out.Byte(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) {
        out.QString(rules[i].first);
        out.QString(rules[i].second);
    }
}

}  // namespace

std::vector<uint8_t> WriteQueryReply(const tQueryRequest& request, const tQuerySnapshot& snapshot, size_t replyLimit) {
    CReplyWriter out(replyLimit);
    out.Byte(0xFF);
    out.Byte(0xFF);
    out.Bytes(QUERY_MAGIC, sizeof(QUERY_MAGIC));
    out.Byte(QUERY_VERSION);
    // Any type other than information gets a header-only reply, marked 0x80 instead of 0x81.
    bool bInformation = request.m_Type == QUERY_TYPE_INFORMATION;
    out.Byte(bInformation ? 0x81 : 0x80);
    if (!bInformation)
        return out.Take();
    // Only the low four request bits are kept and echoed, so the client knows which sections
    // follow.
    uint8_t flags = request.m_RequestFlags & 0x0F;
    out.Byte(snapshot.m_GameId);
    out.Byte(flags);
    if (flags & QUERY_REQUEST_INFORMATION)
        WriteInformation(out, request.m_InformationFlags & 0x7F, snapshot);
    if (flags & QUERY_REQUEST_EXTRA_BYTE)
        out.Byte(0);
    if (flags & QUERY_REQUEST_PLAYERS) {
        // Keeps one byte back for the rule count byte, so players cannot use all the remaining
        // room and leave the rules section without its count.
        size_t ruleCountByte = (flags & QUERY_REQUEST_RULES) ? 1 : 0;
        size_t room = out.Room() > ruleCountByte ? out.Room() - ruleCountByte : 0;
        // Player flags are masked to slot and name; the extra-byte bit 0x40 of the request is not
        // echoed.
        WritePlayers(out, request.m_PlayerFlags & 0x03, snapshot.m_Players, room);
    }
    if (flags & QUERY_REQUEST_RULES)
        WriteRules(out, snapshot.m_Rules);
    return out.Take();
}
