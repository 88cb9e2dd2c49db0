// The client message table in-process: it matches the protocol document, readers run before any
// event, client-caused log lines share one budget, and each client's messages are paced per pass.
#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include "Support/LogCapture.h"
#include "Engine/BinaryIO.h"
#include "Engine/Limits.h"
#include "Multiplayer/NetMachine.h"
#include "Scripting/EventHandlers.h"
#include "Server/BaseServer.h"
#include "Server/ScriptAPI/ServerScripting.h"
#include "Server/Session/ClientMessages.h"
#include "Server/Session/ServerSession.h"
#include "TestClient.h"

using namespace Ferrox3D;
using TestClient::Bytes;
using TestClient::CTestClient;

namespace {

// Limit for each wait on the loopback client.
constexpr uint32_t WAIT_MS = 3000;

// Maps each sender kind to the exact wording of the protocol document's table. Any value besides
// the two named ones gets the past-the-handshake wording.
const char* SenderText(eMessageSender sender) {
    switch (sender) {
    case SENDER_PEER: return "a peer before its handshake";
    case SENDER_FILE_CHECK: return "a client before its file check";
    default: return "a client past the handshake";
    }
}

// The document is found relative to KESTRO_TEST_DATA. If the file is missing, the text is empty
// and the section search below fails.
std::string ReadProtocolDocument() {
    std::ifstream file(std::string(KESTRO_TEST_DATA) + "/../../docs/protocol.md");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Counts the script events it sees by name.
class CCountingHandler : public EventHandlers::CEventHandler {
public:
    // Counts into the fixture's map through a reference, keyed by event name.
    explicit CCountingHandler(std::map<std::string, int>& counts) : CEventHandler(nullptr, nullptr), m_Counts(counts) {}
    void Execute(EventHandlers::CEvent*, const char* name, CArgumentArray*) override { ++m_Counts[name]; }
    std::map<std::string, int>& m_Counts;
};

class ClientMessagesTest : public ::testing::Test {
protected:
    // The counting handlers are attached before the host starts. Alice completes the handshake but
    // never joins, and she is the machine at index 0. m_LinesBefore marks the log size, so later
    // checks see only lines caused by the test itself.
    void SetUp() override {
        m_Server.GetScripting().SetEventHandlers(&m_Events);
        for (const char* name : {"OnPlayerChat", "OnPlayerCommand"})
            m_Events.GetEventType(name)->AddHandler(new CCountingHandler(m_Counts));
        m_Server.m_BindIP = "127.0.0.1";
        m_Server.m_usPort = 0;
        ASSERT_TRUE(m_Server.CreateNetworkHost());
        m_Server.CreateConsoleClient();
        m_pClient = std::make_unique<CTestClient>();
        ASSERT_TRUE(m_pClient->Open("127.0.0.1", Session().GetNetSystem()->GetPort()));
        ASSERT_TRUE(m_pClient->WaitFor([&] { return m_pClient->IsConnected(); }, WAIT_MS, Pump()));
        TestClient::tConnectRequest request;
        request.m_Nickname = "Alice";
        ASSERT_TRUE(m_pClient->Handshake(request, WAIT_MS, Pump()));
        m_pAlice = Session().GetMachines().Get(0);
        ASSERT_NE(m_pAlice, nullptr);
        m_LinesBefore = m_Log.Lines().size();
    }
    // Detaches the fixture's event handlers from the server's scripting before the members are
    // destroyed.
    void TearDown() override { m_Server.GetScripting().SetEventHandlers(nullptr); }

    CServerSession& Session() { return m_Server.GetSession(); }
    std::function<void()> Pump() {
        return [this] {
            Session().Update();
            m_pClient->Service(1);
        };
    }
    // Hands Alice's message to the session as the transport would, within the current pass.
    void Receive(const Bytes& message) {
        CMemoryStream stream(message.data(), message.size());
        uint32_t id = 0;
        ASSERT_TRUE(ReadPacketHeader(&stream, id));
        tPeerInfo peer;
        peer.m_pPeer = m_pAlice->m_pPeer;
        Session().ProcessPacket(peer, id, &stream);
    }
    // Counts every log line that contains the text, including lines logged during setup.
    size_t CountLines(const std::string& text) const {
        size_t count = 0;
        for (const std::string& line : m_Log.Lines())
            count += line.find(text) != std::string::npos;
        return count;
    }

    LogCapture m_Log;
    EventHandlers::CEventHandlers m_Events;
    std::map<std::string, int> m_Counts;
    CBaseServer m_Server;
    std::unique_ptr<CTestClient> m_pClient;
    CNetMachine* m_pAlice = nullptr;
    size_t m_LinesBefore = 0;
};

}  // namespace

// The document's table of client messages lists exactly the rows of the dispatch table.
TEST(ClientMessageTable, MatchesTheProtocolDocument) {
    // Parses from the section heading, skips that heading line and stops at the next "## "
    // heading. Each table row becomes an entry from id to "name / sender", and the result must
    // equal the map built from the dispatch table. FindClientMessage must return each row's own
    // address and null for ids not in the table.
    std::string document = ReadProtocolDocument();
    size_t section = document.find("## Messages a client sends");
    ASSERT_NE(section, std::string::npos);
    std::map<uint32_t, std::string> documented;
    // Group 1 is the id, group 2 the lowercase name and group 3 the sender wording.
    std::regex row(R"(^\| (\d+) \| `[A-Z_0-9]+` \| ([a-z0-9 ]+) \| ([a-z ]+) \|$)");
    std::istringstream lines(document.substr(section));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && line.rfind("## ", 0) != 0) {
        std::smatch match;
        if (std::regex_match(line, match, row))
            documented[static_cast<uint32_t>(std::stoul(match[1]))] = match[2].str() + " / " + match[3].str();
    }
    size_t count = 0;
    const tClientMessage* pRows = GetClientMessages(count);
    std::map<uint32_t, std::string> table;
    for (size_t i = 0; i < count; ++i)
        table[pRows[i].m_Id] = std::string(pRows[i].m_Name) + " / " + SenderText(pRows[i].m_Sender);
    EXPECT_EQ(documented, table);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(FindClientMessage(pRows[i].m_Id), &pRows[i]);
    for (uint32_t unknown : {0u, 2u, 5u, 11u, 35u, 101u, 999u})
        EXPECT_EQ(FindClientMessage(unknown), nullptr) << unknown;
}

// Parameters longer than any command handler accepts make the message malformed: no event fires.
TEST_F(ClientMessagesTest, CommandParametersAreCheckedBeforeTheEvent) {
    // Exactly COMMAND_PARAMETERS_MAX bytes of parameters fire the event. One byte more, or
    // MAX_COMMAND_LENGTH bytes, are each dropped with a log line, so the count stays at 1 and two
    // drop lines appear.
    Receive(TestClient::BuildCommand("hello", std::string(COMMAND_PARAMETERS_MAX, 'p')));
    EXPECT_EQ(m_Counts["OnPlayerCommand"], 1);
    Receive(TestClient::BuildCommand("hello", std::string(COMMAND_PARAMETERS_MAX + 1, 'p')));
    Receive(TestClient::BuildCommand("hello", std::string(MAX_COMMAND_LENGTH, 'p')));
    EXPECT_EQ(m_Counts["OnPlayerCommand"], 1);
    EXPECT_EQ(CountLines("Dropped a malformed command message from Alice"), 2u);
}

// Malformed messages, unreadable values and unbound events all count against one budget.
TEST_F(ClientMessagesTest, EveryClientCausedLineCountsAgainstOneBudget) {
    Bytes badValues = TestClient::BuildMessage(PACKET_NETWORK_EVENT, {2, 'e', 'v', 1, ARGUMENT_JSVALUE});
    std::string longName(4096, 'N');
    // Twenty rounds of three bad messages each produce far more warnings than the budget allows.
    // Only WARNINGS_PER_CLIENT lines are logged, and the last one says that further warnings are
    // suppressed. The chat line is still logged after the budget is spent, so it is not charged
    // against the budget.
    for (int i = 0; i < 20; ++i) {
        Receive(TestClient::BuildNetworkEvent(longName, {}));
        Receive(badValues);
        Receive(TestClient::BuildMessage(PACKET_CHAT, {1, 0, 0}));
    }
    Receive(TestClient::BuildChat("still heard"));
    Session().Update();  // the long names spent the first pass's bytes: the chat waited
    EXPECT_EQ(m_Counts["OnPlayerChat"], 1);
    std::vector<std::string> lines(m_Log.Lines().begin() + m_LinesBefore, m_Log.Lines().end());
    // The expected lines are the warning budget plus the one chat line.
    ASSERT_EQ(lines.size(), WARNINGS_PER_CLIENT + 1);
    EXPECT_EQ(lines.back(), "Alice: still heard");
    lines.pop_back();
    // A 4096-byte event name is echoed cut to MAX_ECHOED_NAME bytes.
    const std::string echoed(MAX_ECHOED_NAME, 'N');
    EXPECT_EQ(lines[0], "Network event " + echoed + " not bound serverside");
    EXPECT_EQ(lines[1], "CArgument::Create(ARGUMENT_JSVALUE) - Failed. (Argument 1 of 1)");
    EXPECT_EQ(lines[2], "Failed to read network arguments for network event ev.");
    EXPECT_EQ(lines[3], "Dropped a malformed chat message from Alice");
    EXPECT_EQ(lines.back(), "Dropped a malformed chat message from Alice (further warnings about Alice are not logged)");
}

// A burst is handled in order over several passes; a client that keeps flooding is disconnected.
TEST_F(ClientMessagesTest, EachClientHasABudgetPerPass) {
    // With N as INBOUND_MESSAGES_PER_PASS, the burst is 2N + 10. The current pass handles N
    // messages and leaves the rest waiting in m_Inbound. The counts then go N, 2N and 2N + 10
    // after two updates, and the chat mirror shows every line in its original order.
    const int burst = static_cast<int>(INBOUND_MESSAGES_PER_PASS) * 2 + 10;
    for (int i = 0; i < burst; ++i)
        Receive(TestClient::BuildChat("line " + std::to_string(i)));
    EXPECT_EQ(m_Counts["OnPlayerChat"], static_cast<int>(INBOUND_MESSAGES_PER_PASS));
    EXPECT_EQ(m_pAlice->m_Inbound.GetWaitingCount(), static_cast<size_t>(burst) - INBOUND_MESSAGES_PER_PASS);
    Session().Update();
    EXPECT_EQ(m_Counts["OnPlayerChat"], static_cast<int>(2 * INBOUND_MESSAGES_PER_PASS));
    Session().Update();
    EXPECT_EQ(m_Counts["OnPlayerChat"], burst);
    ASSERT_TRUE(m_pClient->WaitFor([&] { return m_pClient->Mirror().m_Chat.size() == static_cast<size_t>(burst); },
                                   WAIT_MS, Pump()));
    for (int i = 0; i < burst; ++i)
        EXPECT_EQ(m_pClient->Mirror().m_Chat[i].m_Text, "Alice: line " + std::to_string(i));

    // The Strong reference keeps Alice's machine readable after she is disconnected. The loop
    // stops as soon as her index turns negative, and sends at most a pass's budget plus the
    // backlog plus one more message.
    Strong<CNetMachine> alice(m_pAlice);
    for (size_t i = 0; i < INBOUND_MESSAGES_PER_PASS + INBOUND_BACKLOG_MESSAGES + 1 && alice->GetIndex() >= 0; ++i)
        Receive(TestClient::BuildChat("flood"));
    EXPECT_LT(alice->GetIndex(), 0);
    EXPECT_EQ(Session().GetPlayerCount(), 0u);
    // The disconnect is logged once, with the number of messages that were waiting, and the server
    // then has no players.
    EXPECT_EQ(CountLines("Disconnected Alice: it sent more than the server could handle (4096 messages waiting)"), 1u);
    EXPECT_TRUE(m_pClient->WaitForDisconnect(WAIT_MS, Pump()));
}
