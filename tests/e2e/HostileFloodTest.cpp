// Attackers' floods against the real server: a log flood of unbound events with long names, values
// that are cheap to send and dear to decode, and nicknames made to drive the operator's terminal.
// Each time a second, honest client keeps chatting and the log stays small.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Engine/Limits.h"
#include "PlayerSession.h"

using namespace KestroTest;
using TestClient::Bytes;
using TestClient::CTestClient;

namespace {

// A network event called "flood" whose one argument is 255 arrays of 255 arrays of 7 empty
// arrays: 520,455 values in just under 1 MiB (the largest message a peer may send).
Bytes HalfAMillionEmptyArrays() {
    Bytes body = {5, 'f', 'l', 'o', 'o', 'd', 1, TestClient::WIRE_ARRAY, 255};
    for (int i = 0; i < 255; ++i) {
        body.insert(body.end(), {TestClient::WIRE_ARRAY, 255});
        for (int j = 0; j < 255; ++j) {
            body.insert(body.end(), {TestClient::WIRE_ARRAY, 7});
            for (int k = 0; k < 7; ++k)
                body.insert(body.end(), {TestClient::WIRE_ARRAY, 0});
        }
    }
    return TestClient::BuildMessage(PACKET_NETWORK_EVENT, body);
}

size_t CountLines(const CServerProcess& server, const std::string& text) {
    size_t count = 0;
    for (const std::string& line : server.Lines())
        count += line.find(text) != std::string::npos;
    return count;
}

class HostileFloodTest : public ::testing::TestWithParam<bool> {
protected:
    void Start(const std::string& keys = "") {
        ASSERT_TRUE(m_Game.Start(keys, GetParam())) << m_Game.m_Process.Output();
        m_pBob = m_Game.Player("Bob");
    }

    // Bob hears the chat line from the server while Mallory's traffic flows. The wait is generous:
    // the flood competes with Bob for the server's socket and for this machine's time.
    bool BobHears(const std::string& line, CTestClient* pMallory, uint32_t timeoutMs = 3 * CLIENT_WAIT_MS) {
        auto pump = [&] {
            m_pBob->Service(1);
            if (pMallory)
                pMallory->Service(0);
        };
        return m_pBob->WaitFor(
            [&] {
                for (const auto& chat : m_pBob->Mirror().m_Chat)
                    if (chat.m_Text == line)
                        return true;
                return false;
            },
            timeoutMs, pump);
    }
    bool BobIsHeard(const std::string& text, CTestClient* pMallory) {
        m_pBob->SendChat(text);
        return BobHears("Bob: " + text, pMallory);
    }

    CGameServer m_Game;
    std::unique_ptr<CTestClient> m_pBob;
};

}  // namespace

// 20,000 events with 4 KB names that no handler knows: a handful of lines, not tens of megabytes.
// The flood takes a while to cross ENet; Bob talks throughout, for at most 30 seconds.
TEST_P(HostileFloodTest, UnboundEventsWithLongNamesCannotFloodTheLog) {
    Start();
    auto pMallory = m_Game.Player("Mallory");
    for (int i = 0; i < 20000; ++i) {
        std::string number = std::to_string(i);
        pMallory->SendNetworkEvent(std::string(Ferrox3D::MAX_NETWORK_EVENT_NAME - number.size(), 'N') + number);
        if (i % 256 == 0)
            ServiceAll({m_pBob.get(), pMallory.get()});  // building the flood takes a while: Bob must not time out
    }
    pMallory->SendChat("done");
    auto floodIsOver = [&] {
        for (const auto& chat : m_pBob->Mirror().m_Chat)
            if (chat.m_Text == "Mallory: done")
                return true;
        return pMallory->WasDisconnected();
    };
    auto deadline = std::chrono::steady_clock::now() + 30s;
    for (int round = 0; round < 5 || (std::chrono::steady_clock::now() < deadline && !floodIsOver()); ++round) {
        ASSERT_TRUE(BobIsHeard("round " + std::to_string(round), pMallory.get())) << round;
        m_pBob->WaitFor([] { return false; }, 200, [&] { ServiceAll({m_pBob.get(), pMallory.get()}); });
    }
    CServerProcess& server = m_Game.m_Process;
    EXPECT_TRUE(server.IsRunning());
    EXPECT_EQ(CountLines(server, "not bound serverside"), Ferrox3D::WARNINGS_PER_CLIENT) << server.Output();
    EXPECT_EQ(CountLines(server, std::string(Ferrox3D::MAX_ECHOED_NAME + 1, 'N')), 0u);
    size_t logBytes = 0;
    for (const std::string& line : server.Lines())
        logBytes += line.rfind("Bob: round", 0) == 0 ? 0 : line.size() + 1;
    EXPECT_LT(logBytes, 4u * 1024) << server.Output();
}

// Each such event is refused after MAX_WIRE_VALUES values, before any script sees it; a script
// handler of the name still gets honest events.
TEST_P(HostileFloodTest, HalfAMillionEmptyArraysAreRefusedCheaply) {
    WriteScriptResource(m_Game.m_Process, "resources/listener", "javascript", "main.js",
                        "addNetworkHandler('flood', function(client, value) {\n"
                        "  console.log('flood handled with ' + JSON.stringify(value));\n"
                        "});\n");
    Start("<resources><resource src='listener'/></resources>");
    auto pMallory = m_Game.Player("Mallory");
    Bytes attack = HalfAMillionEmptyArrays();
    ASSERT_LE(attack.size(), Ferrox3D::MAX_INCOMING_PACKET);
    for (int i = 0; i < 10; ++i) {
        pMallory->Send(attack);
        ASSERT_TRUE(BobIsHeard("still here " + std::to_string(i), pMallory.get())) << i;
    }
    // Each client's messages are handled in order: once Mallory's chat is relayed, so were the attacks.
    pMallory->SendChat("done");
    CServerProcess& server = m_Game.m_Process;
    ASSERT_TRUE(BobHears("Mallory: done", pMallory.get(), 60000)) << server.Output();
    m_pBob->SendNetworkEvent("flood", {TestClient::tWireValue::Integer(7)});
    EXPECT_TRUE(server.WaitForLine("flood handled with 7")) << server.Output();
    EXPECT_EQ(CountLines(server, "flood handled"), 1u);
    EXPECT_GE(CountLines(server, "more than 16384 values in one message"), 1u) << server.Output();
    EXPECT_LE(CountLines(server, "Failed to read network arguments for network event flood."),
              Ferrox3D::WARNINGS_PER_CLIENT);
    EXPECT_FALSE(pMallory->WasDisconnected());  // refused, not punished: the message itself was legal in size
}

// Names with terminal escapes, C1 controls, broken UTF-8 or direction overrides are refused as
// invalid, and none of their bytes reach the log.
TEST_P(HostileFloodTest, NonPrintableNicknamesAreRefused) {
    Start();
    const std::string names[] = {
        "\x1b[2J\x1b[31mroot",       // C0 escape sequence
        "clear\xc2\x9b" "2J",        // U+009B, the C1 control sequence introducer
        "raw\x9b" "2J",              // a bare 0x9B byte
        "bad\xff\xfeutf8",           // not UTF-8
        "\xe2\x80\xae" "nimda",      // U+202E right-to-left override
        "iso\xe2\x81\xa6late",       // U+2066 left-to-right isolate
    };
    for (const std::string& name : names) {
        auto pEve = m_Game.Open();
        TestClient::tConnectRequest request;
        request.m_Nickname = name;
        EXPECT_FALSE(pEve->Handshake(request, CLIENT_WAIT_MS, [&] { ServiceAll({pEve.get(), m_pBob.get()}); }));
        EXPECT_EQ(pEve->GetDisconnectData(), 9u);
    }
    ASSERT_TRUE(BobIsHeard("after the names", nullptr));
    CServerProcess& server = m_Game.m_Process;
    EXPECT_EQ(CountLines(server, "revoked connection [INVALID NICKNAME]"), std::size(names));
    for (const std::string& line : server.Lines())
        for (const char* bad : {"\x1b", "\xc2\x9b", "\x9b", "\xe2\x80\xae", "\xe2\x81\xa6", "\xff"})
            EXPECT_EQ(line.find(bad), std::string::npos) << line;
    EXPECT_EQ(m_pBob->Mirror().m_Clients.size(), 2u);  // the console and Bob: nobody else got in
}

INSTANTIATE_TEST_SUITE_P(ThreadingModes, HostileFloodTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "NetworkThread" : "MainThread"; });
