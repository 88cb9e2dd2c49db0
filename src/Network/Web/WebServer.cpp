// The web listener: bounded HTTP sessions with time limits, and the hand-over to WebSocket.
#include "Network/Web/WebServer.h"
#include <arpa/inet.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <optional>
#include "WebSocketConnection.h"

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

// Accepts TCP connections, serves HTTP requests through a handler on per-connection sessions, and
// hands WebSocket upgrades to CWebSocketConnection. tShared is held through shared pointers by the
// listener loop, every session and the posted tasks, so it lives as long as any of them. Listen
// must succeed before anything is accepted. Send and Close post to the io_context and find
// connections by id in the hub's map, and events come back through TakeEvents.
struct CWebServer::tShared : std::enable_shared_from_this<CWebServer::tShared> {
    tShared(boost::asio::io_context& context, const tWebServerSettings& settings, HttpHandler handler)
        : m_Context(context), m_Settings(settings), m_Handler(std::move(handler)), m_Acceptor(context),
          m_pHub(std::make_shared<tWebSocketHub>()) {}

    void Accept();
    void Upgrade(beast::tcp_stream stream, HttpRequest request);
    // Accepted sockets take their handshake limit from the server's handshake time-out and their
    // idle limit from the WebSocket idle time-out.
    tWebSocketLimits Limits() const {
        return {m_Settings.m_MaxMessage, m_Settings.m_MaxQueuedBytes, m_Settings.m_HandshakeTimeout,
                m_Settings.m_WebSocketIdleTimeout};
    }

    boost::asio::io_context& m_Context;
    tWebServerSettings m_Settings;
    HttpHandler m_Handler;
    tcp::acceptor m_Acceptor;
    std::shared_ptr<tWebSocketHub> m_pHub;
    size_t m_HttpConnections = 0;  // web thread only
};

namespace {

class CHttpSession : public std::enable_shared_from_this<CHttpSession> {
public:
    CHttpSession(tcp::socket socket, std::shared_ptr<CWebServer::tShared> pShared)
        : m_Stream(std::move(socket)), m_pShared(std::move(pShared)) {
        // Counting in the constructor and destructor ties the count to session lifetime. A session
        // that upgrades to WebSocket stops counting once its last handler has finished.
        ++m_pShared->m_HttpConnections;
    }
    ~CHttpSession() { --m_pShared->m_HttpConnections; }

    void ReadRequest() {
        const tWebServerSettings& settings = m_pShared->m_Settings;
        // A parser serves one message, so each request gets a fresh one. body_limit(0) turns any
        // announced body into a parse error.
        m_Parser.emplace();
        m_Parser->header_limit(static_cast<uint32_t>(settings.m_MaxHeaderBytes));
        m_Parser->body_limit(0);
        // The first request gets the request time-out; later ones on a kept-alive connection wait
        // under the idle time-out.
        m_Stream.expires_after(m_Served == 0 ? settings.m_RequestTimeout : settings.m_IdleTimeout);
        http::async_read(m_Stream, m_Buffer, *m_Parser, [self = shared_from_this()](beast::error_code ec, size_t) {
            self->OnRequest(ec);
        });
    }

private:
    void OnRequest(beast::error_code ec) {
        // Time-outs, closes and resets end the session without a reply.
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == boost::asio::error::eof ||
            ec == boost::asio::error::operation_aborted || ec == boost::asio::error::connection_reset)
            return Shutdown();
        HttpRequest request = m_Parser->release();
        if (ec) {  // malformed, header too large, a body we do not take
            m_bKeepAlive = false;
            // A version of 0 is replaced by 11 so that the error reply carries a valid HTTP
            // version.
            if (request.version() == 0)
                request.version(11);
            return Write(MakeStatusResponse(request, ec == http::error::header_limit
                                                         ? http::status::request_header_fields_too_large
                                                         : http::status::bad_request,
                                            false));
        }
        if (m_pShared->m_Settings.m_bWebSocket && websocket::is_upgrade(request))
            return m_pShared->Upgrade(std::move(m_Stream), std::move(request));
        ++m_Served;
        // With a limit of 100, the 100th response is the last one and the connection then closes.
        bool last = m_Served >= m_pShared->m_Settings.m_MaxRequestsPerConnection;
        HttpResponse response = m_pShared->m_Handler(request);
        // Keep-alive needs both the handler's response and the request count to allow it.
        m_bKeepAlive = response.keep_alive() && !last;
        Write(std::move(response));
    }

    void Write(HttpResponse response) {
        m_Response.emplace(std::move(response));
        WriteSome();
    }

    // Piece by piece, each with its own stall limit: a slow reader may take long for a big file
    // but cannot hold the connection without making progress.
    void WriteSome() {
        beast::error_code ec;
        auto buffers = m_Response->prepare(ec);
        if (ec)
            return Shutdown();
        m_Stream.expires_after(m_pShared->m_Settings.m_WriteStall);
        boost::asio::async_write(m_Stream, buffers, [self = shared_from_this()](beast::error_code ec, size_t sent) {
            if (ec)
                return self->Shutdown();
            // consume advances by the bytes actually written, and the next prepare yields what
            // remains of the headers or the next body chunk.
            self->m_Response->consume(sent);
            if (!self->m_Response->is_done())
                return self->WriteSome();
            self->m_Response.reset();
            if (self->m_bKeepAlive)
                return self->ReadRequest();
            self->Shutdown();
        });
    }

    void Shutdown() {
        beast::error_code ignored;
        // Sending a FIN before closing lets the client read the final response. Errors from either
        // step are ignored.
        m_Stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        m_Stream.close();
    }

    beast::tcp_stream m_Stream;
    std::shared_ptr<CWebServer::tShared> m_pShared;
    beast::flat_buffer m_Buffer;
    std::optional<http::request_parser<http::empty_body>> m_Parser;
    std::optional<HttpResponse> m_Response;
    size_t m_Served = 0;
    bool m_bKeepAlive = false;
};

// Whether the comma-separated offer names the protocol.
bool Offers(beast::string_view offer, const std::string& protocol) {
    while (!offer.empty()) {
        size_t comma = offer.find(',');
        beast::string_view token = offer.substr(0, comma);
        // Spaces around each token are trimmed and the comparison is exact, so "chat, game" offers
        // "game" but not "Game".
        while (!token.empty() && token.front() == ' ')
            token.remove_prefix(1);
        while (!token.empty() && token.back() == ' ')
            token.remove_suffix(1);
        if (token == protocol)
            return true;
        if (comma == beast::string_view::npos)
            break;
        offer.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

void CWebServer::tShared::Accept() {
    m_Acceptor.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
        // An aborted accept or a closed acceptor ends the loop; any other error is skipped and
        // accepting continues.
        if (ec == boost::asio::error::operation_aborted || !self->m_Acceptor.is_open())
            return;
        if (!ec) {
            // Over the bound the newcomer is closed at once: the listener itself never waits.
            if (self->m_HttpConnections < self->m_Settings.m_MaxConnections)
                std::make_shared<CHttpSession>(std::move(socket), self)->ReadRequest();
        }
        self->Accept();
    });
}

void CWebServer::tShared::Upgrade(beast::tcp_stream stream, HttpRequest request) {
    // WebSockets are counted in the hub, apart from the HTTP session count.
    if (m_pHub->m_Count >= m_Settings.m_MaxWebSockets)
        return;  // the stream closes with this scope
    // The raw socket moves into the connection, and the tcp_stream left here no longer owns it.
    auto pConnection = std::make_shared<CWebSocketConnection>(stream.release_socket(), m_pHub, Limits());
    // Called before async_accept, so whatever ApplyTimeouts sets is in force during the handshake.
    pConnection->ApplyTimeouts();
    tWebEvent open;
    auto offered = request.find(http::field::sec_websocket_protocol);
    if (offered != request.end())
        open.m_Protocol = std::string(offered->value());
    auto agent = request.find(http::field::user_agent);
    if (agent != request.end())
        open.m_UserAgent = std::string(agent->value());
    beast::error_code ignored;
    auto remote = beast::get_lowest_layer(pConnection->GetStream()).socket().remote_endpoint(ignored);
    open.m_Address = remote.address().to_string();
    std::string chosen;
    // The configured subprotocol is echoed only if the client offered it; otherwise the reply
    // carries no Sec-WebSocket-Protocol header.
    if (!m_Settings.m_Subprotocol.empty() && offered != request.end() && Offers(offered->value(), m_Settings.m_Subprotocol))
        chosen = m_Settings.m_Subprotocol;
    pConnection->GetStream().set_option(websocket::stream_base::decorator([chosen](websocket::response_type& response) {
        if (!chosen.empty())
            response.set(http::field::sec_websocket_protocol, chosen);
    }));
    // The request is kept on the heap and captured by the handler so that it outlives the
    // asynchronous accept, which reads it.
    auto pRequest = std::make_shared<HttpRequest>(std::move(request));
    pConnection->GetStream().async_accept(
        *pRequest, [pConnection, pRequest, open = std::move(open)](beast::error_code ec) mutable {
            if (!ec)
                pConnection->Opened(std::move(open));
        });
}

CWebServer::CWebServer(boost::asio::io_context& context, const tWebServerSettings& settings, HttpHandler handler)
    : m_pShared(std::make_shared<tShared>(context, settings, std::move(handler))) {}

// The listener closes on the web thread when it runs, at once when it has stopped; connections
// still open end with the io_context.
CWebServer::~CWebServer() {
    auto close = [pShared = m_pShared] {
        beast::error_code ignored;
        pShared->m_Acceptor.close(ignored);
    };
    // A stopped io_context would not run a posted task, so the acceptor is closed here directly.
    if (m_pShared->m_Context.stopped())
        close();
    else
        boost::asio::post(m_pShared->m_Context, close);
}

bool CWebServer::Listen(uint32_t address, uint16_t port, std::string& error) {
    beast::error_code ec;
    // The address arrives in network byte order, and ntohl converts it for address_v4.
    tcp::endpoint endpoint(boost::asio::ip::address_v4(ntohl(address)), port);
    tcp::acceptor& acceptor = m_pShared->m_Acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor.set_option(boost::asio::socket_base::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
    // After any failed step the acceptor is closed again, so a later Listen starts from a closed
    // acceptor.
    if (ec) {
        error = ec.message();
        beast::error_code ignored;
        acceptor.close(ignored);
        return false;
    }
    m_pShared->Accept();
    return true;
}

uint16_t CWebServer::GetPort() const {
    beast::error_code ec;
    auto endpoint = m_pShared->m_Acceptor.local_endpoint(ec);
    // Returns 0 when the local endpoint cannot be read. After binding to port 0, this returns the
    // port the system chose.
    return ec ? 0 : endpoint.port();
}

std::vector<tWebEvent> CWebServer::TakeEvents() { return m_pShared->m_pHub->m_Events.TakeAll(); }

void CWebServer::Send(uint32_t connection, std::string data, bool binary) {
    // Posting moves the lookup onto the io_context, where the hub's map is read. An unknown or
    // expired id drops the data silently.
    boost::asio::post(m_pShared->m_Context, [pHub = m_pShared->m_pHub, connection, data = std::move(data), binary]() mutable {
        auto found = pHub->m_Open.find(connection);
        if (found != pHub->m_Open.end())
            if (auto pConnection = found->second.lock())
                pConnection->Queue(std::move(data), binary);
    });
}

void CWebServer::Close(uint32_t connection) {
    boost::asio::post(m_pShared->m_Context, [pHub = m_pShared->m_pHub, connection] {
        // As in Send, a missing or expired connection is ignored.
        auto found = pHub->m_Open.find(connection);
        if (found != pHub->m_Open.end())
            if (auto pConnection = found->second.lock())
                pConnection->Close();
    });
}
