// What one address, or peers that never finish the handshake, can hold on the game port; and
// reliable delivery through the datagram fault knob.
#include <gtest/gtest.h>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "Engine/BinaryIO.h"
#include "Engine/Limits.h"
#include "Network/ENetSystem.h"
#include "Network/NetCompatibilityShim.h"
#include "Network/PortError.h"
#include "RawPeers.h"
#include "TestClient.h"

using namespace Ferrox3D;
using TestClient::Bytes;
using TestClient::CRawPeers;
using TestClient::CTestClient;

namespace {

constexpr uint32_t WAIT_MS = 10000;

class CCountingSink : public CNetCompatibilityShim {
public:
    bool OnPlayerConnect(ENetPeer* pPeer) override {
        m_Connected.push_back(pPeer);
        return true;
    }
    void OnPlayerDisconnect(ENetPeer*, uint32_t) override { ++m_Disconnects; }
    void ProcessPacket(const tPeerInfo& peer, uint32_t id, Stream* pStream) override {
        m_Ids.push_back(id);
        m_Sizes.push_back(pStream->Remaining());
        m_Senders.push_back(peer.m_pPeer);
    }

    std::vector<ENetPeer*> m_Connected;
    size_t m_Disconnects = 0;
    std::vector<uint32_t> m_Ids;
    std::vector<size_t> m_Sizes;
    std::vector<ENetPeer*> m_Senders;
};

class TransportLimitsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        m_pServer = std::make_unique<CENetSystem>(&m_Sink, GetParam());
        ASSERT_TRUE(m_pServer->Listen("127.0.0.1", 0));
    }
    void TearDown() override { m_pServer->Shutdown(0, 0); }

    void Pump() {
        m_pServer->Update();
        for (auto& pAttacker : m_Attackers)
            pAttacker->Service();
        m_Honest.Service(1);
    }
    bool WaitFor(const std::function<bool()>& condition) {
        return m_Honest.WaitFor(condition, WAIT_MS, [this] { Pump(); });
    }
    CRawPeers& Attack(const char* localAddress, size_t count) {
        m_Attackers.push_back(std::make_unique<CRawPeers>(localAddress, "127.0.0.1", m_pServer->GetPort(), count));
        EXPECT_TRUE(m_Attackers.back()->IsOpen()) << localAddress;
        return *m_Attackers.back();
    }
    // The honest player comes from another address, joins and has its messages delivered.
    void ExpectHonestPlayerGetsThrough() {
        m_Honest.SetLocalAddress("127.0.0.2");
        ASSERT_TRUE(m_Honest.Open("127.0.0.1", m_pServer->GetPort()));
        ASSERT_TRUE(WaitFor([&] { return m_Honest.IsConnected(); }));
        ASSERT_TRUE(WaitFor([&] { return IsHonestKnown(); }));
        m_pServer->SetPeerAdmitted(m_HonestPeer, true);
        m_Honest.SendChat("still here");
        m_Honest.Send(TestClient::BuildMessage(PACKET_CHAT, Bytes(200 * 1024, 0x11)));  // large stays allowed
        ASSERT_TRUE(WaitFor([&] { return CountFrom(m_HonestPeer) == 2; }))
            << CountFrom(m_HonestPeer) << " of 2 arrived; " << m_Sink.m_Ids.size() << " in all";
    }
    bool IsHonestKnown() {
        for (ENetPeer* pPeer : m_Sink.m_Connected) {
            CIPAddress address;
            std::string text;
            if (m_pServer->GetIPAddress(pPeer, address) && address.ToString(text) && text == "127.0.0.2")
                m_HonestPeer = pPeer;
        }
        return m_HonestPeer != nullptr;
    }
    size_t CountFrom(ENetPeer* pPeer) const {
        size_t count = 0;
        for (ENetPeer* pSender : m_Sink.m_Senders)
            count += pSender == pPeer ? 1 : 0;
        return count;
    }

    CCountingSink m_Sink;
    std::unique_ptr<CENetSystem> m_pServer;
    std::vector<std::unique_ptr<CRawPeers>> m_Attackers;
    CTestClient m_Honest;
    ENetPeer* m_HonestPeer = nullptr;
};

}  // namespace

TEST_P(TransportLimitsTest, OneAddressHoldsOnlyAFewPeers) {
    CRawPeers& flood = Attack("127.0.0.1", 2000);
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_Connected.size() >= MAX_PEERS_PER_ADDRESS; }));
    for (int i = 0; i < 50; ++i)
        Pump();
    EXPECT_EQ(flood.m_Connects, MAX_PEERS_PER_ADDRESS);
    EXPECT_EQ(m_Sink.m_Connected.size(), MAX_PEERS_PER_ADDRESS);
    ExpectHonestPlayerGetsThrough();
}

// Peers whose other side is gone: 16 handshakes answered but never acknowledged, or 16
// connections dropped before admission that never acknowledge the drop. ENet alone would count
// them against their address for 5 to 30 s; they go after the handshake time-out, so the address
// connects again.
TEST_P(TransportLimitsTest, AnAddressGetsItsPeersBackFromAbandonedHandshakes) {
    constexpr uint32_t TIMEOUT_MS = 200;
    m_pServer->SetHandshakeTimeout(TIMEOUT_MS);
    auto pGone = std::make_unique<CRawPeers>("127.0.0.4", "127.0.0.1", m_pServer->GetPort(), MAX_PEERS_PER_ADDRESS);
    pGone->Service();  // the connects leave; their answers are never read
    for (int i = 0; i < 20; ++i) {
        m_pServer->Update();
        usleep(1000);
    }
    pGone.reset();
    CRawPeers& again = Attack("127.0.0.4", 1);
    // ENet resends the refused connect 0.5 s and 1.5 s after the first; without the time-out the
    // address would still be full for half a minute.
    ASSERT_TRUE(WaitFor([&] { return again.m_Connects == 1 && !m_Sink.m_Connected.empty(); }));
    for (int i = 0; i < 20; ++i)
        Pump();
    EXPECT_EQ(m_Sink.m_Connected.size(), 1u);  // the abandoned ones were never reported
}

TEST_P(TransportLimitsTest, AnAddressGetsItsPeersBackFromDropsNobodyAcknowledges) {
    constexpr uint32_t TIMEOUT_MS = 200;
    m_pServer->SetHandshakeTimeout(TIMEOUT_MS);
    Attack("127.0.0.4", MAX_PEERS_PER_ADDRESS);
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_Connected.size() == MAX_PEERS_PER_ADDRESS; }));
    m_Attackers.clear();  // gone without a word: the server's drops at the time-out go unanswered
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_Disconnects == MAX_PEERS_PER_ADDRESS; })) << m_Sink.m_Disconnects;
    // ENet's own time-out for an unacknowledged drop is at least 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    CRawPeers& again = Attack("127.0.0.4", 1);
    ASSERT_TRUE(WaitFor([&] { return again.m_Connects == 1 && m_Sink.m_Connected.size() == MAX_PEERS_PER_ADDRESS + 1; }));
}

// 400 peers (25 addresses) each start a 1 MiB message before their handshake: ENet would hold the
// whole message for each while waiting for the rest; now none of it is kept.
TEST_P(TransportLimitsTest, PeersBeforeTheHandshakeCannotParkFragments) {
    constexpr size_t ADDRESSES = 25;
    std::vector<std::string> addresses;
    for (size_t i = 0; i < ADDRESSES; ++i)
        addresses.push_back("127.0.1." + std::to_string(10 + i));
    for (const std::string& address : addresses)
        Attack(address.c_str(), MAX_PEERS_PER_ADDRESS);
    const size_t peers = ADDRESSES * MAX_PEERS_PER_ADDRESS;
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_Connected.size() == peers; })) << m_Sink.m_Connected.size();
    for (auto& pAttacker : m_Attackers)
        pAttacker->SendToAll(1024 * 1024);
    for (int i = 0; i < 20; ++i)
        m_pServer->Update();  // the attackers send their first window of fragments and stop
    m_Attackers.clear();
    EXPECT_LE(m_pServer->GetBufferedIncomingData(), peers * (MAX_PENDING_PEER_PACKET + MAX_PENDING_PEER_WAITING_DATA));
    EXPECT_TRUE(m_Sink.m_Ids.empty());
    ExpectHonestPlayerGetsThrough();
}

// A connect message with the longest password is several datagrams long: it still gets through.
TEST_P(TransportLimitsTest, TheLongestConnectMessageFitsBeforeTheHandshake) {
    m_Honest.SetLocalAddress("127.0.0.2");
    ASSERT_TRUE(m_Honest.Open("127.0.0.1", m_pServer->GetPort()));
    ASSERT_TRUE(WaitFor([&] { return m_Honest.IsConnected() && m_Sink.m_Connected.size() == 1; }));
    TestClient::tConnectRequest request;
    request.m_Password = std::string(MAX_PASSWORD_LENGTH, 'p');
    request.m_Nickname = std::string(MAX_NICKNAME_LENGTH, 'n');
    m_Honest.SendConnect(request);
    m_Honest.Send(TestClient::BuildMessage(PACKET_CHAT, Bytes(MAX_PENDING_PEER_PACKET, 0x22)));  // too large
    m_Honest.SendChat("after");
    ASSERT_TRUE(WaitFor([&] { return !m_Sink.m_Ids.empty(); }));
    for (int i = 0; i < 50; ++i)
        Pump();
    ASSERT_EQ(m_Sink.m_Ids.size(), 1u);
    EXPECT_EQ(m_Sink.m_Ids[0], PACKET_CONNECT);
}

INSTANTIATE_TEST_SUITE_P(ThreadingModes, TransportLimitsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "NetworkThread" : "MainThread"; });

// A fifth of the datagrams lost, some delayed and reordered: reliable messages still all arrive,
// in order.
TEST(TransportFaults, ReliableMessagesArriveUnderLoss) {
    CCountingSink sink;
    CENetSystem server(&sink, false);
    tDatagramFaults faults;
    ASSERT_TRUE(ParseDatagramFaults("drop=0.2,delay=0.1:30,reorder=0.1,seed=11", faults));
    server.SetDatagramFaults(faults);
    ASSERT_TRUE(server.Listen("127.0.0.1", 0));
    CTestClient client;
    ASSERT_TRUE(client.Open("127.0.0.1", server.GetPort()));
    auto pump = [&] {
        server.Update();
        client.Service(1);
    };
    ASSERT_TRUE(client.WaitFor([&] { return client.IsConnected() && sink.m_Connected.size() == 1; }, 20000, pump));
    // Admitted, as after the handshake: before it, a peer's tiny reassembly budget fills with
    // messages that overtook a lost one, and ENet would refuse the lost one's resend too.
    server.SetPeerAdmitted(sink.m_Connected[0], true);
    constexpr uint32_t MESSAGES = 200;
    for (uint32_t i = 0; i < MESSAGES; ++i)
        client.Send(TestClient::BuildMessage(1000 + i, Bytes(i * 37 % 3000, 0x33)));
    ASSERT_TRUE(client.WaitFor([&] { return sink.m_Ids.size() >= MESSAGES; }, 30000, pump)) << sink.m_Ids.size();
    ASSERT_EQ(sink.m_Ids.size(), MESSAGES);
    for (uint32_t i = 0; i < MESSAGES; ++i)
        EXPECT_EQ(sink.m_Ids[i], 1000 + i);
    ASSERT_NE(server.GetFaultInjector(), nullptr);
    EXPECT_GT(server.GetFaultInjector()->GetDropped(), 0u);
    EXPECT_GT(server.GetFaultInjector()->GetHeldBack(), 0u);
}

TEST(TransportFaults, KnobTextParsesOrIsRefusedWhole) {
    struct tCase {
        const char* m_Text;
        bool m_bValid;
        double m_Drop, m_Delay;
        uint32_t m_DelayMs;
        double m_Reorder;
    };
    const tCase cases[] = {
        {"drop=0.2", true, 0.2, 0, 0, 0},
        {"drop=0.1,delay=0.3:50,reorder=0.05,seed=9", true, 0.1, 0.3, 50, 0.05},
        {"", true, 0, 0, 0, 0},
        {"drop=1.5", false, 0, 0, 0, 0},
        {"drop=-0.1", false, 0, 0, 0, 0},
        {"delay=0.2", false, 0, 0, 0, 0},        // the delay needs its milliseconds
        {"delay=0.2:-5", false, 0, 0, 0, 0},
        {"drop=0.6,reorder=0.6", false, 0, 0, 0, 0},  // more than every datagram
        {"loss=0.1", false, 0, 0, 0, 0},
        {"drop=0.1x", false, 0, 0, 0, 0},
    };
    for (const tCase& c : cases) {
        tDatagramFaults faults;
        faults.m_DropShare = 0.99;  // untouched on failure
        EXPECT_EQ(ParseDatagramFaults(c.m_Text, faults), c.m_bValid) << c.m_Text;
        if (!c.m_bValid) {
            EXPECT_EQ(faults.m_DropShare, 0.99) << c.m_Text;
            continue;
        }
        EXPECT_DOUBLE_EQ(faults.m_DropShare, c.m_Drop) << c.m_Text;
        EXPECT_DOUBLE_EQ(faults.m_DelayShare, c.m_Delay) << c.m_Text;
        EXPECT_EQ(faults.m_DelayMs, c.m_DelayMs) << c.m_Text;
        EXPECT_DOUBLE_EQ(faults.m_ReorderShare, c.m_Reorder) << c.m_Text;
    }
}

TEST(TransportListen, SaysWhichPortAndWhy) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(local);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length), 0);
    uint16_t taken = ntohs(local.sin_port);

    CCountingSink sink;
    CENetSystem server(&sink, false);
    EXPECT_FALSE(server.Listen("127.0.0.1", taken));
    EXPECT_EQ(server.GetListenError(), EADDRINUSE);
    EXPECT_EQ(DescribePortError("UDP", taken, server.GetListenError()),
              "UDP port " + std::to_string(taken) + " is already in use");
    EXPECT_FALSE(server.Listen("localhost", 0));  // names are resolved before they get here
    EXPECT_EQ(server.GetListenError(), EINVAL);
    EXPECT_TRUE(server.Listen(htonl(INADDR_LOOPBACK), 0));
    close(fd);
}

TEST(TransportListen, PortErrorTexts) {
    struct tCase {
        const char* m_Protocol;
        uint16_t m_Port;
        int m_Error;
        const char* m_Text;
    };
    const tCase cases[] = {
        {"UDP", 22000, EADDRINUSE, "UDP port 22000 is already in use"},
        {"TCP", 80, EACCES, "TCP port 80 cannot be opened: permission denied"},
        {"UDP", 22000, EADDRNOTAVAIL, "UDP port 22000 cannot be opened: the bind address is not one of this machine's"},
        {"TCP", 23000, EMFILE, "TCP port 23000 cannot be opened: too many open files"},
        {"UDP", 1, 0, "UDP port 1 cannot be opened"},
    };
    for (const tCase& c : cases)
        EXPECT_EQ(DescribePortError(c.m_Protocol, c.m_Port, c.m_Error), c.m_Text);
}
