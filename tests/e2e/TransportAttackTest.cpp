// The game port under the attackers' numbers, and under a lossy network: honest players still join
// and chat.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "Engine/Limits.h"
#include "PlayerSession.h"
#include "RawPeers.h"

using namespace Ferrox3D;
using namespace KestroTest;
using TestClient::CRawPeers;
using TestClient::CTestClient;

namespace {

constexpr const char* SHORT_HANDSHAKE_MS = "1000";
constexpr size_t FLOOD_RECONNECTS = 64;  // per round: four times what one address may hold

class TransportAttackTest : public ::testing::TestWithParam<bool> {
protected:
    void Start() {
        ASSERT_TRUE(m_Server.Start("", GetParam())) << m_Server.m_Process.Output();
    }

    // A player from another machine (another loopback address) through the handshake and joined.
    std::unique_ptr<CTestClient> PlayerFrom(const std::string& address, const std::string& name,
                                            const tDatagramFaults& faults = {}) {
        auto pClient = std::make_unique<CTestClient>();
        pClient->SetLocalAddress(address);
        pClient->SetDatagramFaults(faults);
        EXPECT_TRUE(pClient->Connect("127.0.0.1", m_Server.m_Port, CLIENT_WAIT_MS)) << name;
        TestClient::tConnectRequest request;
        request.m_Nickname = name;
        EXPECT_TRUE(pClient->Handshake(request, CLIENT_WAIT_MS, [&] { Pump(pClient.get()); })) << name;
        pClient->SendJoin();
        EXPECT_TRUE(pClient->WaitForMessage(PACKET_JOIN_COMPLETE, CLIENT_WAIT_MS, [&] { Pump(pClient.get()); }));
        m_Players.push_back(pClient.get());
        return pClient;
    }

    // Keeps attackers and players serviced while a test waits.
    void Pump(CTestClient* pWaiting = nullptr) {
        for (auto& pAttacker : m_Attackers)
            pAttacker->Service();
        for (CTestClient* pPlayer : m_Players)
            pPlayer->Service(pPlayer == pWaiting ? 1 : 0);
        if (pWaiting && std::find(m_Players.begin(), m_Players.end(), pWaiting) == m_Players.end())
            pWaiting->Service(1);
    }

    // Every line the speaker says reaches the listener, in order.
    void ExpectChatHeard(CTestClient& speaker, const std::string& name, CTestClient& listener, int lines) {
        for (int i = 0; i < lines; ++i)
            speaker.SendChat("line " + std::to_string(i));
        ASSERT_TRUE(listener.WaitFor([&] { return static_cast<int>(listener.Mirror().m_Chat.size()) >= lines; },
                                     20000, [&] { Pump(&listener); }))
            << m_Server.m_Process.Output();
        for (int i = 0; i < lines; ++i)
            EXPECT_EQ(listener.Mirror().m_Chat[i].m_Text, name + ": line " + std::to_string(i));
    }

    size_t CountLines(const std::string& text) const {
        size_t count = 0;
        for (const std::string& line : m_Server.m_Process.Lines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    CGameServer m_Server;
    std::vector<std::unique_ptr<CRawPeers>> m_Attackers;
    std::vector<CTestClient*> m_Players;
};

}  // namespace

// Two thousand connections from one address, dropped and opened again for seconds: that address
// holds a few peers, the log says it stopped counting, and players from elsewhere play on.
TEST_P(TransportAttackTest, ThousandsOfPeersFromOneAddress) {
    m_Server.m_Process.SetEnvironment("KESTRO_TEST_HANDSHAKE_TIMEOUT_MS", SHORT_HANDSHAKE_MS);
    Start();
    auto bob = PlayerFrom("127.0.0.2", "Bob");
    m_Attackers.push_back(std::make_unique<CRawPeers>("127.0.0.1", "127.0.0.1", m_Server.m_Port, 2000));
    CRawPeers& flood = *m_Attackers.back();
    ASSERT_TRUE(flood.IsOpen());
    size_t mostAtOnce = 0;
    // The flood abandons handshakes the server has answered (it drops every slot that is not yet
    // connected); those hold the address only for the handshake time-out, so it keeps connecting.
    auto noticed = [&] { return m_Server.m_Process.HasLine("CONNECT: too many connection attempts"); };
    for (int round = 0; round < 120 && (round < 30 || !noticed()); ++round) {
        bob->WaitFor([] { return false; }, 100, [&] { Pump(bob.get()); });
        mostAtOnce = std::max(mostAtOnce, flood.CountConnected());
        if (round % 5 == 4)
            flood.Reconnect(FLOOD_RECONNECTS);
    }
    EXPECT_LE(mostAtOnce, MAX_PEERS_PER_ADDRESS);
    auto alice = PlayerFrom("127.0.0.3", "Alice");
    ExpectChatHeard(*alice, "Alice", *bob, 5);
    EXPECT_TRUE(noticed()) << m_Server.m_Process.Output();
    EXPECT_LE(CountLines("is attempting to connect"), 2 * CONNECT_LOG_LINES_PER_WINDOW + 2);
    EXPECT_TRUE(m_Server.m_Process.IsRunning());
}

// 400 peers from 25 addresses each start a 1 MiB message and never finish it (nor the handshake).
TEST_P(TransportAttackTest, FourHundredPeersParkingFragments) {
    Start();
    auto bob = PlayerFrom("127.0.0.2", "Bob");
    for (int i = 0; i < 25; ++i) {
        std::string address = "127.0.2." + std::to_string(10 + i);
        m_Attackers.push_back(
            std::make_unique<CRawPeers>(address.c_str(), "127.0.0.1", m_Server.m_Port, MAX_PEERS_PER_ADDRESS));
        ASSERT_TRUE(m_Attackers.back()->IsOpen()) << address;
    }
    auto connected = [&] {
        size_t count = 0;
        for (auto& pAttacker : m_Attackers)
            count += pAttacker->m_Connects;
        return count;
    };
    ASSERT_TRUE(bob->WaitFor([&] { return connected() == 400; }, 20000, [&] { Pump(bob.get()); })) << connected();
    for (auto& pAttacker : m_Attackers)
        pAttacker->SendToAll(1024 * 1024);
    m_Attackers.clear();  // gone without a word, fragments parked
    auto alice = PlayerFrom("127.0.0.3", "Alice");
    ExpectChatHeard(*alice, "Alice", *bob, 5);
    EXPECT_TRUE(m_Server.m_Process.IsRunning());
}

// With a fifth of the datagrams lost and some delayed or reordered, on the way to the server and to
// a player, players join and every chat line arrives in order (the knobs later sync and delivery
// tests run under).
TEST_P(TransportAttackTest, PlayersChatUnderLoss) {
    m_Server.m_Process.SetEnvironment("KESTRO_TEST_DATAGRAM_FAULTS", "drop=0.2,delay=0.1:40,reorder=0.1,seed=5");
    Start();
    EXPECT_TRUE(m_Server.m_Process.HasLine("Test knob: incoming datagram faults: drop 20%"));
    tDatagramFaults clientFaults;  // and the same on the way back to one of them
    ASSERT_TRUE(ParseDatagramFaults("drop=0.2,delay=0.1:40,reorder=0.1,seed=6", clientFaults));
    auto bob = PlayerFrom("127.0.0.2", "Bob", clientFaults);
    auto alice = PlayerFrom("127.0.0.3", "Alice");
    ExpectChatHeard(*alice, "Alice", *bob, 20);
    EXPECT_GT(bob->GetFaultInjector()->GetDropped(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ThreadingModes, TransportAttackTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "NetworkThread" : "MainThread"; });
