// Players reaching script handlers over the network: commands, network events, key binds, script messages.
// Until resources can load scripts into the binary, the server object runs in this process; handlers are
// registered through the script API as a binding would, and the test clients talk to it over ENet.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Support/ScriptCallUtil.h"
#include "Engine/ArgumentMap.h"
#include "Multiplayer/NetMachine.h"
#include "PlayerSession.h"
#include "Scripting/EventHandlers.h"
#include "Server/ScriptAPI/ServerScripting.h"
#include "Server/Session/ServerSession.h"
#include "Server/UrboServer.h"

using namespace KestroTest;
using namespace SessionTest;
using TestClient::Bytes;
using TestClient::CTestClient;

namespace {

class ScriptedSessionTest : public ::testing::Test {
protected:
    // A free loopback port is bound and the network host is created, and both steps must succeed.
    // Installing m_Events into the scripting makes the handlers that tests add to m_Events receive
    // the server's events.
    void SetUp() override {
        m_Server.m_usPort = PickFreePort();
        m_Server.m_BindIP = "127.0.0.1";
        ASSERT_TRUE(m_Server.ResolveBindAddress() && m_Server.CreateNetworkHost());
        m_Server.CreateConsoleClient();
        m_Server.InitialiseFrameTimer();
        m_Server.GetScripting().SetEventHandlers(&m_Events);
    }

    // The client is added to m_Clients before it connects, so each Pump during the handshake
    // services it too. The returned client counts as joined only once PACKET_JOIN_COMPLETE has
    // arrived.
    std::unique_ptr<CTestClient> Player(const std::string& name) {
        auto pClient = std::make_unique<CTestClient>();
        m_Clients.push_back(pClient.get());
        EXPECT_TRUE(pClient->Open("127.0.0.1", m_Server.m_usPort));
        EXPECT_TRUE(pClient->WaitFor([&] { return pClient->IsConnected(); }, CLIENT_WAIT_MS, [&] { Pump(); }));
        TestClient::tConnectRequest request;
        request.m_Nickname = name;
        EXPECT_TRUE(pClient->Handshake(request, CLIENT_WAIT_MS, [&] { Pump(); }));
        pClient->SendJoin();
        EXPECT_TRUE(pClient->WaitForMessage(PACKET_JOIN_COMPLETE, CLIENT_WAIT_MS, [&] { Pump(); }));
        return pClient;
    }

    // One server pass and a little servicing of every client.
    void Pump() {
        // Each pass runs the server once and then gives every client 1 ms of servicing. Nothing
        // advances unless a test pumps.
        m_Server.RunPass();
        for (CTestClient* pClient : m_Clients)
            pClient->Service(1);
    }
    // The condition is checked before the first pump, so a condition that is already true returns
    // at once. Otherwise pumping goes on until CLIENT_WAIT_MS has passed, and then the result is
    // false.
    bool WaitUntil(const std::function<bool()>& condition) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CLIENT_WAIT_MS);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Pump();
        }
        return true;
    }

    // Script functions are called as the resource FakeResource(1), which matters for functions
    // that keep per-resource state, such as the handlers registered below.
    tCall Call(const char* name, CArgumentArray& arguments) {
        return CallGlobal(m_Server.GetScripting().GetScripting(), FakeResource(1), name, arguments);
    }

    CEventHandlers m_Events;
    CUrboServer m_Server;
    std::vector<CTestClient*> m_Clients;
};

// The body of a network event as the client writes it.
Bytes NetworkEventBody(const std::string& name, const CArgumentArray& arguments) {
    // The body is written into a Packet and then cut past PACKET_HEADER_SIZE. The result matches
    // both what BuildMessage wraps and a received payload with its header removed.
    Packet packet(PACKET_NETWORK_EVENT);
    EXPECT_TRUE(CBinaryWriter(&packet).WriteString(name) && arguments.Write(&packet));
    return Bytes(packet.GetBytes() + PACKET_HEADER_SIZE, packet.GetBytes() + packet.GetSize());
}

// One value of every kind that can go over the network.
Strong<CArgumentArray> EveryStorableKind() {
    // Numbers come in four widths, and 1 << 40 needs more than 32 bits. The nested array and the
    // map are created with new and handed to AddAndOwn without being deleted here.
    auto pValues = Strong<CArgumentArray>::Adopt(new CArgumentArray);
    pValues->AddNull();
    pValues->AddUndefined();
    pValues->AddBoolean(true);
    // The string holds non-ASCII bytes, and the byte value below holds a zero byte, so a round
    // trip must keep lengths rather than stop at a terminator.
    pValues->AddString("text with \xc3\xa9");
    pValues->AddNumber(int32_t(-7));
    pValues->AddNumber(int64_t(1) << 40);
    pValues->AddNumber(1.5f);
    pValues->AddNumber(0.1);
    pValues->AddVector2D(CVector2D(1, 2));
    pValues->AddVector3D(CVector3D(3, 4, 5));
    CMatrix4x4 matrix;
    pValues->AddMatrix4x4(matrix);
    pValues->AddBytes("\x00\x01\xff", 3);
    auto* pArray = new CArgumentArray;
    pArray->AddNumber(int32_t(1));
    auto* pNested = new CArgumentArray;
    pNested->AddString("deep");
    pArray->AddAndOwn(pNested);
    pValues->AddAndOwn(pArray);
    auto* pMap = new CArgumentMap;
    pMap->Set("key", new CArgumentString("value", 5));
    pValues->AddAndOwn(pMap);
    return pValues;
}

}  // namespace

TEST_F(ScriptedSessionTest, CommandReachesItsHandlerWithTheClient) {
    auto alice = Player("Alice");
    // With the client passed, the handler receives the command as typed, then the parameter text,
    // then the client as the third argument.
    m_Server.GetScripting().GetCommands().SetPassClient(true);
    std::vector<std::string> runs;
    CArgumentArray add;
    add.AddString("Greet");
    add.AddFunction(MakeFunction([&](CArgumentArray* pArgs) {
        auto* pClient = dynamic_cast<CNetMachine*>(pArgs->GetAt(2)->ToObject());
        runs.push_back(std::string(pArgs->GetAt(0)->ToString()) + "|" + pArgs->GetAt(1)->ToString() + "|" +
                       (pClient ? pClient->GetName() : "?"));
    }));
    ASSERT_TRUE(ResultIsTrue(Call("addCommandHandler", add)));
    int commandEvents = 0;
    // OnPlayerCommand counts every well-formed command, including one with no handler. That gives
    // 3 of the 4 sent, because the 256-byte one is dropped.
    m_Events.GetEventType("OnPlayerCommand")->AddHandler(nullptr, MakeFunction([&](CArgumentArray*) { ++commandEvents; }));

    // "GREET" reaches the handler registered as "Greet", so command names match without regard to
    // case, and the first run records the name as typed.
    alice->SendCommand("GREET", "a b");
    alice->SendCommand("greet", std::string(255, 'p'));
    alice->SendCommand("greet", std::string(256, 'q'));  // longer than a handler takes: malformed, no event
    alice->SendCommand("unknown", "x");
    ASSERT_TRUE(WaitUntil([&] { return commandEvents == 3; }));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], "GREET|a b|Alice");
    EXPECT_EQ(runs[1], "greet|" + std::string(255, 'p') + "|Alice");
}

TEST_F(ScriptedSessionTest, PreventedChatIsNeitherLoggedNorSent) {
    auto alice = Player("Alice");
    m_Events.GetEventType("OnPlayerChat")->AddHandler(nullptr, MakeFunction([](CArgumentArray* pArgs) {
        // The chat handler receives the event first and the text third. Preventing the default for
        // "secret" must stop both its logging and its delivery.
        if (std::string(pArgs->GetAt(2)->ToString()) == "secret")
            static_cast<CCancellableEvent*>(pArgs->GetAt(0)->ToObject())->PreventDefault();
    }));
    alice->SendChat("secret");
    alice->SendChat("public");
    ASSERT_TRUE(WaitUntil([&] { return !alice->Mirror().m_Chat.empty(); }));
    // Twenty extra passes give a wrongly delivered "secret" time to arrive before the count is
    // checked.
    for (int i = 0; i < 20; ++i)
        Pump();
    ASSERT_EQ(alice->Mirror().m_Chat.size(), 1u);
    EXPECT_EQ(alice->Mirror().m_Chat[0].m_Text, "Alice: public");
}

TEST_F(ScriptedSessionTest, NetworkEventsRoundTripEveryStorableKind) {
    auto alice = Player("Alice");
    CArgumentArray add;
    add.AddString("Echo");
    add.AddFunction(MakeFunction([&](CArgumentArray* pArgs) {
        CArgumentArray back;  // "echo", the sending client, then every value it sent
        back.AddString("echo");
        for (CArgument* pValue : *pArgs)
            back.Add(pValue);
        // The handler was registered as "Echo", the client sends "ECHO", and removal below uses
        // "echo". Each of them reaches the same handler.
        EXPECT_TRUE(ResultIsTrue(Call("triggerNetworkEvent", back)));
    }));
    ASSERT_TRUE(ResultIsTrue(Call("addNetworkHandler", add)));
    Strong<CArgumentArray> pValues = EveryStorableKind();
    alice->Send(TestClient::BuildMessage(PACKET_NETWORK_EVENT, NetworkEventBody("ECHO", *pValues)));
    ASSERT_TRUE(WaitUntil([&] { return alice->CountReceived(PACKET_NETWORK_EVENT) > 0; }));

    // The last network event received is kept, which is the echo.
    const TestClient::tReceived* pEcho = nullptr;
    for (const auto& received : alice->GetReceived())
        if (received.m_Id == PACKET_NETWORK_EVENT)
            pEcho = &received;
    ASSERT_NE(pEcho, nullptr);
    Bytes expected = NetworkEventBody("echo", *pValues);
    Bytes got(pEcho->m_Payload.begin() + PACKET_HEADER_SIZE, pEcho->m_Payload.end());
    // The echo is compared byte for byte with what a client would write for "echo" with the same
    // values. Every kind must therefore be re-encoded exactly as it was read.
    EXPECT_EQ(got, expected);

    CArgumentArray remove;
    remove.AddString("echo");
    EXPECT_TRUE(ResultIsTrue(Call("removeNetworkHandler", remove)));
    // The first removal takes out the only handler, so a second removal of the same name reports
    // false.
    EXPECT_FALSE(ResultIsTrue(Call("removeNetworkHandler", remove)));
}

TEST_F(ScriptedSessionTest, KeyBindsFireOnDownAndUp) {
    auto alice = Player("Alice");
    std::vector<std::string> fired;
    // Key 70 is bound twice: state 1 records "down" and state 0 records "up".
    for (int32_t state : {0, 1}) {
        CArgumentArray bind;
        bind.AddNumber(int32_t(70));
        bind.AddNumber(state);
        bind.AddFunction(MakeFunction([&fired, state](CArgumentArray*) { fired.push_back(state ? "down" : "up"); }));
        ASSERT_TRUE(ResultIsTrue(Call("bindKey", bind)));
    }
    auto key = [](bool bDown, int32_t repeat) {
        // The key message carries a down flag, two 32-bit fields ending with the key code 70 that
        // the binds use, a 16-bit field and a 32-bit repeat count.
        CUnlimitedStream body;
        CBinaryWriter writer(&body);
        writer.WriteUInt8(bDown ? 1 : 0);
        writer.WriteUInt32(33);
        writer.WriteUInt32(70);
        writer.WriteUInt16(0);
        writer.WriteInt32(repeat);
        return TestClient::BuildMessage(PACKET_KEY_EVENT, Bytes(body.GetData(), body.GetData() + body.GetLength()));
    };
    alice->Send(key(true, 0));
    alice->Send(key(true, 1));  // a repeat: these binds do not take repeats
    alice->Send(key(false, 0));
    ASSERT_TRUE(WaitUntil([&] { return fired.size() >= 2; }));
    // Extra passes let a wrongly fired repeat show up as a third entry.
    for (int i = 0; i < 10; ++i)
        Pump();
    EXPECT_EQ(fired, (std::vector<std::string>{"down", "up"}));
}

TEST_F(ScriptedSessionTest, ScriptMessagesCarryTheirColour) {
    auto alice = Player("Alice");
    auto bob = Player("Bob");
    // The client's index maps to the server-side machine that the script calls take as a client
    // object.
    CNetMachine* pAlice = m_Server.GetSession().GetMachines().Get(alice->GetIndex());
    ASSERT_NE(pAlice, nullptr);
    CArgumentArray toAll;
    toAll.AddString("to all");
    // With no colour given, a message arrives in CHAT_COLOUR_SCRIPT. messageClient takes its
    // colour as a 32-bit number.
    EXPECT_TRUE(Call("message", toAll).m_bOk);
    CArgumentArray toAlice;
    toAlice.AddString("to alice");
    toAlice.AddObject(pAlice);
    toAlice.AddNumber(uint32_t(0xFF112233));
    EXPECT_TRUE(Call("messageClient", toAlice).m_bOk);
    CArgumentArray notAlice;
    notAlice.AddString("not alice");
    notAlice.AddObject(pAlice);
    EXPECT_TRUE(Call("messageAllExcept", notAlice).m_bOk);
    CArgumentArray missingClient;
    missingClient.AddString("nobody");
    // messageClient without a client fails the call.
    EXPECT_FALSE(Call("messageClient", missingClient).m_bOk);

    // Bob's second chat line is "not alice" and Alice's is "to alice". After more passes Alice
    // still has exactly two lines, so messageAllExcept skipped her.
    ASSERT_TRUE(WaitUntil([&] { return alice->Mirror().m_Chat.size() >= 2 && bob->Mirror().m_Chat.size() >= 2; }));
    const auto& a = alice->Mirror().m_Chat;
    const auto& b = bob->Mirror().m_Chat;
    EXPECT_EQ(a[0].m_Text, "to all");
    EXPECT_EQ(a[0].m_Colour, CHAT_COLOUR_SCRIPT);
    EXPECT_EQ(a[1].m_Text, "to alice");
    EXPECT_EQ(a[1].m_Colour, 0xFF112233u);
    EXPECT_EQ(b[1].m_Text, "not alice");
    for (int i = 0; i < 10; ++i)
        Pump();
    EXPECT_EQ(a.size(), 2u);
}
