// WebSocket client: resolve, connect and handshake under one time limit, then the shared connection.
#include "Network/Web/WebSocketClient.h"
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include "WebSocketConnection.h"

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

// Runs one client-side WebSocket connection at a time on the io_context. Connect posts a task that
// aborts any previous connection, creates a new one, and runs resolve, connect and handshake in a
// chain of handlers sharing a tHandshake. A failure at any step is reported as a close event.
// Send, Close and the destructor also post, so m_pConnection is used only from io_context
// handlers, and events are collected through TakeEvents.
struct CWebSocketClient::tShared {
    tShared(boost::asio::io_context& context, const tWebSocketClientSettings& settings)
        : m_Context(context), m_Settings(settings), m_pHub(std::make_shared<tWebSocketHub>()) {}

    boost::asio::io_context& m_Context;
    tWebSocketClientSettings m_Settings;
    std::shared_ptr<tWebSocketHub> m_pHub;
    std::shared_ptr<CWebSocketConnection> m_pConnection;  // web thread only
};

namespace {

// Fixed id for the single client connection; failure events carry it as well.
constexpr uint32_t CLIENT_CONNECTION_ID = 1;

// Reports a failed connection attempt as a close event whose data is the error message.
void Failed(const std::shared_ptr<tWebSocketHub>& pHub, const std::string& reason) {
    tWebEvent closed;
    closed.m_Kind = WEB_EVENT_CLOSE;
    closed.m_Connection = CLIENT_CONNECTION_ID;
    closed.m_Data = reason;
    pHub->m_Events.Push(std::move(closed));
}

// Keeps the connection, resolver, target and handshake response alive across the asynchronous
// steps, since every handler holds the same shared pointer.
struct tHandshake {
    std::shared_ptr<CWebSocketConnection> m_pConnection;
    tcp::resolver m_Resolver;
    tWebSocketTarget m_Target;
    websocket::response_type m_Response;
};

void Handshake(std::shared_ptr<tHandshake> pState, std::shared_ptr<tWebSocketHub> pHub) {
    auto& stream = pState->m_pConnection->GetStream();
    // The Host value includes the port, for example "game.local:9000".
    std::string host = pState->m_Target.m_Host + ":" + std::to_string(pState->m_Target.m_Port);
    stream.set_option(websocket::stream_base::decorator(
        [target = pState->m_Target](websocket::request_type& request) {
            if (!target.m_Subprotocol.empty())
                request.set(http::field::sec_websocket_protocol, target.m_Subprotocol);
            for (const auto& header : target.m_Headers)
                request.set(header.first, header.second);
        }));
    stream.async_handshake(pState->m_Response, host, pState->m_Target.m_Path,
                           [pState, pHub](beast::error_code ec) {
                               if (ec)
                                   return Failed(pHub, ec.message());
                               // ApplyTimeouts runs only after a successful handshake; until then
                               // the deadline set in Connect governs the stream.
                               pState->m_pConnection->ApplyTimeouts();
                               tWebEvent open;
                               // This is the protocol the server chose, which may be absent.
                               auto chosen = pState->m_Response.find(http::field::sec_websocket_protocol);
                               if (chosen != pState->m_Response.end())
                                   open.m_Protocol = std::string(chosen->value());
                               pState->m_pConnection->Opened(std::move(open));
                           });
}

}  // namespace

CWebSocketClient::CWebSocketClient(boost::asio::io_context& context, const tWebSocketClientSettings& settings)
    : m_pShared(std::make_shared<tShared>(context, settings)) {}

// The connection ends on the web thread, or with the io_context when that has stopped.
CWebSocketClient::~CWebSocketClient() {
    boost::asio::post(m_pShared->m_Context, [pShared = m_pShared] {
        if (pShared->m_pConnection)
            pShared->m_pConnection->Abort("client destroyed");
        pShared->m_pConnection.reset();
    });
}

void CWebSocketClient::Connect(const tWebSocketTarget& target) {
    boost::asio::post(m_pShared->m_Context, [pShared = m_pShared, target] {
        if (pShared->m_pConnection)
            pShared->m_pConnection->Abort("replaced");
        // m_NextId is reset to CLIENT_CONNECTION_ID, the same id that Failed puts on its close
        // events.
        pShared->m_pHub->m_NextId = CLIENT_CONNECTION_ID;
        const tWebSocketClientSettings& settings = pShared->m_Settings;
        tWebSocketLimits limits{settings.m_MaxMessage, settings.m_MaxQueuedBytes, settings.m_ConnectTimeout,
                                settings.m_IdleTimeout};
        auto pConnection = std::make_shared<CWebSocketConnection>(tcp::socket(pShared->m_Context), pShared->m_pHub, limits);
        pShared->m_pConnection = pConnection;
        auto pState = std::make_shared<tHandshake>(tHandshake{pConnection, tcp::resolver(pShared->m_Context), target, {}});
        auto pHub = pShared->m_pHub;
        // One deadline is set before resolving and is not renewed by the resolve or connect
        // handlers, so it bounds connect and handshake on this stream together.
        beast::get_lowest_layer(pConnection->GetStream()).expires_after(settings.m_ConnectTimeout);
        pState->m_Resolver.async_resolve(
            target.m_Host, std::to_string(target.m_Port),
            [pState, pHub](beast::error_code ec, tcp::resolver::results_type results) {
                if (ec)
                    return Failed(pHub, ec.message());
                beast::get_lowest_layer(pState->m_pConnection->GetStream())
                    .async_connect(results, [pState, pHub](beast::error_code ec, const tcp::endpoint&) {
                        if (ec)
                            return Failed(pHub, ec.message());
                        Handshake(pState, pHub);
                    });
            });
    });
}

std::vector<tWebEvent> CWebSocketClient::TakeEvents() { return m_pShared->m_pHub->m_Events.TakeAll(); }

void CWebSocketClient::Send(std::string data, bool binary) {
    boost::asio::post(m_pShared->m_Context, [pShared = m_pShared, data = std::move(data), binary]() mutable {
        // Data sent while there is no connection is dropped.
        if (pShared->m_pConnection)
            pShared->m_pConnection->Queue(std::move(data), binary);
    });
}

void CWebSocketClient::Close() {
    boost::asio::post(m_pShared->m_Context, [pShared = m_pShared] {
        if (pShared->m_pConnection)
            pShared->m_pConnection->Close();
    });
}
