// The server's script API driven through the native layer while a test client watches.
#include <gtest/gtest.h>
#include <tinyxml2.h>
#include <memory>
#include <string>
#include <vector>
#include "Support/LogCapture.h"
#include "Engine/TempFolder.h"
#include "Engine/ArgumentArray.h"
#include "Engine/Function.h"
#include "Engine/LastError.h"
#include "Engine/NativeState.h"
#include "Engine/Reflection.h"
#include "Engine/Utf8Cut.h"
#include "Scripting/DocumentationDump.h"
#include "Scripting/EventHandlers.h"
#include "Scripting/EventType.h"
#include "Server/ScriptAPI/ServerScriptAPI.h"
#include "Server/Session/ServerSession.h"
#include "Server/UrboServer.h"
#include "TestClient.h"

using namespace Ferrox3D;
using TestClient::CTestClient;

namespace {

// Limit for each wait on the loopback client.
constexpr uint32_t WAIT_MS = 3000;
using ArgsPtr = std::unique_ptr<CArgumentArray>;

// The outcome of one native call: success, the returned value (owned) and the error text.
struct tResult {
    bool m_bOk = false;
    // A strong reference, so the returned value outlives the CNativeState that produced it.
    Strong<CArgument> m_pValue;
    std::string m_Error;
};

// A value a client's data cannot keep (like a reference into a closed script VM).
class CUncopyable : public CArgument {
public:
    // Clone returns nullptr. setData has to refuse such a value, and ClientDataFlagsAndKick
    // expects the error "data is not storable".
    CUncopyable() : CArgument(ARGUMENT_LUAREF) {}
    CArgument* Clone() const override { return nullptr; }
};

// Records the arguments of every call.
class CRecorder : public CFunction {
public:
    // Stores a clone of each call's arguments, so the test can read them afterwards. A call
    // without arguments records an empty array, which keeps one entry per call.
    bool Call(CArgumentArray* pArguments, CReturnValue*) override {
        m_Calls.emplace_back(pArguments ? static_cast<CArgumentArray*>(pArguments->Clone()) : new CArgumentArray);
        return true;
    }
    std::vector<std::unique_ptr<CArgumentArray>> m_Calls;
};

class ServerScriptAPITest : public ::testing::Test {
protected:
    // Port 0 lets the host choose a free port, which Join reads back through GetPort. The Version
    // rule is set before the API is registered. The console client and the event handlers come
    // after the network host exists.
    void SetUp() override {
        m_Server.m_BindIP = "127.0.0.1";
        m_Server.m_usPort = 0;
        m_Server.SetRule("Version", "1.6.1");
        ASSERT_TRUE(m_Server.CreateNetworkHost());
        RegisterServerScriptAPI(m_Server, m_Scripting);
        m_Server.CreateConsoleClient();
        Session().SetEventHandlers(&m_Events);
    }
    CServerSession& Session() { return m_Server.GetSession(); }
    ReflectedNamespace* Global() { return m_Scripting.GetGlobal(); }
    ReflectedNamespace* ServerNs() { return Global()->GetNamespace("server"); }
    ReflectedClass* ClientClass() { return Global()->GetClass("Client"); }

    // On success, this keeps the state's return value if there is one. On failure, it takes the
    // GetLastError text, which the tests compare word for word.
    tResult Finish(CNativeState& state, bool ok) {
        tResult result;
        result.m_bOk = ok;
        if (ok && state.GetReturnValue())
            result.m_pValue = state.GetReturnValue();
        if (!ok)
            result.m_Error = GetLastError();
        return result;
    }
    // Runs the function with a fresh native state holding the arguments and an optional this
    // object. args stays alive in this frame until the call has returned.
    tResult Call(const ReflectedFunction* pFunction, ArgsPtr args = std::make_unique<CArgumentArray>(),
                 CBaseObject* pThis = nullptr) {
        EXPECT_NE(pFunction, nullptr);
        CNativeState state(&m_Scripting, nullptr, args.get(), pThis);
        return Finish(state, pFunction->Call(state));
    }
    tResult Get(ReflectedProperty* pProperty, CBaseObject* pThis = nullptr) {
        CNativeState state(&m_Scripting, nullptr, nullptr, pThis);
        return Finish(state, pProperty->Get(state));
    }
    tResult Set(ReflectedProperty* pProperty, ArgsPtr args, CBaseObject* pThis = nullptr) {
        CNativeState state(&m_Scripting, nullptr, args.get(), pThis);
        return Finish(state, pProperty->Set(state));
    }
    // Looks the name up on the Client class and calls it with the given client as this.
    tResult Method(const char* name, CBaseObject* pClient, ArgsPtr args = std::make_unique<CArgumentArray>()) {
        return Call(ClientClass()->GetFunction(name), std::move(args), pClient);
    }

    // Connects, performs the handshake with the nickname, sends the join and waits for
    // PACKET_JOIN_COMPLETE. Each wait pumps both the server session and the client, so both sides
    // make progress on this one thread.
    std::unique_ptr<CTestClient> Join(const char* nickname) {
        auto pClient = std::make_unique<CTestClient>();
        EXPECT_TRUE(pClient->Open("127.0.0.1", Session().GetNetSystem()->GetPort()));
        EXPECT_TRUE(pClient->WaitFor([&] { return pClient->IsConnected(); }, WAIT_MS, Pump(*pClient)));
        TestClient::tConnectRequest request;
        request.m_Nickname = nickname;
        EXPECT_TRUE(pClient->Handshake(request, WAIT_MS, Pump(*pClient)));
        pClient->SendJoin();
        EXPECT_TRUE(pClient->WaitForMessage(PACKET_JOIN_COMPLETE, WAIT_MS, Pump(*pClient)));
        return pClient;
    }
    // One step of each side: a session update, then 1 ms of client service.
    std::function<void()> Pump(CTestClient& client) {
        return [this, &client] {
            Session().Update();
            client.Service(1);
        };
    }
    // Lets queued messages arrive (nothing is expected to change after the time-out).
    void Settle(CTestClient& client) { client.WaitFor([] { return false; }, 200, Pump(client)); }

    // Declared first, so it is constructed before the server and captures every line the server
    // logs.
    LogCapture m_Log;
    CScripting m_Scripting;
    CUrboServer m_Server;
    EventHandlers::CEventHandlers m_Events;
};

// Adds each text as a string argument, in the order given.
ArgsPtr Args(std::initializer_list<const char*> texts) {
    auto args = std::make_unique<CArgumentArray>();
    for (const char* text : texts)
        args->AddString(text);
    return args;
}

ArgsPtr Number(int64_t value) {
    auto args = std::make_unique<CArgumentArray>();
    args->AddNumber(static_cast<long long>(value));
    return args;
}

std::string Text(const tResult& result) {
    size_t length = 0;
    const char* text = result.m_pValue ? result.m_pValue->ToString(&length) : nullptr;
    return text ? std::string(text, length) : std::string("<none>");
}

// A successful call with no value, or with a nil value, counts as null. A failed call never does.
bool IsNull(const tResult& result) { return result.m_bOk && (!result.m_pValue || result.m_pValue->GetType() == ARGUMENT_NIL); }

}  // namespace

// Utf8PrefixLength gives the longest prefix within the limit that does not end inside a multi-byte
// character. For example, "a" followed by a three-byte character, with a limit of 3, gives 1: a
// cut at 3 would keep only two of that character's bytes. Runs of stray continuation bytes are cut
// at the limit like plain bytes.
TEST(Utf8Cut, CutsOnCharacterBoundaries) {
    struct Case { std::string m_Text; size_t m_Limit; size_t m_Expected; };
    const Case cases[] = {
        {"abc", 5, 3},                      // short enough
        {"abcdef", 3, 3},                   // ASCII
        {"ab\xC3\xA9", 3, 2},               // two-byte character split after its lead
        {"a\xE2\x82\xAC", 3, 1},            // three-byte character split after two bytes
        {"a\xE2\x82\xAC", 4, 4},            // fits exactly
        {"\xF0\x9F\x98\x80x", 3, 0},        // four-byte character split
        {"ab\x80\x80\x80\x80", 4, 4},       // stray continuation bytes: plain byte cut
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8PrefixLength(c.m_Text.data(), c.m_Text.size(), c.m_Limit), c.m_Expected) << c.m_Text;
}

// getRule matches names case-sensitively, so "version" gives nil. setRule replaces "Mode" in place
// and adds "mode" as a separate rule. That leaves three rules: Version first, Mode=c second and
// mode=b third.
TEST_F(ServerScriptAPITest, RulesSettingsAndLookupsWithoutPlayers) {
    EXPECT_EQ(Text(Call(ServerNs()->GetFunction("getRule"), Args({"Version"}))), "1.6.1");
    EXPECT_TRUE(IsNull(Call(ServerNs()->GetFunction("getRule"), Args({"version"}))));
    Call(ServerNs()->GetFunction("setRule"), Args({"Mode", "a"}));
    Call(ServerNs()->GetFunction("setRule"), Args({"mode", "b"}));
    Call(ServerNs()->GetFunction("setRule"), Args({"Mode", "c"}));
    ASSERT_EQ(m_Server.m_Rules.size(), 3u);
    EXPECT_EQ(m_Server.m_Rules[1], std::make_pair(std::string("Mode"), std::string("c")));
    EXPECT_EQ(m_Server.m_Rules[2], std::make_pair(std::string("mode"), std::string("b")));

    tResult maxClients = Get(ServerNs()->GetProperty("maxClients"));
    EXPECT_EQ(maxClients.m_pValue->GetType(), ARGUMENT_LONGINTEGER);
    // All four version parts are set, but the property shows only the first three, "1.2.3".
    m_Server.m_MinClientVersion[0] = 1, m_Server.m_MinClientVersion[1] = 2, m_Server.m_MinClientVersion[2] = 3;
    m_Server.m_MinClientVersion[3] = 4;
    EXPECT_EQ(Text(Get(ServerNs()->GetProperty("minClientVersion"))), "1.2.3");

    // getConsole and localClient return the same object, and localPlayer is nil. getClient(255)
    // gives nil, while 256 and -1 fail with "index out of bounds", so 255 is the highest accepted
    // index.
    tResult console = Call(Global()->GetFunction("getConsole"));
    ASSERT_TRUE(console.m_pValue && console.m_pValue->ToObject());
    EXPECT_EQ(Get(Global()->GetProperty("localClient")).m_pValue->ToObject(), console.m_pValue->ToObject());
    EXPECT_TRUE(IsNull(Get(Global()->GetProperty("localPlayer"))));
    EXPECT_TRUE(IsNull(Call(Global()->GetFunction("getClient"), Number(255))));
    for (int64_t index : {256, -1}) {
        tResult outside = Call(Global()->GetFunction("getClient"), Number(index));
        EXPECT_FALSE(outside.m_bOk);
        EXPECT_EQ(outside.m_Error, "index out of bounds") << index;
    }
    CBaseObject* pConsole = console.m_pValue->ToObject();
    int32_t ping = -1;
    // The console reports a ping of 0 and refuses to be disconnected.
    Get(ClientClass()->GetProperty("ping"), pConsole).m_pValue->ToNumber(ping);
    EXPECT_EQ(ping, 0);
    tResult kick = Method("disconnect", pConsole);
    EXPECT_FALSE(kick.m_bOk);
    EXPECT_EQ(kick.m_Error, "Cannot disconnect the console");

    // shutdown both logs its line and signals the server's quit signal.
    Call(ServerNs()->GetFunction("shutdown"));
    EXPECT_TRUE(m_Log.Contains("Script requested server shutdown!"));
    EXPECT_TRUE(m_Server.GetQuitSignal().IsSignalled());
}

// Name and game mode reach every client, cut to 63 bytes without splitting a character.
TEST_F(ServerScriptAPITest, NameAndGameModeReachClients) {
    // The name has 62 single-byte characters followed by a two-byte one, so a cut at 63 would
    // split that character. The whole character is dropped and 62 bytes remain, as the getter and
    // the client both show.
    auto client = Join("Alice");
    std::string name(62, 'n');
    name += "\xC3\xA9 and more";  // the limit falls inside the two-byte character
    EXPECT_TRUE(Set(ServerNs()->GetProperty("name"), Args({name.c_str()})).m_bOk);
    EXPECT_TRUE(Set(ServerNs()->GetProperty("gameMode"), Args({"Deathmatch"})).m_bOk);
    EXPECT_EQ(Text(Get(ServerNs()->GetProperty("name"))), std::string(62, 'n'));
    // Only the game mode is waited for. The name is checked right afterwards, so it must reach the
    // client no later than the game mode.
    EXPECT_TRUE(client->WaitFor([&] { return client->Mirror().m_GameMode == "Deathmatch"; }, WAIT_MS, Pump(*client)));
    EXPECT_EQ(client->Mirror().m_ServerName, std::string(62, 'n'));
}

TEST_F(ServerScriptAPITest, ClientDataFlagsAndKick) {
    auto client = Join("Bob");
    // The recorder is registered for OnPlayerQuit without a resource, so it sees the kick's quit
    // event.
    Strong<CRecorder> pQuit = Strong<CRecorder>::Adopt(new CRecorder);
    m_Events.GetEventType("OnPlayerQuit")->AddHandler(static_cast<CResource*>(nullptr), pQuit.Get());

    tResult clients = Call(Global()->GetFunction("getClients"));
    auto* pList = static_cast<CArgumentArray*>(clients.m_pValue.Get());
    // The list holds Bob alone: the console client is not counted.
    ASSERT_EQ(pList->GetArrayCount(), 1u);
    CBaseObject* pBob = pList->GetAt(0)->ToObject();
    EXPECT_EQ(Text(Get(ClientClass()->GetProperty("name"), pBob)), "Bob");
    EXPECT_EQ(Text(Get(ClientClass()->GetProperty("ip"), pBob)), "127.0.0.1");
    EXPECT_EQ(Call(Global()->GetFunction("getClient"), Number(client->GetIndex())).m_pValue->ToObject(), pBob);

    EXPECT_TRUE(Method("setData", pBob, Args({"team", "red"})).m_bOk);
    EXPECT_EQ(Text(Method("getData", pBob, Args({"team"}))), "red");
    // A key that was never set gives undefined, not nil.
    EXPECT_EQ(Method("getData", pBob, Args({"none"})).m_pValue->GetType(), ARGUMENT_UNDEFINED);
    int32_t index = client->GetIndex();
    // The data stored by setData reaches the client's mirror, and removeAllData later empties it
    // there.
    EXPECT_TRUE(client->WaitFor([&] { return client->Mirror().m_Clients[index].m_Data.count("team") == 1; },
                                WAIT_MS, Pump(*client)));
    ArgsPtr bad = Args({"bad"});
    bad->AddAndOwn(new CUncopyable);
    // The value that cannot be cloned makes the whole setData call fail.
    tResult refused = Method("setData", pBob, std::move(bad));
    EXPECT_FALSE(refused.m_bOk);
    EXPECT_EQ(refused.m_Error, "data is not storable");
    EXPECT_TRUE(Method("removeAllData", pBob).m_bOk);
    EXPECT_TRUE(client->WaitFor([&] { return client->Mirror().m_Clients[index].m_Data.empty(); }, WAIT_MS,
                                Pump(*client)));

    // The flag goes out once per change.
    size_t flagsBefore = client->CountReceived(PACKET_CLIENT_FLAGS);
    // Setting administrator to true twice sends PACKET_CLIENT_FLAGS only once, because the second
    // set changes nothing. Bit 1 of the mirrored flags then reads as set.
    for (int i = 0; i < 2; ++i) {
        ArgsPtr yes = std::make_unique<CArgumentArray>();
        yes->AddBoolean(true);
        Set(ClientClass()->GetProperty("administrator"), std::move(yes), pBob);
    }
    Settle(*client);
    EXPECT_EQ(client->CountReceived(PACKET_CLIENT_FLAGS), flagsBefore + 1);
    EXPECT_EQ(client->Mirror().m_Clients[index].m_Flags & 1, 1);

    // A kick: the client hears 13, and so does OnPlayerQuit.
    EXPECT_TRUE(Method("disconnect", pBob).m_bOk);
    EXPECT_TRUE(client->WaitForDisconnect(WAIT_MS, Pump(*client)));
    // The disconnect data is 13, and OnPlayerQuit receives the same 13 as its third argument.
    EXPECT_EQ(client->GetDisconnectData(), 13u);
    ASSERT_EQ(pQuit->m_Calls.size(), 1u);
    int32_t reason = 0;
    pQuit->m_Calls[0]->GetAt(2)->ToNumber(reason);  // after the event and the client
    EXPECT_EQ(reason, 13);
    // getClients still returns an array once Bob has gone.
    EXPECT_EQ(Call(Global()->GetFunction("getClients")).m_pValue->GetType(), ARGUMENT_ARRAY);
}

// The dump lists the server namespace as scripts see it: functions in registration order (the game
// manager's last) and maxClients typed as an int.
TEST_F(ServerScriptAPITest, DocumentationListsServerMembersInRegistrationOrder) {
    // DumpDocumentation writes Documentation.xml into the temp folder. The server namespace is
    // looked for among the children of the root's first Namespace element.
    TempFolder folder;
    ASSERT_TRUE(DumpDocumentation(folder.Root(), &m_Scripting, &m_Events, {}));
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile(folder.Path("Documentation.xml").c_str()), tinyxml2::XML_SUCCESS);
    tinyxml2::XMLElement* pServer = document.RootElement()->FirstChildElement("Namespace")->FirstChildElement("Namespace");
    while (pServer && !pServer->Attribute("Name", "server"))
        pServer = pServer->NextSiblingElement("Namespace");
    ASSERT_TRUE(pServer);
    std::vector<std::string> functions;
    for (auto* p = pServer->FirstChildElement("Function"); p; p = p->NextSiblingElement("Function"))
        functions.emplace_back(p->Attribute("Name"));
    // The functions must appear in registration order, with the game manager's setPassword last.
    EXPECT_EQ(functions, (std::vector<std::string>{"setRule", "getRule", "banIP", "unbanIP", "unbanAllIPs",
                                                   "isIPBanned", "shutdown", "getCVar", "setPassword"}));
    // In the dump, maxClients is declared as an int.
    const char* maxClientsType = nullptr;
    for (auto* p = pServer->FirstChildElement("Property"); p; p = p->NextSiblingElement("Property"))
        if (p->Attribute("Name", "maxClients"))
            maxClientsType = p->Attribute("Type");
    EXPECT_STREQ(maxClientsType, "int");
    // The value itself still travels as a 64-bit integer.
    EXPECT_EQ(Get(ServerNs()->GetProperty("maxClients")).m_pValue->GetType(), ARGUMENT_LONGINTEGER);
}
