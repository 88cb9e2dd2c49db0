// A WebSocket endpoint driven by the main loop: the web thread moves bytes, Poll runs the handlers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Network/Web/WebEvents.h"
#include "Network/Web/WebSocketClient.h"

class CBaseServer;
namespace Ferrox3D {
class Stream;
}

// What a connection polls: one endpoint of the web layer with its connections.
class IWebEndpoint {
public:
    virtual ~IWebEndpoint() = default;
    virtual std::vector<tWebEvent> TakeEvents() = 0;
    virtual void Send(uint32_t connection, std::string data, bool binary) = 0;
};

// One outgoing connection; it has the id 1.
class CWebClientEndpoint : public IWebEndpoint {
public:
    CWebClientEndpoint(boost::asio::io_context& context, const tWebSocketClientSettings& settings)
        : m_Client(context, settings) {}
    void Connect(const tWebSocketTarget& target) { m_Client.Connect(target); }
    std::vector<tWebEvent> TakeEvents() override { return m_Client.TakeEvents(); }
    void Send(uint32_t, std::string data, bool binary) override { m_Client.Send(std::move(data), binary); }

private:
    CWebSocketClient m_Client;
};

// The base frame: one byte 0x86, uint32 PACKET_MAGIC, uint32 message id, then the body. The 0x86
// is the frame's first payload byte, not a WebSocket opcode. False when the frame does not match.
constexpr uint8_t WEB_FRAME_LEAD = 0x86;
constexpr size_t WEB_FRAME_HEADER_SIZE = 9;
bool ReadWebFrameHeader(const uint8_t* pData, size_t length, uint32_t& id);

class WebConnection {
public:
    explicit WebConnection(CBaseServer& server) : m_Server(server) {}
    virtual ~WebConnection() = default;
    WebConnection(const WebConnection&) = delete;
    WebConnection& operator=(const WebConnection&) = delete;

    // During a poll this only marks the stop, carried out when the poll ends; otherwise the
    // endpoint goes now, closing its connections. Nothing of it reaches the handlers afterwards.
    void StopServer();
    // Hands every event that arrived since the last poll to the handlers, in order; never waits.
    void Poll();
    // The endpoint exists: from a successful start until the next stop.
    bool IsRunning() const { return m_pEndpoint != nullptr; }

protected:
    void SetEndpoint(std::unique_ptr<IWebEndpoint> pEndpoint) { m_pEndpoint = std::move(pEndpoint); }
    IWebEndpoint* GetEndpoint() const { return m_pEndpoint.get(); }

    // An open calls OnPlayerConnect, a close (or a failed connect) OnPlayerDisconnect, and a
    // message in the base frame format ProcessPacket; other messages are dropped.
    virtual void EventHandler(const tWebEvent& event);
    virtual void ProcessPacket(uint32_t connection, uint32_t id, Ferrox3D::Stream& body) {}
    virtual void OnPlayerConnect(uint32_t connection) {}
    virtual void OnPlayerDisconnect(uint32_t connection) {}

    CBaseServer& m_Server;

private:
    std::unique_ptr<IWebEndpoint> m_pEndpoint;
    bool m_bPolling = false;
    bool m_bStopRequested = false;
};
