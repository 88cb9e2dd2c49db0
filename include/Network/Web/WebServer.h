// A TCP listener on the web thread that answers HTTP requests and, when enabled, WebSocket upgrades.
#pragma once
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Engine/Limits.h"
#include "Network/Web/HttpTypes.h"
#include "Network/Web/WebEvents.h"

struct tWebServerSettings {
    size_t m_MaxConnections = Ferrox3D::HTTP_MAX_CONNECTIONS;  // plain HTTP connections at once
    size_t m_MaxHeaderBytes = Ferrox3D::HTTP_MAX_HEADER_BYTES;
    std::chrono::milliseconds m_RequestTimeout{Ferrox3D::HTTP_REQUEST_TIMEOUT_MS};
    std::chrono::milliseconds m_IdleTimeout{Ferrox3D::HTTP_IDLE_TIMEOUT_MS};
    std::chrono::milliseconds m_WriteStall{Ferrox3D::HTTP_WRITE_STALL_MS};
    size_t m_MaxRequestsPerConnection = Ferrox3D::HTTP_MAX_REQUESTS_PER_CONNECTION;

    bool m_bWebSocket = false;   // accept upgrades; otherwise they are plain requests
    std::string m_Subprotocol;   // echoed when a client offers it
    size_t m_MaxWebSockets = Ferrox3D::WEBSOCKET_MAX_CONNECTIONS;
    size_t m_MaxMessage = Ferrox3D::WEBSOCKET_MAX_MESSAGE;
    size_t m_MaxQueuedBytes = Ferrox3D::WEBSOCKET_MAX_QUEUED_BYTES;
    std::chrono::milliseconds m_HandshakeTimeout{Ferrox3D::WEBSOCKET_HANDSHAKE_TIMEOUT_MS};
    std::chrono::milliseconds m_WebSocketIdleTimeout{Ferrox3D::WEBSOCKET_IDLE_TIMEOUT_MS};
};

// Made and used on the main thread; its work runs on the web thread of the io_context.
class CWebServer {
public:
    CWebServer(boost::asio::io_context& context, const tWebServerSettings& settings, HttpHandler handler);
    ~CWebServer();
    CWebServer(const CWebServer&) = delete;
    CWebServer& operator=(const CWebServer&) = delete;

    // Binds and listens on the IPv4 address (network byte order, 0: all) and port (0: any free);
    // before the web thread runs. On failure error says why.
    bool Listen(uint32_t address, uint16_t port, std::string& error);
    uint16_t GetPort() const;

    // WebSocket connections, from the main thread.
    std::vector<tWebEvent> TakeEvents();
    void Send(uint32_t connection, std::string data, bool binary);
    void Close(uint32_t connection);

    struct tShared;

private:
    std::shared_ptr<tShared> m_pShared;
};
