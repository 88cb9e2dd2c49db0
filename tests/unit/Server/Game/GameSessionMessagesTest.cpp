// The game server in-process with real clients on a loopback port: the file-check gate in front of
// every message, game D's native session messages between two clients, and a ped message on its
// whole way from one client to the script event and the other client.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <memory>
#include "Support/LogCapture.h"
#include "Engine/BinaryIO.h"
#include "Multiplayer/NetMachines.h"
#include "Server/Session/ServerSession.h"
#include "Server/UrboClient.h"
#include "Server/UrboServer.h"
#include "Scripting/EventType.h"
#include "Server/Elements/Ped.h"
#include "Server/ServerResourceMgr.h"
#include "Server/World/ServerWorld.h"
#include "TestClient.h"

using namespace Ferrox3D;
using TestClient::Bytes;
using TestClient::CTestClient;

namespace {

// This is the limit given to every wait.
constexpr uint32_t WAIT_MS = 3000;

Bytes Body(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }

class GameSessionMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Server.m_BindIP = "127.0.0.1";
        // Port 0 leaves the choice of port to the system; Connect reads the port actually used
        // from the net system.
        m_Server.m_usPort = 0;
        m_Server.m_bNativeMultiplayer = true;
        ASSERT_TRUE(m_Server.CreateNetworkHost());
        m_Server.CreateConsoleClient();
    }

    // A client through the handshake; it answers the (empty) file check unless told not to.
    std::unique_ptr<CTestClient> Connect(const std::string& name, bool answer = true) {
        // Until the handshake finishes, the client is not in m_Clients, so each wait pumps it
        // explicitly as the extra client.
        auto pClient = std::make_unique<CTestClient>();
        pClient->SetAnswerFileCheck(answer);
        EXPECT_TRUE(pClient->Open("127.0.0.1", m_Server.GetSession().GetNetSystem()->GetPort()));
        EXPECT_TRUE(pClient->WaitFor([&] { return pClient->IsConnected(); }, WAIT_MS, Pump(pClient.get())));
        TestClient::tConnectRequest request;
        request.m_Nickname = name;
        EXPECT_TRUE(pClient->Handshake(request, WAIT_MS, Pump(pClient.get())));
        // m_Clients holds raw pointers while the test owns the clients, so the clients must
        // outlive every later Pump.
        m_Clients.push_back(pClient.get());
        return pClient;
    }
    CUrboClient* Record(CTestClient& client) {
        // Looks up the server's record at the client's index; the result is nullptr if that
        // machine is not a CUrboClient.
        return dynamic_cast<CUrboClient*>(m_Server.GetSession().GetMachines().Get(client.GetIndex()));
    }
    std::function<void()> Pump(CTestClient* pExtra = nullptr) {
        // One round is a server update, then a service call for each client; the extra client goes
        // first and is skipped in the loop so it is not serviced twice.
        return [this, pExtra] {
            m_Server.GetSession().Update();
            if (pExtra)
                pExtra->Service(1);
            for (CTestClient* pClient : m_Clients)
                if (pClient != pExtra)
                    pClient->Service(1);
        };
    }
    // Lets the server handle what was sent, then waits until nothing more arrives for a while.
    void Settle() {
        // These are twenty fixed rounds, not a wait for silence; the checks that something did not
        // happen rely on these rounds being enough for the server to handle what was sent.
        for (int i = 0; i < 20; ++i)
            Pump()();
    }
    // Waits through the first client's loop, so at least one client must be connected.
    bool WaitFor(const std::function<bool()>& condition) { return m_Clients[0]->WaitFor(condition, WAIT_MS, Pump()); }
    // Returns the latest message received with the id, or nullptr if there is none.
    static const TestClient::tReceived* Last(CTestClient& client, uint32_t id) {
        const TestClient::tReceived* pFound = nullptr;
        for (const TestClient::tReceived& received : client.GetReceived())
            if (received.m_Id == id)
                pFound = &received;
        return pFound;
    }
    static Bytes BodyOf(const TestClient::tReceived& received) {
        // Drops the first PACKET_HEADER_SIZE bytes of the payload, leaving the body.
        return Bytes(received.m_Payload.begin() + PACKET_HEADER_SIZE, received.m_Payload.end());
    }

    CUrboServer m_Server;
    std::vector<CTestClient*> m_Clients;
};

}  // namespace

// Until its answer passed, nothing a client sends is handled; after it, a second answer is ignored.
TEST_F(GameSessionMessagesTest, OnlyTheFileCheckAnswerCountsBeforeItPassed) {
    auto pAlice = Connect("Alice", false);
    // Waiting for the check itself makes sure the messages below arrive while the check is
    // pending.
    ASSERT_TRUE(pAlice->WaitForMessage(PACKET_FILE_CHECK, WAIT_MS, Pump()));
    pAlice->Send(TestClient::BuildMessage(PACKET_SESSION_BLOB_REQUEST, Body({0, 0})));
    pAlice->Send(TestClient::BuildMessage(PACKET_SESSION_JOINED, Body({4})));
    pAlice->SendJoin();
    Settle();
    CUrboClient* pRecord = Record(*pAlice);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_FALSE(pRecord->m_bFilesVerified);
    EXPECT_FALSE(pRecord->m_bInSession);
    EXPECT_FALSE(pRecord->IsJoined());
    EXPECT_EQ(pAlice->CountReceived(PACKET_SESSION_BLOB_REPLY), 0u);

    pAlice->Send(TestClient::BuildFileCheckAnswer({}));
    // A second, different answer after the first one passed leaves the client verified and
    // connected.
    pAlice->Send(TestClient::BuildMessage(PACKET_FILE_CHECK, Body({5, 0, 0, 0})));  // ignored now
    pAlice->Send(TestClient::BuildMessage(PACKET_SESSION_BLOB_REQUEST, Body({0, 0})));
    // The blob request sent after the answer is served, which shows the gate is open.
    ASSERT_TRUE(WaitFor([&] { return pAlice->CountReceived(PACKET_SESSION_BLOB_REPLY) > 0; }));
    EXPECT_TRUE(pRecord->m_bFilesVerified);
    EXPECT_FALSE(pAlice->WasDisconnected());
}

TEST_F(GameSessionMessagesTest, NativeRelaysRespectSessions) {
    auto pAlice = Connect("Alice");
    auto pBob = Connect("Bob");
    CUrboClient* pAliceRecord = Record(*pAlice);
    CUrboClient* pBobRecord = Record(*pBob);
    // The relay body carries a client index in one byte: Bob's on the way in and Alice's on the
    // way out.
    const uint8_t bob = static_cast<uint8_t>(pBob->GetIndex());
    const uint8_t alice = static_cast<uint8_t>(pAlice->GetIndex());
    // From the cases, the relay is held back only when both clients are in sessions with different
    // ids, or for kind 0; being in no session, or in the same one, lets it through.
    const struct {
        const char* name;
        bool aliceInSession, bobInSession;
        int32_t aliceSession, bobSession;
        uint16_t kind;
        bool relayed;
    } cases[] = {
        {"neither in a session", false, false, 0, 0, 1, true},
        {"sessions 3 and 4", true, true, 3, 4, 1, false},
        {"session 3 and none", true, false, 3, 4, 1, true},
        {"the same session", true, true, 3, 3, 1, true},
        {"kind 0", false, false, 0, 0, 0, false},
    };
    for (const auto& test : cases) {
        pAliceRecord->m_bInSession = test.aliceInSession;
        pAliceRecord->m_SessionId = test.aliceSession;
        pBobRecord->m_bInSession = test.bobInSession;
        pBobRecord->m_SessionId = test.bobSession;
        size_t before = pBob->CountReceived(PACKET_NATIVE_RELAY_EX);
        uint8_t kind = static_cast<uint8_t>(test.kind);
        pAlice->Send(TestClient::BuildMessage(PACKET_NATIVE_RELAY_EX, Body({7, 0, bob, 0, kind, 0, 'h', 'i'})));
        pAlice->SendChat("marker");  // reliable and ordered: once it is seen, the relay was handled
        ASSERT_TRUE(WaitFor([&] { return pBob->Mirror().m_Chat.size() > 0 && pBob->Mirror().m_Chat.back().m_Text ==
                                                                                "Alice: marker"; }));
        // A relayed case waits for the copy; a held-back one can only settle and then check that
        // nothing came.
        if (test.relayed)
            WaitFor([&] { return pBob->CountReceived(PACKET_NATIVE_RELAY_EX) > before; });
        else
            Settle();
        EXPECT_EQ(pBob->CountReceived(PACKET_NATIVE_RELAY_EX), before + (test.relayed ? 1 : 0)) << test.name;
        // Cleared so the next case's marker check cannot match this case's line.
        pBob->Mirror().m_Chat.clear();
    }
    // The last relay Bob got is from the same-session case: Alice's index now stands where Bob's
    // was, and the rest is unchanged.
    const TestClient::tReceived* pRelay = Last(*pBob, PACKET_NATIVE_RELAY_EX);
    ASSERT_NE(pRelay, nullptr);
    EXPECT_EQ(pRelay->m_Channel, PACKET_CHANNEL_NATIVE_RELAY);
    EXPECT_EQ(BodyOf(*pRelay), (Bytes{7, 0, alice, 0, 1, 0, 'h', 'i'}));
}

TEST_F(GameSessionMessagesTest, SessionBlobsAndQuickMatch) {
    auto pAlice = Connect("Alice");
    auto pBob = Connect("Bob");
    const uint8_t alice = static_cast<uint8_t>(pAlice->GetIndex());
    LogCapture log;
    // The second message is malformed and only logged, so the blob from the first one stays, as
    // the reply shows.
    pAlice->Send(TestClient::BuildMessage(PACKET_SESSION_BLOB, Body({1, 3, 'x', 'y', 'z'})));
    pAlice->Send(TestClient::BuildMessage(PACKET_SESSION_BLOB, Body({1, 9, 'a'})));  // short: changes nothing
    // Bob asks for Alice's blob; the reply puts Alice's index and a zero before the stored body.
    pBob->Send(TestClient::BuildMessage(PACKET_SESSION_BLOB_REQUEST, Body({alice, 0})));
    ASSERT_TRUE(WaitFor([&] { return pBob->CountReceived(PACKET_SESSION_BLOB_REPLY) > 0; }));
    EXPECT_EQ(BodyOf(*Last(*pBob, PACKET_SESSION_BLOB_REPLY)), (Bytes{alice, 0, 1, 3, 'x', 'y', 'z'}));
    EXPECT_TRUE(log.Contains("Dropped a malformed session blob message from Alice"));

    // A body of one zero byte replaces the blob, so the reply is then just the index, a zero and
    // that byte.
    pAlice->Send(TestClient::BuildMessage(PACKET_SESSION_BLOB, Body({0})));
    pBob->Send(TestClient::BuildMessage(PACKET_SESSION_BLOB_REQUEST, Body({alice, 0})));
    ASSERT_TRUE(WaitFor([&] { return pBob->CountReceived(PACKET_SESSION_BLOB_REPLY) > 1; }));
    EXPECT_EQ(BodyOf(*Last(*pBob, PACKET_SESSION_BLOB_REPLY)), (Bytes{alice, 0, 0}));

    // With a game mode of 8, a quick-match request is answered with the mode as four bytes and the
    // request byte 0xFE widened to four bytes with its sign, -2.
    m_Server.m_DXGameMode = 8;
    pAlice->Send(TestClient::BuildMessage(PACKET_QUICK_MATCH_REQUEST, Body({0xFE})));
    ASSERT_TRUE(WaitFor([&] { return pAlice->CountReceived(PACKET_QUICK_MATCH) > 0; }));
    EXPECT_EQ(BodyOf(*Last(*pAlice, PACKET_QUICK_MATCH)), (Bytes{8, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    // With a mode of -1, the reply is a session reply holding the request byte, and the record
    // takes session id 5 and mode -1.
    m_Server.m_DXGameMode = -1;
    pAlice->Send(TestClient::BuildMessage(PACKET_QUICK_MATCH_REQUEST, Body({5})));
    ASSERT_TRUE(WaitFor([&] { return pAlice->CountReceived(PACKET_SESSION_REPLY) > 0; }));
    EXPECT_EQ(BodyOf(*Last(*pAlice, PACKET_SESSION_REPLY)), (Bytes{5, 0, 0, 0}));
    EXPECT_EQ(Record(*pAlice)->m_SessionMode, -1);
    EXPECT_EQ(Record(*pAlice)->m_SessionId, 5);
}

namespace {

// Counts OnPedJump calls, ignoring the arguments.
class CJumpCounter : public EventHandlers::CEventHandler {
public:
    explicit CJumpCounter(int& count) : CEventHandler(nullptr, nullptr), m_Count(count) {}
    void Execute(EventHandlers::CEvent*, const char*, CArgumentArray*) override { ++m_Count; }
    int& m_Count;
};

}  // namespace

// The ped's syncer is heard: the script event, the relay to the other client. A client that does
// not sync it, or a message too short for the ped id, changes nothing.
TEST_F(GameSessionMessagesTest, PedJumpFromItsSyncerReachesScriptsAndTheOtherClient) {
    auto pAlice = Connect("Alice");
    auto pBob = Connect("Bob");
    CElementManager& manager = static_cast<CBaseServer&>(m_Server).GetWorld().GetManager();
    Strong<CNetObject> pPed = Strong<CNetObject>::Adopt(manager.Create(ELEMENT_PED));
    ASSERT_TRUE(manager.RegisterNetObject(pPed));
    // Alice's record becomes the ped's syncer, so only her messages about it count.
    pPed->SetSyncer(Record(*pAlice), true);
    int jumps = 0;
    m_Server.GetResourceMgr().GetEventHandlers().GetEventType("OnPedJump")->AddHandler(new CJumpCounter(jumps));
    Bytes pedId(4);
    const int32_t id = pPed->GetId();
    // The whole message body is the ped id as four bytes in this machine's byte order.
    std::memcpy(pedId.data(), &id, 4);

    pBob->Send(TestClient::BuildMessage(PACKET_PED_JUMP, pedId));
    // Bob does not sync the ped, and Alice's three bytes are too short for the id; neither message
    // may raise the event or go out.
    pAlice->Send(TestClient::BuildMessage(PACKET_PED_JUMP, Bytes(pedId.begin(), pedId.begin() + 3)));
    Settle();
    EXPECT_EQ(jumps, 0);
    EXPECT_EQ(pAlice->CountReceived(PACKET_PED_JUMP) + pBob->CountReceived(PACKET_PED_JUMP), 0u);

    pAlice->Send(TestClient::BuildMessage(PACKET_PED_JUMP, pedId));
    ASSERT_TRUE(WaitFor([&] { return pBob->CountReceived(PACKET_PED_JUMP) > 0; }));
    EXPECT_EQ(BodyOf(*Last(*pBob, PACKET_PED_JUMP)), pedId);
    EXPECT_EQ(jumps, 1);
    // More rounds make sure that Alice, the sender, gets no copy of her own jump.
    Settle();
    EXPECT_EQ(pAlice->CountReceived(PACKET_PED_JUMP), 0u);
    manager.DestroyAll();
}
