// The game port's transport against the headless test client over loopback, in both threading modes.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>
#include "Engine/BinaryIO.h"
#include "Network/ENetSystem.h"
#include "Network/NetCompatibilityShim.h"
#include "TestClient.h"

using namespace Ferrox3D;
using TestClient::Bytes;
using TestClient::CTestClient;

namespace {

// Upper bound for every WaitFor poll in this file, so a condition that is never met fails its
// assertion after 3 s instead of hanging the run.
constexpr uint32_t WAIT_MS = 3000;

// One message as the sink received it: the sending peer, the message id and every byte left in the
// stream after the transport consumed the frame header.
struct tDelivered {
    ENetPeer* m_pPeer;
    uint32_t m_Id;
    Bytes m_Body;
};

// Records what the transport delivers; a test can hook the packet handler to act from inside it.
class CRecordingSink : public CNetCompatibilityShim {
public:
    // Returning true accepts every connection, and peers are appended in arrival order, so
    // m_Connected[0] is the first to connect.
    bool OnPlayerConnect(ENetPeer* pPeer) override {
        m_Connected.push_back(pPeer);
        return true;
    }
    // The disconnect is recorded before the hook runs, and the hook runs inside this callback, so
    // it can still query the server about the departing peer (ASlotBelongsToOneConnection relies
    // on this).
    void OnPlayerDisconnect(ENetPeer* pPeer, uint32_t reason) override {
        m_Disconnected.push_back({pPeer, reason});
        if (m_OnDisconnect)
            m_OnDisconnect(pPeer);
    }
    // The body is copied by sizing the buffer to Remaining() and reading it all in one call. The
    // hook runs after the packet is recorded, so a hook that sends or disconnects never hides the
    // packet that triggered it.
    void ProcessPacket(const tPeerInfo& peer, uint32_t id, Stream* pStream) override {
        tDelivered d{peer.m_pPeer, id, {}};
        d.m_Body.resize(pStream->Remaining());
        pStream->Read(d.m_Body.data(), d.m_Body.size());
        m_Packets.push_back(d);
        if (m_OnPacket)
            m_OnPacket(peer.m_pPeer, id);
    }
    // Copies exactly the length bytes that GetData reports into a new Bytes entry.
    bool ReceiveDatagram(CNetSocket* pSocket) override {
        size_t length;
        const uint8_t* pData = pSocket->GetData(length);
        m_Datagrams.emplace_back(pData, pData + length);
        return true;
    }

    std::vector<ENetPeer*> m_Connected;
    std::vector<std::pair<ENetPeer*, uint32_t>> m_Disconnected;
    std::vector<tDelivered> m_Packets;
    std::vector<Bytes> m_Datagrams;
    // Optional hooks, empty unless a test sets them; they let a test act from inside the server's
    // own callbacks.
    std::function<void(ENetPeer*, uint32_t)> m_OnPacket;
    std::function<void(ENetPeer*)> m_OnDisconnect;
};

// The bool parameter is the threading flag passed to the CENetSystem constructor; the suite below
// runs every test with false and with true.
class TransportTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        m_pServer = std::make_unique<CENetSystem>(&m_Sink, GetParam());
        // Port 0 lets the OS choose a free port; clients learn it from GetPort().
        ASSERT_TRUE(m_pServer->Listen("127.0.0.1", 0));
    }
    // Runs after every test, including one that stopped at a failed ASSERT, so the listening
    // socket is always released.
    void TearDown() override { m_pServer->Shutdown(0, 0); }

    // Uses EXPECT rather than ASSERT because ASSERT cannot return from a function that returns a
    // reference. The reference stays valid as more clients are added, because each client lives
    // behind its own unique_ptr. Being connected on the client side does not mean the server's
    // connect callback has run yet, which is why tests also wait on m_Connected.
    CTestClient& AddClient() {
        m_Clients.push_back(std::make_unique<CTestClient>());
        CTestClient& client = *m_Clients.back();
        EXPECT_TRUE(client.Open("127.0.0.1", m_pServer->GetPort()));
        EXPECT_TRUE(WaitFor([&] { return client.IsConnected(); }));
        return client;
    }

    // One round: a single server update, then 1 ms of servicing for each client.
    void Pump() {
        m_pServer->Update();
        for (auto& client : m_Clients)
            client->Service(1);
    }

    // Polling is driven through the first client, which pumps the server and every client between
    // checks. With no clients it returns false at once, so AddClient must come first; AddClient
    // itself pushes the client before it waits.
    bool WaitFor(const std::function<bool()>& condition) {
        return m_Clients.empty() ? false : m_Clients.front()->WaitFor(condition, WAIT_MS, [this] { Pump(); });
    }

    CRecordingSink m_Sink;
    std::unique_ptr<CENetSystem> m_pServer;
    std::vector<std::unique_ptr<CTestClient>> m_Clients;
};

}  // namespace

TEST_P(TransportTest, FramedPacketsReachTheSessionLayerAndBadOnesAreDropped) {
    CTestClient& client = AddClient();
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_Connected.size() == 1; }));
    client.Send({0x02, 0x34, 0x57});                                      // shorter than a header
    client.Send({0x03, 0x34, 0x57, 0x4B, 0x06, 0x00, 0x00, 0x00});        // wrong magic
    client.Send({0x02, 0x34, 0x57, 0x4B, 0x06, 0x00, 0x00});              // id cut short
    client.Send(TestClient::BuildMessage(PACKET_CHAT, {0xAA, 0xBB}));
    ASSERT_TRUE(WaitFor([&] { return !m_Sink.m_Packets.empty(); }));
    // Exactly one packet shows that each malformed frame was discarded rather than delivered.
    ASSERT_EQ(m_Sink.m_Packets.size(), 1u);
    EXPECT_EQ(m_Sink.m_Packets[0].m_Id, PACKET_CHAT);
    EXPECT_EQ(m_Sink.m_Packets[0].m_Body, (Bytes{0xAA, 0xBB}));
}

// A handler that sends, pings and disconnects from inside packet handling must not deadlock.
TEST_P(TransportTest, HandlersMaySendPingAndDisconnect) {
    CTestClient& client = AddClient();
    // This hook runs inside ProcessPacket, on whichever thread the current mode uses to deliver
    // packets. Every server call made here would deadlock if the server held its own lock while
    // delivering.
    m_Sink.m_OnPacket = [this](ENetPeer* pPeer, uint32_t id) {
        Packet reply(PACKET_SERVER_NAME);
        CBinaryWriter(&reply).WriteString("reply");
        m_pServer->SendPacket(pPeer, &reply, PRIORITY_LOW, PACKET_FLAG_RELIABLE, 0);
        // 0xFFFFFFFF is the "no ping" value, as the nullptr check at the end of this test shows.
        EXPECT_NE(m_pServer->GetLastPing(pPeer), 0xFFFFFFFFu);
        CIPAddress address;
        std::string text;
        EXPECT_TRUE(m_pServer->GetIPAddress(pPeer, address) && address.ToString(text));
        EXPECT_EQ(text, "127.0.0.1");
        m_pServer->Disconnect(pPeer, 9);
    };
    client.Send(TestClient::BuildJoin());
    ASSERT_TRUE(WaitFor([&] { return client.WasDisconnected(); }));
    // The client receives the reason passed to Disconnect, 9, as its disconnect data.
    EXPECT_EQ(client.GetDisconnectData(), 9u);
    EXPECT_EQ(client.Mirror().m_ServerName, "reply");  // the reply left before the disconnect
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_Disconnected.size() == 1; }));
    EXPECT_EQ(m_pServer->GetPeerCount(), 0u);
    EXPECT_EQ(m_pServer->GetLastPing(nullptr), 0xFFFFFFFFu);
}

// Only the first peer is admitted. Both broadcast paths are used, SendEveryonePacket and
// SendPacket with a null peer plus PACKET_FLAG_BROADCAST, so the admitted client should count 2
// and the raw one 0.
TEST_P(TransportTest, BroadcastsReachOnlyAdmittedPeers) {
    CTestClient& admitted = AddClient();
    CTestClient& raw = AddClient();
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_Connected.size() == 2; }));
    ENetPeer* pFirst = m_Sink.m_Connected[0];
    m_pServer->SetPeerAdmitted(pFirst, true);
    Packet packet(PACKET_GAME_MODE);
    CBinaryWriter(&packet).WriteString("mode");
    EXPECT_TRUE(m_pServer->SendEveryonePacket(&packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, 0));
    EXPECT_TRUE(m_pServer->SendPacket(nullptr, &packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE | PACKET_FLAG_BROADCAST, 0));
    ASSERT_TRUE(WaitFor([&] { return admitted.CountReceived(PACKET_GAME_MODE) == 2; }));
    // Extra rounds give a wrongly broadcast packet time to reach the raw client before its count
    // of zero is trusted.
    for (int i = 0; i < 20; ++i)
        Pump();
    EXPECT_EQ(raw.CountReceived(PACKET_GAME_MODE), 0u);
}

// Only datagrams whose first two bytes are 0xFF go to ReceiveDatagram. The single 0xFF does not
// qualify, so two are recorded: the 2-byte one and the 7-byte one.
TEST_P(TransportTest, RawDatagramsStartingWithFFFFBypassENet) {
    CTestClient& client = AddClient();
    client.SendDatagram({0xFF, 0xFF});
    client.SendDatagram({0xFF});
    client.SendDatagram({0xFF, 0xFF, 'q', 'u', 'e', 'r', 'y'});
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_Datagrams.size() == 2; }));
    EXPECT_EQ(m_Sink.m_Datagrams[0], (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(m_Sink.m_Datagrams[1].size(), 7u);
    client.Send(TestClient::BuildJoin());  // the connection survives the garbage
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_Packets.size() == 1; }));
}

TEST_P(TransportTest, PeersThatNeverFinishTheHandshakeAreDropped) {
    // With a 100 ms limit, a client that connects but never sends a join is dropped on both sides.
    m_pServer->SetHandshakeTimeout(100);
    CTestClient& silent = AddClient();
    ASSERT_TRUE(WaitFor([&] { return silent.WasDisconnected(); }));
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_Disconnected.size() == 1; }));
}

TEST_P(TransportTest, ShutdownFlushesQueuedPacketsAndSaysGoodbye) {
    CTestClient& client = AddClient();
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_Connected.size() == 1; }));
    Packet packet(PACKET_SERVER_NAME);
    CBinaryWriter(&packet).WriteString("last words");
    m_pServer->SendPacket(m_Sink.m_Connected[0], &packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, 0);
    // Shutdown runs on its own thread so this thread can keep servicing the client while the
    // server flushes and disconnects.
    std::thread server([this] { m_pServer->Shutdown(0, 2000); });
    // The result is not asserted here: the thread must be joined before any assertion can return,
    // or the joinable std::thread would be destroyed and call std::terminate.
    client.WaitFor([&] { return client.WasDisconnected(); }, WAIT_MS);
    server.join();
    EXPECT_TRUE(client.WasDisconnected());
    EXPECT_EQ(client.Mirror().m_ServerName, "last words");
}

// The session's slot belongs to one connection: the disconnect still sees it, the next connection
// on the same ENet peer starts without it.
TEST_P(TransportTest, ASlotBelongsToOneConnection) {
    CTestClient& first = AddClient();
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_Connected.size() == 1; }));
    ENetPeer* pPeer = m_Sink.m_Connected[0];
    // A new peer starts with slot -1.
    EXPECT_EQ(m_pServer->GetPeerSlot(pPeer), -1);
    m_pServer->SetPeerSlot(pPeer, 7);
    EXPECT_EQ(m_pServer->GetPeerSlot(pPeer), 7);
    // -2 tells "the hook never ran" apart from the -1 of "no slot".
    int32_t slotAtDisconnect = -2;
    m_Sink.m_OnDisconnect = [&](ENetPeer* pGone) { slotAtDisconnect = m_pServer->GetPeerSlot(pGone); };
    first.DisconnectTransport(0);
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_Disconnected.size() == 1; }));
    EXPECT_EQ(slotAtDisconnect, 7);
    AddClient();
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_Connected.size() == 2; }));
    EXPECT_EQ(m_Sink.m_Connected[1], pPeer);  // ENet hands out the lowest free peer again
    EXPECT_EQ(m_pServer->GetPeerSlot(pPeer), -1);
}

// Names the two instantiations MainThread and NetworkThread instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(ThreadingModes, TransportTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "NetworkThread" : "MainThread"; });

// Two rounds show that the network thread starts again after it has stopped. Each round first
// checks that the thread is not running before any peer connects.
TEST(TransportThread, StartsWithTheFirstPeerAndStopsWithTheLast) {
    CRecordingSink sink;
    CENetSystem server(&sink, true);
    ASSERT_TRUE(server.Listen("127.0.0.1", 0));
    // Builds a pump step for one client: a server update followed by 1 ms of servicing for that
    // client.
    auto pump = [&](CTestClient& c) { return [&] { server.Update(); c.Service(1); }; };
    for (int round = 0; round < 2; ++round) {
        server.Update();
        EXPECT_FALSE(server.IsNetworkThreadRunning());
        CTestClient client;
        ASSERT_TRUE(client.Open("127.0.0.1", server.GetPort()));
        ASSERT_TRUE(client.WaitFor([&] { return server.IsNetworkThreadRunning(); }, WAIT_MS, pump(client)));
        client.DisconnectTransport(0);
        ASSERT_TRUE(client.WaitFor([&] { return !server.IsNetworkThreadRunning(); }, WAIT_MS, pump(client)));
    }
    EXPECT_EQ(sink.m_Disconnected.size(), 2u);
}

// Every send says whether anything left: no host, nobody admitted, or a peer that is not connected.
TEST(TransportSend, ReportsFalseWhenNothingWasSent) {
    CRecordingSink sink;
    CENetSystem server(&sink, false);
    Packet packet(PACKET_CHAT);
    // Any non-null address that is not one of the server's peers will do.
    ENetPeer* pStranger = reinterpret_cast<ENetPeer*>(&sink);  // never looked into: not a known peer
    EXPECT_FALSE(server.SendEveryonePacket(&packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, 0));  // no host yet
    ASSERT_TRUE(server.Listen("127.0.0.1", 0));
    EXPECT_FALSE(server.SendEveryonePacket(&packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, 0));
    EXPECT_FALSE(server.SendHostPacket(&packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, 0));
    EXPECT_FALSE(server.SendPacket(nullptr, &packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, 0));
    EXPECT_FALSE(server.SendPacket(pStranger, &packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, 0));
    CTestClient client;
    ASSERT_TRUE(client.Open("127.0.0.1", server.GetPort()));
    ASSERT_TRUE(client.WaitFor([&] { return sink.m_Connected.size() == 1; }, WAIT_MS, [&] {
        server.Update();
        client.Service(1);
    }));
    // A direct send reaches a connected peer even though it is not admitted. SendEveryonePacket
    // counts only admitted peers, so it returns false until SetPeerAdmitted is called.
    EXPECT_TRUE(server.SendPacket(sink.m_Connected[0], &packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, 0));
    EXPECT_FALSE(server.SendEveryonePacket(&packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, 0));  // not admitted
    server.SetPeerAdmitted(sink.m_Connected[0], true);
    EXPECT_TRUE(server.SendEveryonePacket(&packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, 0));
}
