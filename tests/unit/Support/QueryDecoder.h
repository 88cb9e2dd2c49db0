// An independent reader of query replies for tests: written from the documented layout, not the server's code.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace KestroTest {

// Holds one decoded reply. The fields keep their defaults when the flags left their section out.
struct tQueryAnswer {
    uint8_t m_Kind = 0;  // 0x80, or 0x81 for an information reply
    uint8_t m_GameId = 0;
    uint8_t m_RequestFlags = 0;
    uint8_t m_InfoFlags = 0;
    std::string m_Title, m_ServerName, m_GameMode, m_MapName;
    // -1 means the information flag for that number was clear, so nothing was read into it.
    int m_PasswordByte = -1, m_PlayerCount = -1, m_PlayerLimit = -1;
    bool m_bExtraByte = false;
    int m_PlayerEntries = -1;  // -1: no player section
    uint8_t m_PlayerFlags = 0;
    // The slot is -1 when player flag bit 1 is clear, and the name is empty when bit 2 is clear.
    std::vector<std::pair<int, std::string>> m_Players;  // slot (-1 when absent), name
    int m_RuleEntries = -1;    // -1: no rule section
    std::vector<std::pair<std::string, std::string>> m_Rules;
};

// Keeps a reference to the bytes, so the vector must outlive the reader. m_At is the read cursor,
// which only moves forward.
class CQueryAnswerReader {
public:
    explicit CQueryAnswerReader(const std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}

    // False when the bytes do not follow the layout exactly (nothing may be left over either).
    bool Read(tQueryAnswer& out) {
        // The fixed opening bytes are compared one by one. Any mismatch or early end fails.
        static const uint8_t header[] = {0xFF, 0xFF, 'Z', 'G', 'P', 0, 1};
        for (uint8_t expected : header)
            if (!Expect(expected))
                return false;
        if (!Byte(out.m_Kind) || (out.m_Kind != 0x80 && out.m_Kind != 0x81))
            return false;
        // A 0x80 reply ends right after its kind byte.
        if (out.m_Kind == 0x80)
            return m_At == m_Bytes.size();
        // Only the low four request bits may be set. Sections are read as info (1), a zero byte
        // (4), players (2), then rules (8): for example, flags 0x0B read info, players and rules.
        if (!Byte(out.m_GameId) || !Byte(out.m_RequestFlags) || (out.m_RequestFlags & 0xF0))
            return false;
        if ((out.m_RequestFlags & 1) && !ReadInformation(out))
            return false;
        if (out.m_RequestFlags & 4) {
            if (!Expect(0))
                return false;
            out.m_bExtraByte = true;
        }
        if ((out.m_RequestFlags & 2) && !ReadPlayers(out))
            return false;
        if ((out.m_RequestFlags & 8) && !ReadRules(out))
            return false;
        // Bytes left over after the last section make the reply invalid.
        return m_At == m_Bytes.size();
    }

private:
    bool Byte(uint8_t& value) {
        if (m_At >= m_Bytes.size())
            return false;
        value = m_Bytes[m_At++];
        return true;
    }
    bool Expect(uint8_t expected) {
        uint8_t value;
        return Byte(value) && value == expected;
    }
    // A number is one unsigned byte, so it is always 0 to 255 and never negative.
    bool Number(int& value) {
        uint8_t byte;
        if (!Byte(byte))
            return false;
        value = byte;
        return true;
    }
    // The length byte counts the terminating zero: "ab" is 3, 'a', 'b', 0. A length of 0 is
    // invalid. The check against the remaining size needs room for the text and its terminator,
    // and m_At never passes the size, so the subtraction cannot wrap.
    bool Text(std::string& text) {
        uint8_t lengthPlusOne;
        if (!Byte(lengthPlusOne) || lengthPlusOne == 0 || m_Bytes.size() - m_At < lengthPlusOne)
            return false;
        text.assign(reinterpret_cast<const char*>(&m_Bytes[m_At]), lengthPlusOne - 1u);
        m_At += lengthPlusOne - 1u;
        return Expect(0);
    }
    // Bit 0x80 must be clear. The fields are read from the lowest bit up, and the && chain stops
    // at the first field that fails.
    bool ReadInformation(tQueryAnswer& out) {
        if (!Byte(out.m_InfoFlags) || (out.m_InfoFlags & 0x80))
            return false;
        uint8_t f = out.m_InfoFlags;
        return (!(f & 0x01) || Text(out.m_Title)) && (!(f & 0x02) || Number(out.m_PasswordByte)) &&
               (!(f & 0x04) || Text(out.m_ServerName)) && (!(f & 0x08) || Text(out.m_GameMode)) &&
               (!(f & 0x10) || Text(out.m_MapName)) && (!(f & 0x20) || Number(out.m_PlayerCount)) &&
               (!(f & 0x40) || Number(out.m_PlayerLimit));
    }
    // A count of 0 ends the section with no flags byte. Otherwise only flag bits 1 and 2 may be
    // set, and with both clear each entry reads nothing and stores (-1, "").
    bool ReadPlayers(tQueryAnswer& out) {
        if (!Number(out.m_PlayerEntries))
            return false;
        if (out.m_PlayerEntries == 0)
            return true;
        if (!Byte(out.m_PlayerFlags) || (out.m_PlayerFlags & ~3))
            return false;
        for (int i = 0; i < out.m_PlayerEntries; ++i) {
            int slot = -1;
            std::string name;
            if (((out.m_PlayerFlags & 1) && !Number(slot)) || ((out.m_PlayerFlags & 2) && !Text(name)))
                return false;
            out.m_Players.emplace_back(slot, name);
        }
        return true;
    }
    // The count is followed by that many name and value texts. A count of 0 reads nothing more.
    bool ReadRules(tQueryAnswer& out) {
        if (!Number(out.m_RuleEntries))
            return false;
        for (int i = 0; i < out.m_RuleEntries; ++i) {
            std::string name, value;
            if (!Text(name) || !Text(value))
                return false;
            out.m_Rules.emplace_back(name, value);
        }
        return true;
    }

    const std::vector<uint8_t>& m_Bytes;
    // Always at most m_Bytes.size(), since Byte only advances after its bounds check and Text
    // checks the remaining room first.
    size_t m_At = 0;
};

}  // namespace KestroTest
