// One outgoing WebSocket connection on the web thread, with a subprotocol and extra header lines.
#pragma once
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Engine/Limits.h"
#include "Network/Web/WebEvents.h"

struct tWebSocketClientSettings {
    size_t m_MaxMessage = Ferrox3D::WEBSOCKET_MAX_MESSAGE;
    size_t m_MaxQueuedBytes = Ferrox3D::WEBSOCKET_MAX_QUEUED_BYTES;
    std::chrono::milliseconds m_ConnectTimeout{Ferrox3D::WEBSOCKET_HANDSHAKE_TIMEOUT_MS};  // resolve, connect, handshake
    std::chrono::milliseconds m_IdleTimeout{Ferrox3D::WEBSOCKET_IDLE_TIMEOUT_MS};
};

struct tWebSocketTarget {
    std::string m_Host;
    uint16_t m_Port = 80;
    std::string m_Path = "/";
    std::string m_Subprotocol;  // empty: none offered
    std::vector<std::pair<std::string, std::string>> m_Headers;  // added to the handshake request
};

// Made and used on the main thread; its work runs on the web thread of the io_context. The
// connection's events carry id 1; a connect that fails reports only a close event.
class CWebSocketClient {
public:
    CWebSocketClient(boost::asio::io_context& context, const tWebSocketClientSettings& settings);
    ~CWebSocketClient();
    CWebSocketClient(const CWebSocketClient&) = delete;
    CWebSocketClient& operator=(const CWebSocketClient&) = delete;

    // Starts connecting; the outcome arrives as an open or a close event. Drops an earlier connection.
    void Connect(const tWebSocketTarget& target);
    std::vector<tWebEvent> TakeEvents();
    void Send(std::string data, bool binary);
    void Close();

    struct tShared;

private:
    std::shared_ptr<tShared> m_pShared;
};
