// The server listing announcer of the real server against a stand-in listing written in Python:
// the handshake, the announce and update bytes (predicted here, byte by byte), the listing's log
// lines, and the retries after a lost connection, a failed connection and a failed start.
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <chrono>
#include <string>
#include "FakeListing.h"
#include "PlayerSession.h"

using namespace KestroTest;

namespace {

using Clock = std::chrono::steady_clock;
// Each wait for the listing's open or next message is bounded by this time.
constexpr auto LISTING_WAIT = 10s;

// The encodings as a listing reads them: 7-bit groups, low first; strings with a varint length.
std::string Varint(uint32_t value) {
    std::string bytes;
    // A do-while loop so that zero still yields one byte, 0x00.
    do {
        uint8_t group = value & 0x7F;
        value >>= 7;
        // The high bit marks that more groups follow. For 300, the low group 44 is written with
        // the flag as 0xAC, then 300 >> 7 = 2 is written as 0x02.
        bytes += static_cast<char>(value ? group | 0x80 : group);
    } while (value);
    return bytes;
}
std::string Text(const std::string& text) { return Varint(static_cast<uint32_t>(text.size())) + text; }
std::string Byte(uint8_t value) { return std::string(1, static_cast<char>(value)); }

// Every player record ends with the same game text that ListingKeys sets with <game>.
std::string Record(uint32_t slot, const std::string& name) { return Varint(slot) + Text(name) + Text("urbo:a"); }

// The expected User-Agent embeds uname's sysname and machine, so the check holds on any host that
// runs it.
std::string ExpectedUserAgent() {
    utsname system{};
    uname(&system);
    return std::string("Ferrox3D/1.2.0  (") + system.sysname + " " + system.machine + ") KestroServer/1.6.1";
}

// Turns the browser on and points the listing URL at the fake listing on loopback.
std::string ListingKeys(uint16_t listingPort) {
    return "<serverbrowser>true</serverbrowser><serverlistingurl>127.0.0.1:" + std::to_string(listingPort) +
           "</serverlistingurl><game>urbo:a</game>";
}

// Messages are compared as lowercase hex, two digits per byte (0xAC becomes "ac"), so a mismatch
// prints readably.
std::string Hex(const std::string& bytes) {
    static const char* const DIGITS = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += DIGITS[c >> 4];
        text += DIGITS[c & 15];
    }
    return text;
}

// Renames the server and changes its game mode when "beta" joins.
const char* const RENAMING_SCRIPT =
    "addEventHandler('OnPlayerJoined', function(event, client) {\n"
    "  if (client.name != 'beta') return;\n"
    "  server.name = 'N'.repeat(100);\n"
    "  server.gameMode = 'mode two';\n"
    "});\n";

class ServerListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Zero means the fake listing never started listening, and every test here needs it.
        m_ListingPort = m_Listing.WaitUntilListening();
        ASSERT_NE(m_ListingPort, 0) << m_Listing.Output();
    }

    bool NextMessage(std::string& bytes, const std::function<void()>& pump = {}) {
        // The pump runs while waiting, so the test clients keep being serviced during a long wait.
        return m_Listing.NextMessage(bytes, LISTING_WAIT, pump);
    }

    CFakeListing m_Listing;
    uint16_t m_ListingPort = 0;
};

}  // namespace

TEST_F(ServerListingTest, AnnouncesThenReportsJoinsLeavesNamesAndModesAndAnnouncesAgainAfterAReconnect) {
    CGameServer game;
    game.m_Request.m_Password = "secret";
    game.m_Request.m_Version[1] = 2;
    game.m_Request.m_Version[2] = 3;
    game.m_Request.m_Version[3] = 4;
    WriteScriptResource(game.m_Process, "resources/lister", "javascript", "main.js", RENAMING_SCRIPT);
    game.m_Process.SetEnvironment("KESTRO_TEST_LISTING_RECONNECT_MS", "1000");
    ASSERT_TRUE(game.Start(ListingKeys(m_ListingPort) +
                               "<servername>Test listing</servername><gamemode>tdm</gamemode><maxplayers>10</maxplayers>"
                               "<password>secret</password><minclientversion>1.2.3.4</minclientversion>"
                               "<resources><resource src='lister'/></resources>",
                           false))
        << game.m_Process.Output();

    tListingOpen open;
    ASSERT_TRUE(m_Listing.WaitForOpen(open, LISTING_WAIT)) << game.m_Process.Output() << m_Listing.Output();
    EXPECT_EQ(open.m_Subprotocol, "ws_serverlisting3");
    EXPECT_EQ(open.m_Path, "/");
    EXPECT_EQ(open.m_Headers["User-Agent"], ExpectedUserAgent());
    EXPECT_EQ(open.m_Headers["Sec-WebSocket-Protocol"], "ws_serverlisting3");
    EXPECT_EQ(open.m_Headers["Sec-WebSocket-Version"], "13");
    EXPECT_EQ(open.m_Headers["Host"], "127.0.0.1:" + std::to_string(m_ListingPort));

    const std::string tail = Varint(1) + Varint(2) + Varint(3);  // minclientversion without the build
    std::string message;
    ASSERT_TRUE(NextMessage(message)) << m_Listing.Output();
    // The count before the records is 0 here and 2 after the reconnect, while the Console record
    // at slot 255 appears both times. The next test expects 13 instead of 15 in the second byte
    // for a server without a password.
    EXPECT_EQ(Hex(message), Hex(Byte(0) + Byte(15) + Byte(1) + Text("urbo:a") + Varint(29) + Varint(game.m_Port) +
                                Varint(10) + Varint(0) + Record(255, "Console") + Text("Test listing") + Text("tdm") +
                                tail));
    EXPECT_TRUE(game.m_Process.HasLine("Connected to the server listing")) << game.m_Process.Output();

    auto pAlpha = game.Player("alpha");
    ASSERT_TRUE(NextMessage(message)) << m_Listing.Output();
    // Joins are sent as type 1 with the player's record. The script's renaming on beta's join
    // follows as types 4 (name) and 3 (mode).
    EXPECT_EQ(Hex(message), Hex(Byte(1) + Record(0, "alpha")));
    auto pBeta = game.Player("beta");
    auto pump = [&] { ServiceAll({pAlpha.get(), pBeta.get()}); };
    const std::string name(63, 'N');  // the server keeps 63 bytes of a name
    const std::string expected[] = {Byte(1) + Record(1, "beta"), Byte(4) + Text(name), Byte(3) + Text("mode two")};
    for (const std::string& bytes : expected) {
        ASSERT_TRUE(NextMessage(message, pump)) << m_Listing.Output();
        EXPECT_EQ(Hex(message), Hex(bytes));
    }

    // The listing drops the connection: the server says so, waits, and announces everything anew.
    auto closed = Clock::now();
    m_Listing.CloseConnection();
    EXPECT_TRUE(game.m_Process.WaitForLine("Disconnected from server listing")) << game.m_Process.Output();
    ASSERT_TRUE(m_Listing.WaitForOpen(open, LISTING_WAIT, pump)) << game.m_Process.Output() << m_Listing.Output();
    EXPECT_GE(Clock::now() - closed, 900ms);
    ASSERT_TRUE(NextMessage(message, pump)) << m_Listing.Output();
    // After the reconnect, the announce carries the current players, name and mode, not the
    // configured ones.
    EXPECT_EQ(Hex(message), Hex(Byte(0) + Byte(15) + Byte(1) + Text("urbo:a") + Varint(29) + Varint(game.m_Port) +
                                Varint(10) + Varint(2) + Record(0, "alpha") + Record(1, "beta") +
                                Record(255, "Console") + Text(name) + Text("mode two") + tail));

    pAlpha->SendDisconnectMessage();
    // Alpha has gone, so only beta is serviced. Its leave is type 2 with slot 0.
    ASSERT_TRUE(NextMessage(message, [&] { pBeta->Service(1); })) << m_Listing.Output();
    EXPECT_EQ(Hex(message), Hex(Byte(2) + Varint(0)));
}

TEST_F(ServerListingTest, WritesTheListingsLogLinesSafelyAndWithinTheirBudget) {
    CGameServer game;
    game.m_Process.SetEnvironment("KESTRO_TEST_LISTING_RECONNECT_MS", "500");
    ASSERT_TRUE(game.Start(ListingKeys(m_ListingPort) + "<logpath>logs</logpath>", false)) << game.m_Process.Output();
    tListingOpen open;
    std::string message;
    ASSERT_TRUE(m_Listing.WaitForOpen(open, LISTING_WAIT)) << game.m_Process.Output() << m_Listing.Output();
    ASSERT_TRUE(NextMessage(message)) << m_Listing.Output();
    // The first two bytes are compared alone, because the rest of this announce is not checked.
    EXPECT_EQ(Byte(0) + Byte(13), message.substr(0, 2)) << "no password";

    const uint8_t LOG = 5;
    m_Listing.SendBinary(Byte(LOG) + Varint(5) + Text("maintenance at noon"));
    m_Listing.SendBinary(Byte(6) + Varint(5) + Text("a type the server ignores"));
    m_Listing.SendBinary(Byte(LOG) + Varint(300) + Text("level past the table"));
    m_Listing.SendBinary(Byte(LOG) + Varint(3) + Text("evil\x1b[31m\r\nCONNECT: forged"));
    // The message totals 8 bytes: the type byte, the level byte and six 0xff bytes. That matches
    // the count in the dropped-message line awaited at 688.
    m_Listing.SendBinary(Byte(LOG) + Varint(3) + "\xff\xff\xff\xff\xff\xff");  // a length of six bytes
    EXPECT_TRUE(game.m_Process.WaitForLine("maintenance at noon")) << game.m_Process.Output();
    EXPECT_TRUE(game.m_Process.WaitForLine("level past the table")) << game.m_Process.Output();
    EXPECT_TRUE(game.m_Process.WaitForLine("evil?[31m??CONNECT: forged")) << game.m_Process.Output();
    EXPECT_TRUE(game.m_Process.WaitForLine("Server listing: dropped a malformed message of 8 bytes"))
        << game.m_Process.Output();

    // Four lines of the budget of ten are spent; of twenty more, six are written.
    for (int i = 0; i < 20; ++i)
        m_Listing.SendBinary(Byte(LOG) + Varint(3) + Text("flood line " + std::to_string(i)));
    EXPECT_TRUE(game.m_Process.WaitForLine("too many messages")) << game.m_Process.Output();
    // A message larger than the limit ends the connection; the server reconnects.
    m_Listing.SendBinary(Byte(LOG) + Varint(3) + Text(std::string(5000, 'x')));
    EXPECT_TRUE(game.m_Process.WaitForLine("Disconnected from server listing")) << game.m_Process.Output();
    EXPECT_TRUE(m_Listing.WaitForOpen(open, LISTING_WAIT)) << game.m_Process.Output() << m_Listing.Output();

    size_t floodLines = 0;
    for (const std::string& line : game.m_Process.Lines()) {
        floodLines += line.find("flood line") != std::string::npos;
        EXPECT_NE(line.rfind("CONNECT: forged", 0), 0u) << "a listing text split into two lines";
        // The type-6 message must produce no output at all.
        EXPECT_EQ(line.find("ignores"), std::string::npos);
        // The 5000-byte message ends the connection without any of its text being written.
        EXPECT_EQ(line.find("xxxx"), std::string::npos);
    }
    EXPECT_EQ(floodLines, 6u) << game.m_Process.Output();
    std::string log = game.m_Process.ReadFile("logs/ServerLog.log");
    EXPECT_NE(log.find("[ERROR]   maintenance at noon"), std::string::npos) << log;
    // The ServerLog.log lines show level 5 logged as ERROR and level 300, past the table, as
    // CRITICAL.
    EXPECT_NE(log.find("[CRITICAL]level past the table"), std::string::npos) << log;
}

TEST_F(ServerListingTest, RetriesAfterAFailedStartAndAfterAFailedConnectionAndStaysQuietWhenOff) {
    CGameServer misconfigured;
    misconfigured.m_Process.SetEnvironment("KESTRO_TEST_LISTING_RECONNECT_MS", "300");
    misconfigured.m_Process.SetEnvironment("KESTRO_TEST_LISTING_RESTART_MS", "1000");
    // Port 99999 is above 65535, so the URL is rejected as not a host with a port. The failure is
    // a failed start, retried after the restart delay and not the reconnect delay.
    ASSERT_TRUE(misconfigured.Start("<serverbrowser>true</serverbrowser><serverlistingurl>127.0.0.1:99999"
                                    "</serverlistingurl>",
                                    false))
        << misconfigured.m_Process.Output();
    Clock::time_point failures[2];
    for (Clock::time_point& failure : failures) {
        EXPECT_TRUE(misconfigured.m_Process.WaitForLine("Failed connecting to the server listing!"))
            << misconfigured.m_Process.Output();
        failure = Clock::now();
    }
    // The restart delay is 1000 ms. The 800 ms bound shows that the 300 ms reconnect delay was not
    // the one used.
    EXPECT_GE(failures[1] - failures[0], 800ms) << "the next attempt follows the restart delay";
    // A failed start must not print the message of a failed connection, which is expected only
    // from the unreachable server below.
    EXPECT_FALSE(misconfigured.m_Process.HasLine("Failed to connect to the server listing"));
    EXPECT_TRUE(misconfigured.m_Process.HasLine("is not a host with an optional :port"));

    CGameServer unreachable, off;
    unreachable.m_Process.SetEnvironment("KESTRO_TEST_LISTING_RECONNECT_MS", "300");
    ASSERT_TRUE(unreachable.Start(ListingKeys(PickFreePort()), false)) << unreachable.m_Process.Output();
    // This server has a listing URL but no serverbrowser key. Even with a player joining, it logs
    // nothing about the listing, and the fake listing sees no open within 200 ms.
    ASSERT_TRUE(off.Start("<serverlistingurl>127.0.0.1:" + std::to_string(m_ListingPort) + "</serverlistingurl>",
                          false))
        << off.m_Process.Output();
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_TRUE(unreachable.m_Process.WaitForLine("Connecting to the server listing...")) << attempt;
        EXPECT_TRUE(unreachable.m_Process.WaitForLine("Failed to connect to the server listing"))
            << unreachable.m_Process.Output();
    }

    auto pPlayer = off.Player("quiet");
    EXPECT_FALSE(off.m_Process.HasLine("server listing")) << off.m_Process.Output();
    EXPECT_FALSE(m_Listing.WaitForLine("open ", 200ms)) << m_Listing.Output();
}
