// The query protocol on the game port of the real server, spoken with raw UDP from several local addresses.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <chrono>
#include <map>
#include "Engine/ProductInfo.h"
#include "PlayerSession.h"
#include "Support/QueryDecoder.h"

using namespace KestroTest;

namespace {

using Bytes = std::vector<uint8_t>;
// Each reply is checked against this cap. With all 300 rules requested, the list would not fit:
// each rule is about 30 bytes of name and value, roughly 9000 bytes in all. So the first test only
// checks that the rules which do arrive are in order.
constexpr size_t REPLY_CAP = 1200;  // what the server promises never to exceed

// A UDP socket on its own loopback address (127.0.0.x): the server tells senders apart by address.
class CQuerySocket {
public:
    CQuerySocket(const std::string& localAddress, uint16_t serverPort) {
        m_Fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, localAddress.c_str(), &local.sin_addr);
        m_bBound = m_Fd >= 0 && bind(m_Fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0;
        m_Server.sin_family = AF_INET;
        m_Server.sin_port = htons(serverPort);
        m_Server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~CQuerySocket() { close(m_Fd); }
    bool IsBound() const { return m_bBound; }

    // One call sends exactly one datagram; the result of sendto is not checked, so a lost send
    // shows up only as a missing reply.
    void Send(const Bytes& datagram) {
        sendto(m_Fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&m_Server), sizeof(m_Server));
    }
    // The next datagram within the time, or false.
    bool Receive(Bytes& datagram, int timeoutMs) {
        // A timeout of 0 makes the poll return at once. The flood test uses this to drain pending
        // replies without blocking.
        pollfd waiting{m_Fd, POLLIN, 0};
        if (poll(&waiting, 1, timeoutMs) <= 0)
            return false;
        // The buffer is grown to the largest possible UDP payload so no reply is cut short, then
        // shrunk to the received length; an empty datagram gives true with an empty vector.
        datagram.resize(65536);
        ssize_t got = recv(m_Fd, datagram.data(), datagram.size(), 0);
        if (got < 0)
            return false;
        datagram.resize(static_cast<size_t>(got));
        return true;
    }

private:
    int m_Fd = -1;
    bool m_bBound = false;
    sockaddr_in m_Server{};
};

// Every request starts with the same seven-byte header, whose last byte is the version (the
// malformed test marks a 2 there as version 2), followed by the given bytes; Request({}) is the
// bare header.
Bytes Request(std::initializer_list<uint8_t> tail) {
    Bytes bytes = {0xFF, 0xFF, 'Z', 'G', 'P', 0, 1};
    bytes.insert(bytes.end(), tail);
    return bytes;
}

// Must produce the same text as the script's second argument to server.setRule.
std::string RuleValue(int i) { return "value of rule number " + std::to_string(i); }

// 300 rules in a known order, from a script.
const char* const RULES_SCRIPT =
    "for (var i = 0; i < 300; ++i)\n"
    "  server.setRule('rule' + ('00' + i).slice(-3), 'value of rule number ' + i);\n"
    "console.log('rules set');\n";

}  // namespace

TEST(QueryProtocol, AnswersEveryFlagCombinationFromTheLiveServer) {
    CGameServer game;
    // The script sets rule000 to rule299 at start-up, so the rules list in the replies has a known
    // order to check.
    WriteScriptResource(game.m_Process, "resources/rules", "javascript", "main.js", RULES_SCRIPT);
    // The same password the config below gives the server, for Alice's join.
    game.m_Request.m_Password = "sesame";
    ASSERT_TRUE(game.Start("<servername>Query Test</servername><gamemode>Racing</gamemode><maxplayers>50</maxplayers>"
                           "<password>sesame</password><resources><resource src='rules'/></resources>",
                           false))
        << game.m_Process.Output();
    // The rules must exist before the first query, or the rules checks would see none.
    ASSERT_TRUE(game.m_Process.WaitForLine("rules set"));
    auto pAlice = game.Player("Alice");
    int aliceSlot = pAlice->GetIndex();
    for (int attempt = 0; attempt < 20; ++attempt)
        pAlice->Service(10);  // a few passes: the snapshot follows the join

    int source = 10;
    for (uint8_t requestFlags = 0; requestFlags < 16; ++requestFlags) {
        for (uint8_t playerFlags = 0; playerFlags < 4; ++playerFlags) {
            // For player flags 3 the top info bit is also set. The reply still echoes 0x7F, so
            // that bit must be dropped rather than echoed.
            uint8_t infoFlags = playerFlags == 3 ? 0xFF : 0x7F;
            // Optional bytes follow in a fixed order: info flags, then a 0x33 byte for bit 4, then
            // player flags. For example, request flags 7 with player flags 2 gives a tail of 1, 7,
            // 0x7F, 0x33, 2.
            Bytes request = Request({1, requestFlags});
            if (requestFlags & 1)
                request.push_back(infoFlags);
            if (requestFlags & 4)
                request.push_back(0x33);
            if (requestFlags & 2)
                request.push_back(playerFlags);
            std::string where = "request flags " + std::to_string(requestFlags) + ", player flags " +
                                std::to_string(playerFlags);
            CQuerySocket query("127.0.0." + std::to_string(source++), game.m_Port);
            ASSERT_TRUE(query.IsBound());
            query.Send(request);
            Bytes reply;
            ASSERT_TRUE(query.Receive(reply, 3000)) << where;
            // A pass of Alice's session between queries keeps her connection serviced during the
            // loop.
            pAlice->Service(0);
            EXPECT_LE(reply.size(), REPLY_CAP) << where;
            tQueryAnswer answer;
            ASSERT_TRUE(CQueryAnswerReader(reply).Read(answer)) << where;
            EXPECT_EQ(answer.m_GameId, GAME_URBO_A) << where;
            EXPECT_EQ(answer.m_RequestFlags, requestFlags) << where;
            if (requestFlags & 1) {
                EXPECT_EQ(answer.m_InfoFlags, 0x7F) << where;
                EXPECT_EQ(answer.m_Title, "Kestro") << where;
                EXPECT_EQ(answer.m_PasswordByte, 5) << where;
                EXPECT_EQ(answer.m_ServerName, "Query Test") << where;
                EXPECT_EQ(answer.m_GameMode, "Racing") << where;
                // No map is configured, so the name is empty.
                EXPECT_EQ(answer.m_MapName, "") << where;
                EXPECT_EQ(answer.m_PlayerCount, 1) << where;
                EXPECT_EQ(answer.m_PlayerLimit, 50) << where;
            }
            EXPECT_EQ(answer.m_bExtraByte, (requestFlags & 4) != 0) << where;
            if (requestFlags & 2) {
                ASSERT_EQ(answer.m_PlayerEntries, 1) << where;
                EXPECT_EQ(answer.m_PlayerFlags, playerFlags) << where;
                // The slot is present only with player bit 1 and the name only with bit 2; a
                // missing field reads back as -1 or an empty string.
                EXPECT_EQ(answer.m_Players[0].first, (playerFlags & 1) ? aliceSlot : -1) << where;
                EXPECT_EQ(answer.m_Players[0].second, (playerFlags & 2) ? "Alice" : "") << where;
            }
            if (requestFlags & 8) {
                EXPECT_GT(answer.m_RuleEntries, 10) << where;
                // Rules not starting with "rule" are skipped. The remaining ones must be rule000,
                // rule001 and so on without gaps, and next counts how many arrived before the
                // reply was cut.
                int next = 0;  // the script's rules arrive in the order it set them
                for (const auto& rule : answer.m_Rules) {
                    if (rule.first.rfind("rule", 0) != 0)
                        continue;
                    char name[8];
                    // Eight bytes hold "rule", three digits and the terminator, which is enough
                    // for the script's 300 rules.
                    snprintf(name, sizeof(name), "rule%03d", next);
                    EXPECT_EQ(rule.first, name) << where;
                    EXPECT_EQ(rule.second, RuleValue(next)) << where;
                    ++next;
                }
                EXPECT_GT(next, 0) << where;
            } else {
                // Without bit 8 the reader reports -1, meaning no rules section at all, which is
                // different from an empty one.
                EXPECT_EQ(answer.m_RuleEntries, -1) << where;
            }
        }
    }
}

TEST(QueryProtocol, MalformedRequestsGetSilence) {
    CGameServer game;
    ASSERT_TRUE(game.Start("", false)) << game.m_Process.Output();
    CQuerySocket query("127.0.0.30", game.m_Port);
    ASSERT_TRUE(query.IsBound());
    const Bytes malformed[] = {
        {0xFF},                                   // goes to the transport, which ignores it
        {0xFF, 0xFF},
        {0xFF, 0xFF, 'Z', 'G', 'P'},
        {0xFF, 0xFF, 'Z', 'G', 'Q', 0, 1, 0},
        Request({}),
        {0xFF, 0xFF, 'Z', 'G', 'P', 0, 2, 0},     // version 2
        Request({1}),
        Request({1, 1}),
        Request({1, 2, 0x40}),
        Request({1, 0x0F, 0x7F, 0}),
    };
    // All malformed datagrams go out before the valid one from the same socket. If any of them
    // were answered, that reply would come first and fail the comparison below.
    for (const Bytes& datagram : malformed)
        query.Send(datagram);
    query.Send(Request({0}));
    Bytes reply;
    ASSERT_TRUE(query.Receive(reply, 3000));
    // The answer to a type-0 request is the header followed by the single byte 0x80.
    EXPECT_EQ(reply, Request({0x80})) << "only the well-formed type-0 request is answered";
    // A further 300 ms wait confirms that nothing else arrives.
    EXPECT_FALSE(query.Receive(reply, 300)) << "a second datagram arrived";
    EXPECT_TRUE(game.m_Process.IsRunning());
}

TEST(QueryProtocol, AFloodFromOneAddressIsThrottledWhileOthersAndPlayersCarryOn) {
    CGameServer game;
    ASSERT_TRUE(game.Start("", true)) << game.m_Process.Output();
    auto pAlice = game.Player("Alice");
    CQuerySocket flood("127.0.0.40", game.m_Port);
    CQuerySocket other("127.0.0.41", game.m_Port);
    ASSERT_TRUE(flood.IsBound() && other.IsBound());

    // The second address asks now and then, as a browser retries: a flood that fills the socket's
    // receive buffer makes the kernel drop some datagrams whoever sent them.
    const Bytes request = Request({1, 0x0F, 0x7F, 0, 3});
    auto start = std::chrono::steady_clock::now();
    size_t otherAnswered = 0;
    Bytes reply;
    // Ten thousand requests go out from one address. On every 250th, 40 times in all, Alice is
    // serviced and the second address asks once, draining its replies without waiting.
    for (int i = 0; i < 10000; ++i) {
        flood.Send(request);
        if (i % 250 == 0) {
            pAlice->Service(0);
            other.Send(request);
            while (other.Receive(reply, 0))
                ++otherAnswered;
        }
    }
    size_t answered = 0;
    // The loop keeps reading until 500 ms pass with no datagram, which collects every flood reply
    // still in flight.
    while (flood.Receive(reply, 500))
        ++answered;
    while (other.Receive(reply, 200))
        ++otherAnswered;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(otherAnswered, 1u) << "a second address must still be answered during the flood";
    EXPECT_GE(answered, 1u);
    // The limit grows by 4 answers per second of the run on top of 9. For example, a 2.5 s run
    // allows at most 19 answers to the flooding address.
    EXPECT_LE(static_cast<double>(answered), 8.0 + 4.0 * seconds + 1.0) << "over " << seconds << " s";

    // A chat round trip after the flood shows that player traffic on the same port still flows.
    pAlice->SendChat("still here");
    EXPECT_TRUE(pAlice->WaitForMessage(PACKET_CHAT, CLIENT_WAIT_MS)) << game.m_Process.Output();
    EXPECT_TRUE(pAlice->IsConnected());
}
