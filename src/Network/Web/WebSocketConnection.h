// One WebSocket connection on the web thread: reads whole messages, queues writes, reports events.
#pragma once
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include "Network/Web/WebEvents.h"

struct tWebSocketLimits {
    size_t m_MaxMessage;      // a larger incoming message closes the connection
    size_t m_MaxQueuedBytes;  // unsent outgoing bytes; more closes the connection
    std::chrono::milliseconds m_HandshakeTimeout;
    std::chrono::milliseconds m_IdleTimeout;  // pings are sent at half of it
};

class CWebSocketConnection;

// What the web thread shares with the main thread for one endpoint (server or client).
struct tWebSocketHub {
    CWebEventQueue m_Events;
    // Web thread only: open connections by id.
    std::unordered_map<uint32_t, std::weak_ptr<CWebSocketConnection>> m_Open;
    uint32_t m_NextId = 1;
    size_t m_Count = 0;  // connections alive (handshake or open), web thread only
};

class CWebSocketConnection : public std::enable_shared_from_this<CWebSocketConnection> {
public:
    using Stream = boost::beast::websocket::stream<boost::beast::tcp_stream>;

    CWebSocketConnection(boost::asio::ip::tcp::socket socket, std::shared_ptr<tWebSocketHub> pHub,
                         const tWebSocketLimits& limits);
    ~CWebSocketConnection();

    Stream& GetStream() { return m_Stream; }
    uint32_t GetId() const { return m_Id; }
    // The handshake completed: registers, reports the open and starts reading.
    void Opened(tWebEvent open);
    // Sends after what is queued; past the byte bound the connection is aborted (a peer that
    // does not read cannot make the server hold unbounded data).
    void Queue(std::string data, bool binary);
    // A clean close after what is queued has left.
    void Close();
    // Ends at once (errors, limits).
    void Abort(const std::string& reason);
    // After the TCP connect (client) or on the upgraded socket (server): WebSocket time limits
    // replace the stream's own.
    void ApplyTimeouts();

private:
    void Read();
    void WriteNext();
    void Finish(const std::string& reason);

    struct tOutgoing {
        std::string m_Data;
        bool m_bBinary;
    };

    Stream m_Stream;
    std::shared_ptr<tWebSocketHub> m_pHub;
    tWebSocketLimits m_Limits;
    uint32_t m_Id;
    boost::beast::flat_buffer m_ReadBuffer;
    std::deque<tOutgoing> m_Outgoing;
    size_t m_QueuedBytes = 0;
    bool m_bOpen = false;      // the open event went out
    bool m_bWriting = false;
    bool m_bClosing = false;   // Close asked for
    bool m_bFinished = false;  // the close event went out (or never will)
};
