// Query replies: exact bytes of the documented cases, every flag combination, and the size cap.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Engine/Limits.h"
#include "Server/Query/QueryReply.h"
#include "Support/QueryDecoder.h"

using KestroTest::CQueryAnswerReader;
using KestroTest::tQueryAnswer;

namespace {

using Bytes = std::vector<uint8_t>;
// Every reply starts with these seven bytes. The byte after them is 0x80 plus the query type, so
// 0x80 for type 0 and 0x81 for type 1.
const Bytes HEADER = {0xFF, 0xFF, 'Z', 'G', 'P', 0, 1};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Fields in order: query type, request flags, information flags, player flags.
tQueryRequest Info(uint8_t requestFlags, uint8_t infoFlags = 0, uint8_t playerFlags = 0) {
    return {QUERY_TYPE_INFORMATION, requestFlags, infoFlags, playerFlags};
}

tQuerySnapshot PasswordedServer() {
    tQuerySnapshot snapshot;
    snapshot.m_GameId = 3;
    snapshot.m_Title = "Kestro";
    snapshot.m_bPassword = true;
    snapshot.m_ServerName = "Hello";
    snapshot.m_GameMode = "dm";
    snapshot.m_PlayerLimit = 32;
    return snapshot;
}

// Tests that need a larger cap pass their own limit; otherwise a reply is capped at the datagram
// limit.
Bytes Reply(const tQueryRequest& request, const tQuerySnapshot& snapshot, size_t limit = Ferrox3D::QUERY_REPLY_LIMIT) {
    return WriteQueryReply(request, snapshot, limit);
}

// After 0x81 come the snapshot's game id (3 here, 0 in withRule) and the request flags masked to
// the low four bits. Texts are written as a length that counts a trailing zero, then the bytes,
// then the zero: "Kestro" is 7, the six letters, 0. A 300-byte value is cut to 254 bytes, so its
// length byte is 0xFF. The password field is 5 for the passworded snapshot and 4 without a
// password. An empty player list is a single 0, with no player flags echoed.
TEST(QueryReply, DocumentedCasesByteForByte) {
    tQuerySnapshot server = PasswordedServer();
    tQuerySnapshot withRule;
    withRule.m_Rules.emplace_back("r", std::string(300, 'v'));
    struct {
        const char* name;
        tQueryRequest request;
        const tQuerySnapshot& snapshot;
        Bytes expected;
    } cases[] = {
        {"type 0: the header only", {0, 0, 0, 0}, server, Concat({HEADER, {0x80}})},
        {"type 1, no flags", Info(0), server, Concat({HEADER, {0x81, 3, 0}})},
        {"request flags masked to 0x0F", Info(0xF0), server, Concat({HEADER, {0x81, 3, 0}})},
        {"all information", Info(1, 0x7F), server,
         Concat({HEADER, {0x81, 3, 1, 0x7F, 7}, Text("Kestro"), {0, 5, 6}, Text("Hello"), {0, 3}, Text("dm"),
                 {0, 1, 0, 0, 32}})},
        {"information flag 0x80 neither echoed nor answered", Info(1, 0x80 | 0x20), server,
         Concat({HEADER, {0x81, 3, 1, 0x20, 0}})},
        {"no password is 4", Info(1, 0x02), withRule, Concat({HEADER, {0x81, 0, 1, 0x02, 4}})},
        {"extra byte", Info(4), server, Concat({HEADER, {0x81, 3, 4, 0}})},
        {"no players: a single 00", Info(2, 0, 3), server, Concat({HEADER, {0x81, 3, 2, 0}})},
        {"300-byte rule value cut to 254", Info(8), withRule,
         Concat({HEADER, {0x81, 0, 8, 1, 2, 'r', 0, 0xFF}, Bytes(254, 'v'), {0}})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reply(c.request, c.snapshot), c.expected) << c.name;
}

// Exercises 16 request flag values, six information flag values and four player flag values: 384
// replies, each decoded back. The decoder gives -1 for any section or field that was not sent.
TEST(QueryReply, EveryFlagCombinationDecodesToTheSnapshot) {
    tQuerySnapshot snapshot = PasswordedServer();
    snapshot.m_PlayerCount = 2;
    snapshot.m_Players = {{0, "Alice"}, {7, "Bob"}};
    snapshot.m_Rules = {{"Version", "1.6.1"}, {"weather", "rain"}};
    for (int requestFlags = 0; requestFlags < 16; ++requestFlags) {
        for (uint8_t infoFlags : {0x00, 0x01, 0x2A, 0x55, 0x7F, 0xFF}) {
            for (uint8_t playerFlags = 0; playerFlags < 4; ++playerFlags) {
                auto flags = static_cast<uint8_t>(requestFlags);
                Bytes reply = Reply(Info(flags, infoFlags, playerFlags), snapshot);
                tQueryAnswer answer;
                std::string where = "request " + std::to_string(requestFlags) + " info " +
                                    std::to_string(infoFlags) + " players " + std::to_string(playerFlags);
                ASSERT_TRUE(CQueryAnswerReader(reply).Read(answer)) << where;
                EXPECT_EQ(answer.m_RequestFlags, flags) << where;
                if (flags & 1) {
                    // Information flag 0x80 is never echoed, so 0xFF comes back as 0x7F.
                    EXPECT_EQ(answer.m_InfoFlags, infoFlags & 0x7F) << where;
                    EXPECT_EQ(answer.m_ServerName, (infoFlags & 4) ? "Hello" : "") << where;
                    EXPECT_EQ(answer.m_PlayerLimit, (infoFlags & 0x40) ? 32 : -1) << where;
                }
                EXPECT_EQ(answer.m_bExtraByte, (flags & 4) != 0) << where;
                EXPECT_EQ(answer.m_PlayerEntries, (flags & 2) ? 2 : -1) << where;
                if (flags & 2) {
                    EXPECT_EQ(answer.m_PlayerFlags, playerFlags) << where;
                    // Player flag bit 1 sends slots and bit 2 sends names. Bob's slot is 7.
                    EXPECT_EQ(answer.m_Players[1].first, (playerFlags & 1) ? 7 : -1) << where;
                    EXPECT_EQ(answer.m_Players[1].second, (playerFlags & 2) ? "Bob" : "") << where;
                }
                EXPECT_EQ(answer.m_RuleEntries, (flags & 8) ? 2 : -1) << where;
            }
        }
    }
}

// The longest texts everywhere, 127 players with the longest names and 300 rules.
TEST(QueryReply, AFullServerStaysWithinOneDatagram) {
    tQuerySnapshot snapshot = PasswordedServer();
    // 255-character texts, one longer than the 254 a text can carry, as the title check at the end
    // shows.
    snapshot.m_Title = snapshot.m_ServerName = snapshot.m_GameMode = snapshot.m_MapName = std::string(255, 't');
    for (uint8_t slot = 0; slot < 127; ++slot)
        snapshot.m_Players.push_back({slot, std::string(Ferrox3D::MAX_NICKNAME_LENGTH, 'a' + slot % 26)});
    for (int i = 0; i < 300; ++i)
        snapshot.m_Rules.emplace_back("rule" + std::to_string(i), std::string(40, 'v'));
    snapshot.m_PlayerCount = 127;
    // All sections, players only, rules only, and players with rules.
    for (uint8_t requestFlags : {0x0F, 0x02, 0x08, 0x0A}) {
        for (uint8_t playerFlags : {1, 2, 3}) {
            Bytes reply = Reply(Info(requestFlags, 0x7F, playerFlags), snapshot);
            EXPECT_LE(reply.size(), Ferrox3D::QUERY_REPLY_LIMIT);
            tQueryAnswer answer;
            ASSERT_TRUE(CQueryAnswerReader(reply).Read(answer)) << int(requestFlags) << " " << int(playerFlags);
            if (requestFlags & 2) {
                ASSERT_GT(answer.m_PlayerEntries, 0);
                // The first entries, in order, as many as fit.
                for (size_t i = 0; i < answer.m_Players.size(); ++i)
                    EXPECT_EQ(answer.m_Players[i].second, (playerFlags & 2) ? snapshot.m_Players[i].m_Name : "");
            }
            if (requestFlags == 0x08) {
                ASSERT_GT(answer.m_RuleEntries, 0);
                EXPECT_EQ(answer.m_Rules[0].first, "rule0");
            }
        }
    }
    // Asked alone, a section takes the whole datagram; the information fields still come first.
    Bytes everything = Reply(Info(0x0F, 0x7F, 3), snapshot);
    tQueryAnswer answer;
    ASSERT_TRUE(CQueryAnswerReader(everything).Read(answer));
    // The information section reports all 127 players even when the player list itself is cut
    // short.
    EXPECT_EQ(answer.m_PlayerCount, 127);
    EXPECT_EQ(answer.m_Title.size(), 254u);
}

TEST(QueryReply, CountBytesStopAt255WhenRoomAllows) {
    tQuerySnapshot snapshot;
    for (int i = 0; i < 300; ++i)
        snapshot.m_Rules.emplace_back("r", "v");
    for (int i = 0; i < 256; ++i)
        snapshot.m_Players.push_back({static_cast<uint8_t>(i), "p"});
    tQueryAnswer answer;
    // With a 65536-byte limit, room is not what stops the counts. 256 players and 300 rules still
    // report 255 each, the most a count byte holds.
    ASSERT_TRUE(CQueryAnswerReader(Reply(Info(0x0A, 0, 3), snapshot, 65536)).Read(answer));
    EXPECT_EQ(answer.m_PlayerEntries, 255);
    EXPECT_EQ(answer.m_RuleEntries, 255);
    // Assigning {} clears the first answer before the reader fills it again.
    ASSERT_TRUE(CQueryAnswerReader(Reply(Info(0x08), snapshot)).Read(answer = {}));
    // Rules alone under the datagram limit: 11 bytes go to the header, type byte, game id, request
    // flags and rule count. Each "r"/"v" rule takes 6 bytes (2 'r' 0, 2 'v' 0), so (limit - 11) /
    // 6 rules fit.
    EXPECT_EQ(answer.m_RuleEntries, static_cast<int>((Ferrox3D::QUERY_REPLY_LIMIT - 11) / 6));
}

}  // namespace
