// The announcer's states, retry timers, send gating and log lines, against a fake endpoint.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Engine/Log.h"
#include "Server/BaseServer.h"
#include "Server/Listing/MasterlistAnnouncer.h"

using namespace Ferrox3D;

namespace {

// Held by a shared_ptr in both the fake endpoint and the announcer, so the test can still read
// what was sent, and whether the endpoint was destroyed, after the announcer drops it.
struct tWire {
    std::vector<tWebEvent> m_Pending;  // what the next poll hands over
    std::vector<std::string> m_Sent;
    bool m_bAlive = true;  // the endpoint has not been dropped
};

class CFakeEndpoint : public IWebEndpoint {
public:
    explicit CFakeEndpoint(std::shared_ptr<tWire> pWire) : m_pWire(std::move(pWire)) {}
    // Destroying the endpoint is the only thing that clears m_bAlive, which is how the tests see
    // that the announcer let it go.
    ~CFakeEndpoint() override { m_pWire->m_bAlive = false; }
    // std::exchange empties the queue as it hands it over, so each queued event reaches the
    // announcer in exactly one poll.
    std::vector<tWebEvent> TakeEvents() override { return std::exchange(m_pWire->m_Pending, {}); }
    // Every Event in these tests uses connection 1 and binary data, so a send on any other
    // connection, or as text, fails the test.
    void Send(uint32_t connection, std::string data, bool binary) override {
        EXPECT_EQ(connection, 1u) << "the connection that opened";
        EXPECT_TRUE(binary);
        m_pWire->m_Sent.push_back(std::move(data));
    }

private:
    std::shared_ptr<tWire> m_pWire;
};

class CTestAnnouncer : public CMasterlistAnnouncer {
public:
    using CMasterlistAnnouncer::CMasterlistAnnouncer;
    bool m_bCanStart = true;
    std::vector<tWebSocketTarget> m_Targets;
    std::shared_ptr<tWire> m_pWire;  // of the latest endpoint

protected:
    // Records every target it is asked for, even when the start fails. While m_bCanStart is false
    // it returns nullptr to act as a failed start; otherwise each endpoint gets a fresh wire.
    std::unique_ptr<IWebEndpoint> OpenEndpoint(const tWebSocketTarget& target) override {
        m_Targets.push_back(target);
        if (!m_bCanStart)
            return nullptr;
        m_pWire = std::make_shared<tWire>();
        return std::make_unique<CFakeEndpoint>(m_pWire);
    }
};

class CLevelCapture : public ILogSink {
public:
    // Installs itself as the log sink for its whole lifetime, and the destructor removes it again,
    // so no dangling sink stays behind.
    CLevelCapture() { SetLogSink(this); }
    ~CLevelCapture() override { SetLogSink(nullptr); }
    void WriteLine(eLogType level, const char* text) override { m_Lines.emplace_back(level, text); }
    // Counts the captured lines that contain the text anywhere, not only exact matches.
    size_t Count(const std::string& text) const {
        size_t count = 0;
        for (const auto& line : m_Lines)
            count += line.second.find(text) != std::string::npos;
        return count;
    }
    std::vector<std::pair<eLogType, std::string>> m_Lines;
};

// Connection 1 and binary are the values the fake Send checks for.
tWebEvent Event(eWebEventKind kind, std::string data = "") {
    tWebEvent event;
    event.m_Kind = kind;
    event.m_Connection = 1;
    event.m_Data = std::move(data);
    event.m_bBinary = true;
    return event;
}

// A type 5 message; texts of up to 16383 bytes.
std::string LogLine(uint8_t level, const std::string& text) {
    // The length is a varint of one or two bytes. For 600 bytes that is 0x80 | 0x58 = 0xD8, then
    // 600 >> 7 = 4, since 4 * 128 + 88 = 600.
    std::string length{static_cast<char>(text.size() & 0x7F)};
    if (text.size() > 0x7F)
        length = {static_cast<char>(0x80 | (text.size() & 0x7F)), static_cast<char>(text.size() >> 7)};
    return std::string{5, static_cast<char>(level)} + length + text;
}

class MasterlistAnnouncerTest : public ::testing::Test {
protected:
    // The announcer reads the listing address from this server at its first step. With these
    // delays, a lost or failed connection waits 5 s, and a failed start is followed by the 30 s
    // delay, as the retry test traces.
    MasterlistAnnouncerTest() {
        m_Server.m_ServerListingURL = "listing.example:8080";
        m_Announcer.SetRetryDelays(5.0, 30.0);
    }

    // The first step opens the endpoint and leaves it connecting. The queued open event only
    // arrives at the next step's poll.
    void Connect() {
        m_Announcer.Step(0.05);
        ASSERT_EQ(m_Announcer.GetState(), LISTING_CONNECTING);
        m_Announcer.m_pWire->m_Pending.push_back(Event(WEB_EVENT_OPEN));
        m_Announcer.Step(0.05);
        ASSERT_EQ(m_Announcer.GetState(), LISTING_CONNECTED);
    }
    // Steps of the delta until the announcer opens a new endpoint; the seconds that took.
    double SecondsUntilNextAttempt(double delta) {
        // A retry shows up as a new entry in m_Targets. The 100 s cap ends the loop if no retry
        // ever comes. Time advances in whole steps, so the result overshoots the delay by up to
        // one delta, which is why the tolerances are just over two steps.
        size_t attempts = m_Announcer.m_Targets.size();
        double seconds = 0;
        while (m_Announcer.m_Targets.size() == attempts && seconds < 100) {
            m_Announcer.Step(delta);
            seconds += delta;
        }
        return seconds;
    }

    // Declared first, so the capture is built before the server and announcer and destroyed after
    // them. m_Server must also come before m_Announcer, which holds it.
    CLevelCapture m_Log;
    CBaseServer m_Server;
    CTestAnnouncer m_Announcer{m_Server};
};

}  // namespace

TEST_F(MasterlistAnnouncerTest, ConnectsToTheListingAndSendsNothingBeforeTheHandshake) {
    m_Announcer.Step(0.05);
    ASSERT_EQ(m_Announcer.m_Targets.size(), 1u);
    const tWebSocketTarget& target = m_Announcer.m_Targets[0];
    EXPECT_EQ(target.m_Host, "listing.example");
    EXPECT_EQ(target.m_Port, 8080);
    EXPECT_EQ(target.m_Path, "/");
    EXPECT_EQ(target.m_Subprotocol, "ws_serverlisting3");
    EXPECT_EQ(m_Log.Count("Connecting to the server listing..."), 1u);

    m_Announcer.SetName("early");
    m_Announcer.SetGameMode("early");
    m_Announcer.PlayerLeft(3);
    m_Announcer.Step(0.05);
    // Nothing is sent before the open event, not even the early name, game mode and PlayerLeft.
    EXPECT_TRUE(m_Announcer.m_pWire->m_Sent.empty()) << "bytes before the handshake would corrupt it";

    m_Announcer.m_pWire->m_Pending.push_back(Event(WEB_EVENT_OPEN));
    m_Announcer.Step(0.05);
    EXPECT_EQ(m_Announcer.GetState(), LISTING_CONNECTED);
    ASSERT_EQ(m_Announcer.m_pWire->m_Sent.size(), 1u);
    // After the open event only the announce goes out, built from the current state, so the early
    // changes travel inside it rather than being replayed.
    EXPECT_EQ(m_Announcer.m_pWire->m_Sent[0], EncodeListingAnnounce(m_Announcer.BuildAnnounce()));
    EXPECT_EQ(m_Log.Count("Connected to the server listing"), 1u);

    m_Announcer.SetName("later");
    m_Announcer.PlayerLeft(3);
    EXPECT_EQ(m_Announcer.m_pWire->m_Sent.back(), EncodeListingPlayerLeft(3));
    // Three sends: the announce, the name update and the player-left message. Once connected, each
    // change is sent at once, without waiting for a step.
    EXPECT_EQ(m_Announcer.m_pWire->m_Sent.size(), 3u);
}

TEST_F(MasterlistAnnouncerTest, RetryDelaysAfterALostConnectionAFailedConnectionAndAFailedStart) {
    Connect();
    m_Announcer.m_pWire->m_Pending.push_back(Event(WEB_EVENT_CLOSE, "closed by peer"));
    // A close while connected takes one step to reach LISTING_DISCONNECTED. The next step drops
    // the endpoint and goes idle.
    m_Announcer.Step(0.05);
    EXPECT_EQ(m_Announcer.GetState(), LISTING_DISCONNECTED);
    m_Announcer.Step(0.05);
    EXPECT_EQ(m_Announcer.GetState(), LISTING_IDLE);
    EXPECT_FALSE(m_Announcer.m_pWire->m_bAlive) << "the endpoint is dropped";
    EXPECT_EQ(m_Log.Count("Disconnected from server listing"), 1u);
    m_Announcer.SetName("while idle");  // nowhere to go
    EXPECT_NEAR(SecondsUntilNextAttempt(0.05), 5.0, 0.11);

    // This event goes to the retry's new endpoint, which is still connecting. A close here counts
    // as a failed connection and logs a different line from a lost one.
    m_Announcer.m_pWire->m_Pending.push_back(Event(WEB_EVENT_CLOSE, "connection refused"));
    m_Announcer.Step(0.05);
    m_Announcer.Step(0.05);
    EXPECT_EQ(m_Log.Count("Failed to connect to the server listing"), 1u);
    EXPECT_NEAR(SecondsUntilNextAttempt(0.25), 5.0, 0.51);

    m_Announcer.m_pWire->m_Pending.push_back(Event(WEB_EVENT_CLOSE, "connection refused"));
    m_Announcer.Step(0.05);
    m_Announcer.Step(0.05);
    // From here OpenEndpoint returns nullptr. The attempt after the 5 s wait fails to start, and
    // the one after it waits the 30 s delay.
    m_Announcer.m_bCanStart = false;
    EXPECT_NEAR(SecondsUntilNextAttempt(0.25), 5.0, 0.51);
    EXPECT_EQ(m_Log.Count("Failed connecting to the server listing!"), 1u);
    EXPECT_EQ(m_Announcer.GetState(), LISTING_IDLE);
    EXPECT_NEAR(SecondsUntilNextAttempt(0.5), 30.0, 1.01);
    EXPECT_EQ(m_Log.Count("Failed connecting to the server listing!"), 2u);
}

TEST_F(MasterlistAnnouncerTest, AnAddressThatIsNotAHostAndPortFailsToStart) {
    // The port is not digits, so the address fails to parse and no endpoint is ever asked for.
    m_Server.m_ServerListingURL = "listing.example:http";
    m_Announcer.Step(0.05);
    EXPECT_TRUE(m_Announcer.m_Targets.empty());
    EXPECT_EQ(m_Announcer.GetState(), LISTING_IDLE);
    EXPECT_FALSE(m_Announcer.IsRunning());
    EXPECT_EQ(m_Log.Count("Failed connecting to the server listing!"), 1u);
    EXPECT_EQ(m_Log.Count("is not a host with an optional :port"), 1u);
}

TEST_F(MasterlistAnnouncerTest, LogLinesKeepTheirLevelWithinTheTableAreMadePrintableAndRateLimited) {
    Connect();
    auto& pending = m_Announcer.m_pWire->m_Pending;
    // Expected mapping: level 5 becomes an error and 77 clamps to critical. The type 6 message is
    // ignored without a line. The newline and the escape byte become '?'. The last message claims
    // 9 text bytes but carries 1, so it is logged only as a 4-byte malformed warning.
    pending.push_back(Event(WEB_EVENT_MESSAGE, LogLine(5, "maintenance at noon")));
    pending.push_back(Event(WEB_EVENT_MESSAGE, LogLine(77, "past the table")));
    pending.push_back(Event(WEB_EVENT_MESSAGE, std::string{6, 5, 1, 'x'}));
    pending.push_back(Event(WEB_EVENT_MESSAGE, LogLine(3, "two\nlines\x1b[0m")));
    pending.push_back(Event(WEB_EVENT_MESSAGE, std::string{5, 3, 9, 'x'}));
    // Drops the connect lines, so only what this step logs is compared.
    m_Log.m_Lines.clear();
    m_Announcer.Step(0.05);
    using tLine = std::pair<eLogType, std::string>;
    const std::vector<tLine> expected = {{LOGTYPE_ERROR, "maintenance at noon"},
                                         {LOGTYPE_CRITICAL, "past the table"},
                                         {LOGTYPE_INFO, "two?lines?[0m"},
                                         {LOGTYPE_WARN, "Server listing: dropped a malformed message of 4 bytes"}};
    EXPECT_EQ(m_Log.m_Lines, expected);

    m_Log.m_Lines.clear();
    // Twenty 600-byte lines in one poll, more than the remaining budget allows.
    for (int i = 0; i < 20; ++i)
        pending.push_back(Event(WEB_EVENT_MESSAGE, LogLine(3, std::string(600, 'a'))));
    m_Announcer.Step(0.05);
    ASSERT_EQ(m_Log.m_Lines.size(), 7u) << "six more lines of the budget of ten, then one notice";
    // A 600-byte text is cut to LISTING_LOG_TEXT_MAX characters.
    EXPECT_EQ(m_Log.m_Lines[0].second, std::string(LISTING_LOG_TEXT_MAX, 'a'));
    EXPECT_EQ(m_Log.Count("held back for a while"), 1u);
    EXPECT_EQ(m_Announcer.GetState(), LISTING_CONNECTED) << "the listing's messages never end the connection";
}

TEST_F(MasterlistAnnouncerTest, AStopAskedForDuringAPollWaitsForItsEnd) {
    class CStoppingAnnouncer : public CTestAnnouncer {
    public:
        using CTestAnnouncer::CTestAnnouncer;
        int m_Opens = 0;

    protected:
        // Runs for the first open event. It asks for a stop in the middle of the poll's event
        // handling.
        void OnPlayerConnect(uint32_t connection) override {
            ++m_Opens;
            StopServer();
            EXPECT_TRUE(IsRunning()) << "the endpoint stays while its events are handled";
        }
    } announcer(m_Server);
    announcer.Step(0.05);
    // Two open events in one poll. The second must be skipped once the stop has been asked for.
    announcer.m_pWire->m_Pending = {Event(WEB_EVENT_OPEN), Event(WEB_EVENT_OPEN)};
    announcer.Step(0.05);
    EXPECT_EQ(announcer.m_Opens, 1) << "nothing is handled after the stop";
    EXPECT_FALSE(announcer.IsRunning());
    // The endpoint is destroyed after the poll ends, and the shared wire still shows it.
    EXPECT_FALSE(announcer.m_pWire->m_bAlive);
}
