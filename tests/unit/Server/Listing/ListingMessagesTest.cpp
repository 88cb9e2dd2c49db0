// The server listing's message bytes, the reader of its replies, its address and the base frame.
#include <gtest/gtest.h>
#include <string>
#include "Engine/Limits.h"
#include "Server/Listing/ListingAddress.h"
#include "Server/Listing/ListingMessages.h"
#include "Server/Listing/WebConnection.h"

using namespace Ferrox3D;

namespace {

// Each value is narrowed to one char, so a byte above 0x7F such as 0xC8 lands in the string with
// the same bit pattern.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// Hands the string's bytes and exact size to the reader, so an embedded zero byte still counts as
// part of the message.
eListingRead Read(const std::string& bytes, tListingLogLine& line) {
    return ReadListingMessage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), line);
}

}  // namespace

TEST(ListingMessages, AnnounceOfAPasswordedServerWithTwoPlayersAndTheConsole) {
    tListingAnnounce announce;
    announce.m_bPassword = true;
    announce.m_bConsole = true;
    announce.m_GameText = "urbo:b";
    announce.m_Protocol = 29;
    announce.m_Port = 22000;  // 0x55F0: F0 AB 01
    announce.m_MaxPlayers = 32;
    announce.m_PlayerCount = 2;
    announce.m_Clients = {{0, "ab", "urbo:b"}, {200, "c", ""}, {255, "Console", "urbo:b"}};
    announce.m_ServerName = "S";
    announce.m_GameMode = "";
    announce.m_MinClientVersion[0] = 1;
    announce.m_MinClientVersion[1] = 130;
    announce.m_MinClientVersion[2] = 0;
    // Layout traced from the fields: type 0, the flag byte 15, length-prefixed game text, protocol
    // 29, the port as a three-byte varint, max players 32, player count 2, then each client as
    // slot varint, name and game text, each length-prefixed. After that come server name "S", the
    // empty game mode as a single 0, and the three minimum client version parts as varints. 130
    // needs two bytes, 0x82 0x01, because 130 = 0x02 + 1 * 128.
    std::string expected = Bytes({0, 15, 1, 6}) + "urbo:b" + Bytes({29, 0xF0, 0xAB, 0x01, 32, 2}) +
                           Bytes({0, 2}) + "ab" + Bytes({6}) + "urbo:b" +     //
                           Bytes({0xC8, 0x01, 1}) + "c" + Bytes({0}) +        // slot 200: two varint bytes
                           Bytes({0xFF, 0x01, 7}) + "Console" + Bytes({6}) + "urbo:b" +  //
                           Bytes({1}) + "S" + Bytes({0}) + Bytes({1, 0x82, 0x01, 0});
    EXPECT_EQ(EncodeListingAnnounce(announce), expected);

    // Clearing the password drops the flag byte from 15 to 13, so the password is bit 0x02.
    // Clearing the console then drops it to 9, so the console is bit 0x04. The remaining bits 0x08
    // and 0x01 come from fields this test does not vary.
    announce.m_bPassword = false;
    EXPECT_EQ(static_cast<uint8_t>(EncodeListingAnnounce(announce)[1]), 13);
    announce.m_bConsole = false;
    EXPECT_EQ(static_cast<uint8_t>(EncodeListingAnnounce(announce)[1]), 9);
}

TEST(ListingMessages, UpdateMessages) {
    // The first byte is the update's type: 1 joined, 2 left, 3 game mode, 4 server name. Slots and
    // text lengths are varints, so slot 3 takes one byte and slot 200 takes two, 0xC8 0x01.
    EXPECT_EQ(EncodeListingPlayerJoined({200, "Zed", "urbo:a"}), Bytes({1, 0xC8, 0x01, 3}) + "Zed" + Bytes({6}) + "urbo:a");
    EXPECT_EQ(EncodeListingPlayerLeft(3), Bytes({2, 3}));
    EXPECT_EQ(EncodeListingPlayerLeft(200), Bytes({2, 0xC8, 0x01}));
    EXPECT_EQ(EncodeListingGameMode("tdm"), Bytes({3, 3}) + "tdm");
    // An empty name is still sent, as the single length byte 0.
    EXPECT_EQ(EncodeListingServerName(""), Bytes({4, 0}));
    std::string longName(200, 'n');
    EXPECT_EQ(EncodeListingServerName(longName), Bytes({4, 0xC8, 0x01}) + longName);
}

// A log line is type 5, then the level varint, then the text length varint and the text. Levels
// above 7 clamp to LOGTYPE_CRITICAL, bytes after the text are ignored, and a non-minimal varint
// such as 0x85 0x00 is still read as 5. A sixth varint byte, a missing field, or a length past the
// end makes the message malformed. Anything longer than LISTING_MAX_INCOMING_MESSAGE is also
// malformed, even though its own fields parse.
TEST(ListingMessages, ReaderTakesLogLinesClampsTheLevelAndDropsWhatIsMalformed) {
    struct tCase {
        const char* m_Name;
        std::string m_Bytes;
        eListingRead m_Result;
        eLogType m_Level;
        std::string m_Text;
    };
    const tCase cases[] = {
        {"error line", Bytes({5, 5, 19}) + "maintenance at noon", LISTING_READ_LOG_LINE, LOGTYPE_ERROR, "maintenance at noon"},
        {"level none", Bytes({5, 0, 1}) + "x", LISTING_READ_LOG_LINE, LOGTYPE_NONE, "x"},
        {"level 7 is the last", Bytes({5, 7, 1}) + "x", LISTING_READ_LOG_LINE, LOGTYPE_CRITICAL, "x"},
        {"huge level", Bytes({5, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0}), LISTING_READ_LOG_LINE, LOGTYPE_CRITICAL, ""},
        {"trailing bytes ignored", Bytes({5, 3, 1}) + "ab", LISTING_READ_LOG_LINE, LOGTYPE_INFO, "a"},
        {"type as a long varint", Bytes({0x85, 0x00, 3, 1}) + "y", LISTING_READ_LOG_LINE, LOGTYPE_INFO, "y"},
        {"type 6 ignored", Bytes({6, 5, 1}) + "x", LISTING_READ_IGNORED, LOGTYPE_INFO, ""},
        {"type 0 ignored", Bytes({0}), LISTING_READ_IGNORED, LOGTYPE_INFO, ""},
        {"empty", "", LISTING_READ_MALFORMED, LOGTYPE_INFO, ""},
        {"six-byte type", Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), LISTING_READ_MALFORMED, LOGTYPE_INFO, ""},
        {"no level", Bytes({5}), LISTING_READ_MALFORMED, LOGTYPE_INFO, ""},
        {"no text", Bytes({5, 3}), LISTING_READ_MALFORMED, LOGTYPE_INFO, ""},
        {"text longer than the message", Bytes({5, 3, 10}) + "abc", LISTING_READ_MALFORMED, LOGTYPE_INFO, ""},
        {"length past four gigabytes", Bytes({5, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), LISTING_READ_MALFORMED, LOGTYPE_INFO, ""},
        {"larger than the limit", Bytes({5, 3, 0}) + std::string(LISTING_MAX_INCOMING_MESSAGE, 'x'),
         LISTING_READ_MALFORMED, LOGTYPE_INFO, ""},
    };
    for (const tCase& test : cases) {
        tListingLogLine line;
        EXPECT_EQ(Read(test.m_Bytes, line), test.m_Result) << test.m_Name;
        // Level and text are only defined for an accepted log line, so the other cases check the
        // result alone.
        if (test.m_Result != LISTING_READ_LOG_LINE)
            continue;
        EXPECT_EQ(line.m_Level, test.m_Level) << test.m_Name;
        EXPECT_EQ(line.m_Text, test.m_Text) << test.m_Name;
    }
}

// Without a colon the port is 80. A port must be decimal digits in 1..65535 after exactly one
// colon. The host may hold letters, digits, '.', '-' and '_', but no scheme, path, user part,
// space or line break.
TEST(ListingAddress, HostWithAnOptionalPort) {
    struct tCase {
        const char* m_Text;
        bool m_bValid;
        const char* m_Host;
        uint16_t m_Port;
    };
    const tCase cases[] = {
        {"listing.example.org", true, "listing.example.org", 80},
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"a-b_c:65535", true, "a-b_c", 65535},
        {"", false, "", 0},
        {":80", false, "", 0},
        {"host:", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:99999", false, "", 0},
        {"host:8o", false, "", 0},
        {"host:80:81", false, "", 0},
        {"ws://host", false, "", 0},
        {"host/path", false, "", 0},
        {"user@host", false, "", 0},
        {"host name", false, "", 0},
        {"host\r\nX-Evil: 1", false, "", 0},
    };
    for (const tCase& test : cases) {
        // Sentinels: a failed parse must leave the host as it was, which the else branch checks.
        std::string host = "unchanged";
        uint16_t port = 1;
        EXPECT_EQ(ParseListingAddress(test.m_Text, host, port), test.m_bValid) << test.m_Text;
        if (test.m_bValid) {
            EXPECT_EQ(host, test.m_Host) << test.m_Text;
            EXPECT_EQ(port, test.m_Port) << test.m_Text;
        } else {
            EXPECT_EQ(host, "unchanged") << test.m_Text;
        }
    }
}

TEST(WebFrame, LeadByteMagicAndId) {
    // A nine-byte header before the body. The last four header bytes are the id in little-endian
    // order, 07 01 00 00, which reads as 0x107.
    const std::string frame = Bytes({0x86, 0x02, 0x34, 0x57, 0x4B, 0x07, 0x01, 0x00, 0x00}) + "body";
    uint32_t id = 0;
    EXPECT_TRUE(ReadWebFrameHeader(reinterpret_cast<const uint8_t*>(frame.data()), frame.size(), id));
    EXPECT_EQ(id, 0x107u);
    // Three rejections: one byte short of the header, a lead byte of 0x85 instead of 0x86, and the
    // second byte changed from 0x02 to 0x03.
    const std::string wrong[] = {frame.substr(0, 8), "\x85" + frame.substr(1), frame.substr(0, 1) + "\x03" + frame.substr(2)};
    for (const std::string& bytes : wrong)
        EXPECT_FALSE(ReadWebFrameHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), id));
}
