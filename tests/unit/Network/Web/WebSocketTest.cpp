// The WebSocket server and client of the web layer against each other on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <boost/beast/http.hpp>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "Network/Web/WebServer.h"
#include "Network/Web/WebSocketClient.h"
#include "Network/Web/WebThread.h"

namespace {

using namespace std::chrono_literals;
namespace http = boost::beast::http;

const uint32_t LOOPBACK = htonl(INADDR_LOOPBACK);

// Collects events from one endpoint; each wait looks only at events after the last one it matched.
class CEventLog {
public:
    explicit CEventLog(std::function<std::vector<tWebEvent>()> take) : m_Take(std::move(take)) {}
    // Polls every 2 ms. Each round first drains new events into m_Events and then scans from
    // m_Next. Events that do not match are passed over for good, and a match is kept in m_Last.
    // For example, with OPEN, MESSAGE, CLOSE taken, WaitKind(MESSAGE) stops at index 1 and leaves
    // m_Next at 2, so a later WaitKind(OPEN) fails.
    bool WaitFor(const std::function<bool(const tWebEvent&)>& match, std::chrono::milliseconds timeout = 5s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            for (tWebEvent& event : m_Take())
                m_Events.push_back(std::move(event));
            for (; m_Next < m_Events.size(); ++m_Next)
                if (match(m_Events[m_Next])) {
                    // The post-increment moves m_Next past the match, so a second wait for the
                    // same kind needs a newer event.
                    m_Last = m_Events[m_Next++];
                    return true;
                }
            // The deadline is checked only after a full drain and scan, so events that arrive just
            // before it are still seen.
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(2ms);
        }
    }
    bool WaitKind(eWebEventKind kind) {
        return WaitFor([kind](const tWebEvent& event) { return event.m_Kind == kind; });
    }
    // Counts over every event taken so far, including those behind m_Next, and leaves m_Next
    // alone. That is why it can show that an event never came at all.
    size_t Count(eWebEventKind kind) {
        for (tWebEvent& event : m_Take())
            m_Events.push_back(std::move(event));
        size_t count = 0;
        for (const tWebEvent& event : m_Events)
            count += event.m_Kind == kind;
        return count;
    }
    // A default tWebEvent until a wait first succeeds.
    const tWebEvent& Last() const { return m_Last; }

private:
    std::function<std::vector<tWebEvent>()> m_Take;
    std::vector<tWebEvent> m_Events;
    size_t m_Next = 0;  // events before this were looked at by an earlier wait
    tWebEvent m_Last;
};

class WebSocketTest : public ::testing::Test {
protected:
    // Every test gets a WebSocket server offering "ws_test", so callers only set limits. Plain
    // HTTP requests get 200 with body "plain" in the request's HTTP version. Port 0 lets the
    // system pick the port, which GetPort reports. The thread starts only after Listen has
    // succeeded.
    void StartServer(tWebServerSettings settings) {
        settings.m_bWebSocket = true;
        settings.m_Subprotocol = "ws_test";
        m_pServer = std::make_unique<CWebServer>(m_Thread.GetContext(), settings, [](const HttpRequest& request) {
            http::response<http::string_body> response{http::status::ok, request.version()};
            response.body() = "plain";
            response.prepare_payload();
            return HttpResponse(std::move(response));
        });
        std::string error;
        // On failure this returns from StartServer only, leaving m_pServerLog null.
        ASSERT_TRUE(m_pServer->Listen(LOOPBACK, 0, error)) << error;
        ASSERT_TRUE(m_Thread.Start());
        m_pServerLog = std::make_unique<CEventLog>([this] { return m_pServer->TakeEvents(); });
    }

    // Only starts the handshake. Success or failure comes later as an OPEN or CLOSE event from
    // TakeEvents. The User-Agent header set here is what the server's open event reports.
    std::unique_ptr<CWebSocketClient> Connect(const std::string& protocol = "ws_test",
                                              tWebSocketClientSettings settings = {}) {
        auto pClient = std::make_unique<CWebSocketClient>(m_Thread.GetContext(), settings);
        tWebSocketTarget target;
        target.m_Host = "127.0.0.1";
        target.m_Port = m_pServer->GetPort();
        target.m_Subprotocol = protocol;
        target.m_Headers = {{"User-Agent", "kestro-test/1.0"}};
        pClient->Connect(target);
        return pClient;
    }

    void TearDown() override {
        m_Thread.Stop();  // first: nothing runs on the endpoints while they go
    }

    // Declared first so it is destroyed last, after the server that was built on its context.
    CWebThread m_Thread{"WebTest"};
    std::unique_ptr<CWebServer> m_pServer;
    std::unique_ptr<CEventLog> m_pServerLog;
};

// Each message makes a full round trip before the next is sent, so every wait matches the message
// just sent. The server echoes each message with an "echo:" prefix and the same binary flag.
TEST_F(WebSocketTest, HandshakeCarriesSubprotocolAndHeadersAndMessagesFlowBothWays) {
    StartServer({});
    auto pClient = Connect();
    CEventLog clientLog([&] { return pClient->TakeEvents(); });
    ASSERT_TRUE(clientLog.WaitKind(WEB_EVENT_OPEN));
    EXPECT_EQ(clientLog.Last().m_Protocol, "ws_test");
    ASSERT_TRUE(m_pServerLog->WaitKind(WEB_EVENT_OPEN));
    tWebEvent open = m_pServerLog->Last();
    EXPECT_EQ(open.m_Protocol, "ws_test");
    EXPECT_EQ(open.m_UserAgent, "kestro-test/1.0");
    EXPECT_EQ(open.m_Address, "127.0.0.1");

    struct tMessage {
        std::string m_Data;
        bool m_bBinary;
    };
    const tMessage messages[] = {
        {"hello", false}, {"", false}, {std::string("\x86\0\xff", 3), true}, {std::string(200000, 'x'), true}};
    for (const tMessage& message : messages) {
        pClient->Send(message.m_Data, message.m_bBinary);
        ASSERT_TRUE(m_pServerLog->WaitKind(WEB_EVENT_MESSAGE));
        // This compares with == inside EXPECT_TRUE so a failure prints the size rather than up to
        // 200000 characters.
        EXPECT_TRUE(m_pServerLog->Last().m_Data == message.m_Data) << message.m_Data.size();
        EXPECT_EQ(m_pServerLog->Last().m_bBinary, message.m_bBinary);
        // Every message arrives on the connection named by the server's open event.
        EXPECT_EQ(m_pServerLog->Last().m_Connection, open.m_Connection);
        m_pServer->Send(open.m_Connection, "echo:" + message.m_Data, message.m_bBinary);
        ASSERT_TRUE(clientLog.WaitKind(WEB_EVENT_MESSAGE));
        EXPECT_TRUE(clientLog.Last().m_Data == "echo:" + message.m_Data) << message.m_Data.size();
        EXPECT_EQ(clientLog.Last().m_bBinary, message.m_bBinary);
    }

    // A close started by the server must be reported on both ends, and on the server with the same
    // connection.
    m_pServer->Close(open.m_Connection);
    EXPECT_TRUE(clientLog.WaitKind(WEB_EVENT_CLOSE));
    EXPECT_TRUE(m_pServerLog->WaitKind(WEB_EVENT_CLOSE));
    EXPECT_EQ(m_pServerLog->Last().m_Connection, open.m_Connection);
}

TEST_F(WebSocketTest, UnofferedSubprotocolIsNotChosen) {
    StartServer({});
    auto pClient = Connect("");
    CEventLog clientLog([&] { return pClient->TakeEvents(); });
    ASSERT_TRUE(clientLog.WaitKind(WEB_EVENT_OPEN));
    EXPECT_EQ(clientLog.Last().m_Protocol, "");
}

// The limit is inclusive: 1024 bytes are delivered, while 1025 bytes close the connection without
// a message event.
TEST_F(WebSocketTest, OversizedMessageClosesTheConnection) {
    tWebServerSettings settings;
    settings.m_MaxMessage = 1024;
    StartServer(settings);
    auto pClient = Connect();
    CEventLog clientLog([&] { return pClient->TakeEvents(); });
    ASSERT_TRUE(clientLog.WaitKind(WEB_EVENT_OPEN));
    pClient->Send(std::string(1024, 'a'), true);
    ASSERT_TRUE(m_pServerLog->WaitKind(WEB_EVENT_MESSAGE));
    pClient->Send(std::string(1025, 'b'), true);
    EXPECT_TRUE(m_pServerLog->WaitKind(WEB_EVENT_CLOSE));
    EXPECT_TRUE(clientLog.WaitKind(WEB_EVENT_CLOSE));
    // Count also sees events already passed by the waits, so this shows that the 1025-byte message
    // never arrived.
    EXPECT_EQ(m_pServerLog->Count(WEB_EVENT_MESSAGE), 1u);
}

// With room for one WebSocket, the second client gets CLOSE and never OPEN, and the server reports
// a single open.
TEST_F(WebSocketTest, ConnectionsBeyondTheLimitAreRefused) {
    tWebServerSettings settings;
    settings.m_MaxWebSockets = 1;
    StartServer(settings);
    auto pFirst = Connect();
    CEventLog firstLog([&] { return pFirst->TakeEvents(); });
    ASSERT_TRUE(firstLog.WaitKind(WEB_EVENT_OPEN));
    auto pSecond = Connect();
    CEventLog secondLog([&] { return pSecond->TakeEvents(); });
    EXPECT_TRUE(secondLog.WaitKind(WEB_EVENT_CLOSE));
    EXPECT_EQ(secondLog.Count(WEB_EVENT_OPEN), 0u);
    EXPECT_EQ(m_pServerLog->Count(WEB_EVENT_OPEN), 1u);
}

TEST_F(WebSocketTest, ConnectToAClosedPortReportsOnlyAClose) {
    StartServer({});
    uint16_t port = m_pServer->GetPort();
    // The thread is stopped before the server is destroyed so nothing runs on it meanwhile. It is
    // then restarted for the client.
    m_Thread.Stop();
    m_pServer.reset();  // the port is free again
    ASSERT_TRUE(m_Thread.Start());
    auto pClient = std::make_unique<CWebSocketClient>(m_Thread.GetContext(), tWebSocketClientSettings{});
    tWebSocketTarget target;
    target.m_Host = "127.0.0.1";
    target.m_Port = port;
    // No subprotocol is set. With no listener on the port, the failure must come as a CLOSE event
    // alone.
    pClient->Connect(target);
    CEventLog clientLog([&] { return pClient->TakeEvents(); });
    EXPECT_TRUE(clientLog.WaitKind(WEB_EVENT_CLOSE));
    EXPECT_EQ(clientLog.Count(WEB_EVENT_OPEN), 0u);
}

// A raw TCP peer: what it reads until the server closes, or until the time-out.
std::string ReadUntilClosed(int fd, std::chrono::milliseconds timeout) {
    // SO_RCVTIMEO limits each recv separately, not the whole read. For example, 300 ms gives
    // tv_sec 0 and tv_usec 300000, and 5 s gives 5 and 0.
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    std::string received;
    char buffer[4096];
    while (true) {
        ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        // A return of 0 is an orderly close. A negative return (time-out or error) appends
        // "<timeout>" so tests can tell silence from a close.
        if (got <= 0)
            return got == 0 ? received : received + "<timeout>";
        received.append(buffer, static_cast<size_t>(got));
    }
}

// EXPECT rather than ASSERT because the function returns a value. A failed connect is recorded and
// the descriptor is still returned.
int ConnectRaw(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = LOOPBACK;
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    return fd;
}

// Both time limits are 300 ms and headers are capped at 512 bytes, so each case below ends well
// inside ReadUntilClosed's 5 s.
TEST_F(WebSocketTest, PlainRequestsReachTheHandlerAndSilentPeersAreTimedOut) {
    tWebServerSettings settings;
    settings.m_RequestTimeout = 300ms;
    settings.m_IdleTimeout = 300ms;
    settings.m_MaxHeaderBytes = 512;
    StartServer(settings);

    int plain = ConnectRaw(m_pServer->GetPort());
    // Connection: close makes the server close after answering, so the read ends without hitting
    // the time-out.
    std::string request = "GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(send(plain, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    std::string answer = ReadUntilClosed(plain, 5s);
    close(plain);
    // rfind with position 0 is a prefix test.
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\n\r\nplain"), std::string::npos) << answer;

    // Half a request line, then nothing: closed by the request time limit, not held open.
    int slow = ConnectRaw(m_pServer->GetPort());
    ASSERT_EQ(send(slow, "GET /", 5, 0), 5);
    // An empty result, not "<timeout>", shows the server closed the connection itself within 5 s.
    EXPECT_EQ(ReadUntilClosed(slow, 5s), "");
    close(slow);

    int huge = ConnectRaw(m_pServer->GetPort());
    // One header line of over 2000 bytes, far past the 512-byte limit.
    std::string big = "GET / HTTP/1.1\r\nX-Pad: " + std::string(2000, 'p') + "\r\n\r\n";
    // MSG_NOSIGNAL makes a send to a peer that has already closed fail with an error instead of
    // raising SIGPIPE. The result is not checked because the server may close partway through.
    send(huge, big.data(), big.size(), MSG_NOSIGNAL);
    // The server answers with status 431 before closing.
    EXPECT_EQ(ReadUntilClosed(huge, 5s).rfind("HTTP/1.1 431", 0), 0u);
    close(huge);
}

}  // namespace
