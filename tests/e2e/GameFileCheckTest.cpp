// The real server with a game-file check list of fixture files: the right digests let a client in,
// wrong ones end with code 14 and the line that says why, a client that never answers is dropped,
// nothing a client sends counts before its answer passed, and a joining client receives the world.
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include "Engine/Hashes.h"
#include "PlayerSession.h"

using namespace KestroTest;
using TestClient::Bytes;
using TestClient::CTestClient;

namespace {

// MD5("abc") and MD5("kestro"), as the client sends them: four little-endian words.
constexpr tFileDigest ABC_DIGEST = {0x98500190u, 0xb04fd23cu, 0x7d3f96d6u, 0x727fe128u};
// Each entry maps the game path a client checks (path) to the fixture file the server reads (src);
// RightDigestsLetTheClientJoin expects the client to receive the game paths in exactly this order.
const char* const FILE_LIST = "<anticheat><file path='data/abc.dat' src='anticheat/abc.dat'/>"
                              "<file path='data/second.dat' src='anticheat/second.dat'/></anticheat>";

// Each test gets a fresh fixture, so every test runs against a newly started server with its own
// files.
class GameFileCheckTest : public ::testing::Test {
protected:
    // The fixture files must exist before Start, because Start only succeeds once the server has
    // logged adding the second one; the text written here must match the text SecondDigest hashes.
    void SetUp() override {
        m_Game.m_Process.WriteFile("anticheat/abc.dat", "abc");
        m_Game.m_Process.WriteFile("anticheat/second.dat", "second file");
    }
    // Succeeds only when the server started and logged adding anticheat/second.dat, so a list the
    // server failed to load fails the test here and not in a later wait; extra keys are appended
    // after the file list.
    bool Start(const std::string& extraKeys = "") {
        return m_Game.Start(FILE_LIST + extraKeys, false) &&
               m_Game.m_Process.HasLine("Adding anticheat file anticheat/second.dat. Game path: data/second.dat");
    }
    // A client with its copies' digests: the first file right, the second as given.
    std::unique_ptr<CTestClient> Candidate(const tFileDigest& second, bool answer = true) {
        // Open returns a connected client that has not yet sent its connect message; the digests
        // set below are what it answers with, unless answering is turned off.
        auto pClient = m_Game.Open();
        // With answer false the client never answers the check by itself, so the test can send a
        // hand-built answer or none at all.
        pClient->SetAnswerFileCheck(answer);
        pClient->SetFileDigest("data/abc.dat", ABC_DIGEST);
        pClient->SetFileDigest("data/second.dat", second);
        return pClient;
    }
    // Only the nickname differs from a default request; a true result means the handshake was
    // accepted, which comes before the file check is decided, as the refusal test shows.
    bool Handshake(CTestClient& client, const std::string& name) {
        TestClient::tConnectRequest request;
        request.m_Nickname = name;
        return client.Handshake(request, CLIENT_WAIT_MS);
    }

    CGameServer m_Game;
};

// The digest of the second fixture, computed the way a client computes it from its own copy.
tFileDigest SecondDigest() {
    // Hashes the same text that SetUp writes to anticheat/second.dat; if either side changes,
    // RightDigestsLetTheClientJoin fails.
    Ferrox3D::CMD5Hash hash;
    const char* text = "second file";
    hash.Add(text, strlen(text));
    uint8_t bytes[16];
    hash.Finish(bytes);
    // Zero-initialised because the loop only ORs bytes into each word.
    tFileDigest digest{};
    // Byte word*4+i goes to bit 8*i of its word, so bytes b0, b1, b2, b3 give word 0 = b0 | b1<<8
    // | b2<<16 | b3<<24: little-endian, matching ABC_DIGEST's layout.
    for (size_t word = 0; word < 4; ++word)
        for (size_t i = 0; i < 4; ++i)
            digest[word] |= static_cast<uint32_t>(bytes[word * 4 + i]) << (8 * i);
    return digest;
}

}  // namespace

TEST_F(GameFileCheckTest, RightDigestsLetTheClientJoin) {
    ASSERT_TRUE(Start()) << m_Game.m_Process.Output();
    auto pClient = Candidate(SecondDigest());
    ASSERT_TRUE(Handshake(*pClient, "Alice")) << m_Game.m_Process.Output();
    // The client gets game paths, not src paths, in the order FILE_LIST lists them.
    EXPECT_EQ(pClient->GetFileCheckList(), (std::vector<std::string>{"data/abc.dat", "data/second.dat"}));
    pClient->SendJoin();
    EXPECT_TRUE(pClient->WaitForMessage(PACKET_JOIN_COMPLETE, CLIENT_WAIT_MS)) << m_Game.m_Process.Output();
    // The whole log is searched, so this also proves no earlier step logged a failed check.
    EXPECT_FALSE(m_Game.m_Process.HasLine("CRC CHECK FAILED"));
}

TEST_F(GameFileCheckTest, WrongAnswersAreRefusedWithCode14AndTheirLine) {
    ASSERT_TRUE(Start()) << m_Game.m_Process.Output();
    // Flipping bit 0x80 of the first word changes exactly one bit, so only the second file
    // mismatches and the refusal line must name data/second.dat.
    tFileDigest wrong = SecondDigest();
    wrong[0] ^= 0x80;
    const struct {
        const char* name;
        Bytes answer;  // empty: the client's own answer from its digests
        tFileDigest second;
        const char* line;
    } cases[] = {
        {"one entry too few",
         TestClient::BuildFileCheckAnswer({ABC_DIGEST}), {}, "CONNECT: 127.0.0.1 revoked connection [CRC CHECK FAILED]"},
        {"no count at all", TestClient::BuildMessage(PACKET_FILE_CHECK), {},
         "CONNECT: 127.0.0.1 revoked connection [CRC CHECK FAILED]"},
        {"second file differs", {}, wrong, "CONNECT: 127.0.0.1 revoked connection [CRC CHECK FAILED - data/second.dat]"},
    };
    // Each case uses a new client on the same server, so earlier refused clients stay in the log.
    for (const auto& test : cases) {
        // A hand-built answer turns automatic answering off, so those bytes are the only answer
        // sent; the second digest is then unused and matters only in the third case.
        auto pClient = Candidate(test.second, test.answer.empty());
        // The handshake itself succeeds in every case; the refusal with code 14 comes only after
        // the answer is judged.
        ASSERT_TRUE(Handshake(*pClient, "Mallory")) << test.name;
        if (!test.answer.empty())
            pClient->Send(test.answer);
        EXPECT_TRUE(pClient->WaitForDisconnect(CLIENT_WAIT_MS)) << test.name;
        EXPECT_EQ(pClient->GetDisconnectData(), 14u) << test.name;
        EXPECT_TRUE(m_Game.m_Process.WaitForLine(test.line)) << test.name << "\n" << m_Game.m_Process.Output();
    }
}

// Before its answer passed, a client's join, chat and commands reach nothing; afterwards they do.
TEST_F(GameFileCheckTest, NothingCountsBeforeTheAnswerPassed) {
    ASSERT_TRUE(Start()) << m_Game.m_Process.Output();
    // The watcher joins fully first, so it is in a position to receive any chat the late client
    // manages to get relayed.
    auto pWatcher = Candidate(SecondDigest());
    ASSERT_TRUE(Handshake(*pWatcher, "Watcher"));
    pWatcher->SendJoin();
    ASSERT_TRUE(pWatcher->WaitForMessage(PACKET_JOIN_COMPLETE, CLIENT_WAIT_MS));

    // The late client does not answer, so its join, chat and command below all arrive while its
    // check is still pending.
    auto pLate = Candidate(SecondDigest(), false);
    ASSERT_TRUE(Handshake(*pLate, "Late"));
    pLate->SendJoin();
    pLate->SendChat("too early");
    pLate->SendCommand("quit");
    // Pumps both clients for 5 ms each pass, keeping both connections serviced and letting the
    // watcher receive any chat while the test waits.
    auto idle = [&] {
        pLate->Service(5);
        pWatcher->Service(5);
    };
    // The predicate is never true, so this is a plain 500 ms wait with both clients serviced.
    pLate->WaitFor([] { return false; }, 500, idle);
    EXPECT_EQ(pLate->CountReceived(PACKET_JOIN_COMPLETE), 0u);
    EXPECT_TRUE(pWatcher->Mirror().m_Chat.empty());
    EXPECT_FALSE(m_Game.m_Process.HasLine("too early"));

    // Correct digests in FILE_LIST order, sent by hand because automatic answering is off for this
    // client.
    pLate->Send(TestClient::BuildFileCheckAnswer({ABC_DIGEST, SecondDigest()}));
    // Chat is sent before the second join; both must count, which shows the answer is handled
    // before the messages that follow it on the same connection.
    pLate->SendChat("in time");
    pLate->SendJoin();
    EXPECT_TRUE(pLate->WaitForMessage(PACKET_JOIN_COMPLETE, CLIENT_WAIT_MS, idle)) << m_Game.m_Process.Output();
    EXPECT_TRUE(pWatcher->WaitFor([&] { return !pWatcher->Mirror().m_Chat.empty(); }, CLIENT_WAIT_MS, idle));
    // The relayed line is the sender's nickname, a colon and the text; only "in time" may appear,
    // never "too early".
    EXPECT_EQ(pWatcher->Mirror().m_Chat.front().m_Text, "Late: in time");
}

TEST_F(GameFileCheckTest, AClientThatNeverAnswersIsDropped) {
    // Set before Start, so the launched server waits only 400 ms for an answer and the drop
    // happens well inside CLIENT_WAIT_MS.
    m_Game.m_Process.SetEnvironment("KESTRO_TEST_FILE_CHECK_TIMEOUT_MS", "400");
    ASSERT_TRUE(Start()) << m_Game.m_Process.Output();
    // Empty digests do not matter, because this client never answers.
    auto pSilent = Candidate({}, false);
    ASSERT_TRUE(Handshake(*pSilent, "Silent"));
    EXPECT_TRUE(pSilent->WaitForDisconnect(CLIENT_WAIT_MS)) << m_Game.m_Process.Output();
    // Code 0 distinguishes an unanswered check from a wrong answer, which ends with code 14.
    EXPECT_EQ(pSilent->GetDisconnectData(), 0u);
    EXPECT_TRUE(m_Game.m_Process.WaitForLine("CONNECT: 127.0.0.1 revoked connection [FILE CHECK NOT ANSWERED]"))
        << m_Game.m_Process.Output();
}

// A client joining a running server gets the clock as it stands, the weather, the timer and the
// bridge, right before its player.
TEST(GameWorldState, ALateJoinerReceivesTheWorld) {
    CGameServer game;
    // A minute duration of 0.125 arrives below as 125, and the assertion message reads it as 125
    // ms per game minute.
    ASSERT_TRUE(game.Start("<minuteduration>0.125</minuteduration>", false)) << game.m_Process.Output();
    // At 125 ms per game minute, 1.5 s is about 12 game minutes, so requiring more than 4 below
    // leaves a wide margin for slow start-up.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto pClient = game.Player("Late");
    // Keeps only game-range messages and the local-player message, dropping the handshake messages
    // the connection also received, so the order of the world-state messages can be compared
    // exactly.
    std::vector<uint32_t> ids;
    for (const TestClient::tReceived& received : pClient->GetReceived())
        if (received.m_Id >= PACKET_GAME_FIRST || received.m_Id == PACKET_LOCAL_PLAYER)
            ids.push_back(received.m_Id);
    ASSERT_EQ(ids, (std::vector<uint32_t>{PACKET_FILE_CHECK, PACKET_WORLD_MINUTE_DURATION, PACKET_WORLD_CLOCK,
                                          PACKET_WORLD_WEATHER, PACKET_WORLD_TIMER, PACKET_BRIDGE_STATE,
                                          PACKET_LOCAL_PLAYER}));
    // Returns the payload of the first message with the given id minus its PACKET_HEADER_SIZE-byte
    // header, or empty bytes when none arrived, so a missing message fails the comparisons below
    // instead of crashing.
    auto body = [&](uint32_t id) {
        for (const TestClient::tReceived& received : pClient->GetReceived())
            if (received.m_Id == id)
                return Bytes(received.m_Payload.begin() + Ferrox3D::PACKET_HEADER_SIZE, received.m_Payload.end());
        return Bytes();
    };
    // 125 as a four-byte little-endian integer.
    EXPECT_EQ(body(PACKET_WORLD_MINUTE_DURATION), (Bytes{125, 0, 0, 0}));
    Bytes clock = body(PACKET_WORLD_CLOCK);
    ASSERT_EQ(clock.size(), 4u);
    // Reads the first byte as hours and the second as minutes: 0 hours and 12 minutes gives 12,
    // which is above 4.
    EXPECT_GT(clock[0] * 60 + clock[1], 4) << "about 1.5 s at 125 ms per game minute";
    EXPECT_EQ(body(PACKET_WORLD_WEATHER), (Bytes{1, 0}));
    Bytes timer = body(PACKET_WORLD_TIMER);
    ASSERT_EQ(timer.size(), 8u);
    // The first two bytes are read as a little-endian 16-bit value.
    EXPECT_GT(timer[0] | timer[1] << 8, 1000);
    EXPECT_EQ(body(PACKET_BRIDGE_STATE), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
}

// Scripts see OnProcess every pass, with the pass's time.
TEST(GameWorldState, OnProcessIsRaisedEveryPass) {
    CGameServer game;
    // The handler prints only on the tenth pass, and prints "true" only if that pass's delta lies
    // between 0 and 0.0625.
    WriteScriptResource(game.m_Process, "resources/ticker", "javascript", "main.js",
                        "let passes = 0;\n"
                        "addEventHandler('OnProcess', function(event, delta) {\n"
                        "  if (++passes == 10) console.log('ten passes, last delta ' + (delta >= 0 && delta <= 0.0625));\n"
                        "});\n");
    ASSERT_TRUE(game.Start("<resources><resource src='ticker'/></resources>", false)) << game.m_Process.Output();
    // The wait needs the exact text, so a delta outside the range makes the test fail by timing
    // out.
    EXPECT_TRUE(game.m_Process.WaitForLine("ten passes, last delta true")) << game.m_Process.Output();
}
