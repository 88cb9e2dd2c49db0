// WebSocket connection: the read loop, the write queue with its byte bound, close and abort.
#include "WebSocketConnection.h"

namespace websocket = boost::beast::websocket;

// m_Id reads m_pHub in the initializer list. That only works because m_pHub is declared before
// m_Id in the class, so reordering those fields would read an empty pointer.
CWebSocketConnection::CWebSocketConnection(boost::asio::ip::tcp::socket socket, std::shared_ptr<tWebSocketHub> pHub,
                                           const tWebSocketLimits& limits)
    : m_Stream(std::move(socket)), m_pHub(std::move(pHub)), m_Limits(limits), m_Id(m_pHub->m_NextId++) {
    // When the counter wraps past its largest value it lands on 0, so it is moved to 1 and id 0 is
    // never handed out.
    if (m_pHub->m_NextId == 0)
        m_pHub->m_NextId = 1;
    ++m_pHub->m_Count;
    // Beast fails the read of any incoming message larger than this, and that failure ends the
    // connection through Finish.
    m_Stream.read_message_max(m_Limits.m_MaxMessage);
}

CWebSocketConnection::~CWebSocketConnection() {
    --m_pHub->m_Count;
    // Finish returns at once when it already ran. So only a connection that is open but not yet
    // finished reports a "closed" event here.
    Finish("closed");
}

void CWebSocketConnection::ApplyTimeouts() {
    // The tcp_stream's own expiry is switched off so that only the WebSocket time limits set below
    // can end the connection.
    boost::beast::get_lowest_layer(m_Stream).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = m_Limits.m_HandshakeTimeout;
    timeout.idle_timeout = m_Limits.m_IdleTimeout;
    timeout.keep_alive_pings = true;
    m_Stream.set_option(timeout);
}

void CWebSocketConnection::Opened(tWebEvent open) {
    m_bOpen = true;
    // Registering before the first read means the hub can find this connection by id as soon as
    // its open event is queued.
    m_pHub->m_Open[m_Id] = weak_from_this();
    open.m_Kind = WEB_EVENT_OPEN;
    open.m_Connection = m_Id;
    m_pHub->m_Events.Push(std::move(open));
    Read();
}

void CWebSocketConnection::Read() {
    // The handler holds a shared pointer, and the chain of reads keeps the connection alive
    // between messages; exactly one read is pending at a time.
    m_Stream.async_read(m_ReadBuffer, [self = shared_from_this()](boost::beast::error_code ec, size_t) {
        if (ec) {
            // websocket::error::closed means the peer sent a close frame; any other error passes
            // its own message as the reason.
            self->Finish(ec == websocket::error::closed ? "closed by peer" : ec.message());
            return;
        }
        tWebEvent message;
        message.m_Kind = WEB_EVENT_MESSAGE;
        message.m_Connection = self->m_Id;
        message.m_bBinary = self->m_Stream.got_binary();
        message.m_Data = boost::beast::buffers_to_string(self->m_ReadBuffer.data());
        // The buffer is emptied after copying, otherwise the next message would be appended to
        // this one.
        self->m_ReadBuffer.consume(self->m_ReadBuffer.size());
        self->m_pHub->m_Events.Push(std::move(message));
        self->Read();
    });
}

void CWebSocketConnection::Queue(std::string data, bool binary) {
    // Data queued after Close or after the end is dropped without an event.
    if (m_bFinished || m_bClosing)
        return;
    // Written as a subtraction so the sum cannot overflow; m_QueuedBytes never exceeds the bound,
    // so the right side cannot wrap. Example: bound 1000, 900 queued, 200 new bytes: 200 > 100, so
    // the connection is aborted.
    if (data.size() > m_Limits.m_MaxQueuedBytes - m_QueuedBytes)
        return Abort("too much unsent data");
    m_QueuedBytes += data.size();
    m_Outgoing.push_back({std::move(data), binary});
    // Only one write is in flight; a running write's completion starts the next one.
    if (!m_bWriting)
        WriteNext();
}

void CWebSocketConnection::WriteNext() {
    if (m_bFinished)
        return;
    if (m_Outgoing.empty()) {
        if (m_bClosing) {
            m_bWriting = true;  // a close is a write: nothing else may start
            // The close frame goes out only once the queue is empty, so every queued message
            // leaves first.
            m_Stream.async_close(websocket::close_code::normal,
                                 [self = shared_from_this()](boost::beast::error_code) { self->m_bWriting = false; });
        }
        return;
    }
    m_bWriting = true;
    m_Stream.binary(m_Outgoing.front().m_bBinary);
    m_Stream.async_write(boost::asio::buffer(m_Outgoing.front().m_Data),
                         [self = shared_from_this()](boost::beast::error_code ec, size_t) {
                             self->m_bWriting = false;
                             // front() is still the message just written: only one write runs at a
                             // time and Queue appends at the back.
                             self->m_QueuedBytes -= self->m_Outgoing.front().m_Data.size();
                             self->m_Outgoing.pop_front();
                             if (ec)
                                 return self->Abort(ec.message());
                             self->WriteNext();
                         });
}

void CWebSocketConnection::Close() {
    if (m_bFinished || m_bClosing)
        return;
    m_bClosing = true;
    // If a write is running, its completion calls WriteNext, which sends the close once the queue
    // drains.
    if (!m_bWriting)
        WriteNext();
}

void CWebSocketConnection::Abort(const std::string& reason) {
    boost::beast::error_code ignored;
    // Errors are ignored because the socket may already be shut down or closed.
    boost::beast::get_lowest_layer(m_Stream).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    boost::beast::get_lowest_layer(m_Stream).socket().close(ignored);
    Finish(reason);
}

void CWebSocketConnection::Finish(const std::string& reason) {
    if (m_bFinished)
        return;
    m_bFinished = true;
    m_pHub->m_Open.erase(m_Id);
    // A connection whose handshake never completed reported no open event, so it reports no close
    // either.
    if (!m_bOpen)
        return;
    tWebEvent closed;
    closed.m_Kind = WEB_EVENT_CLOSE;
    closed.m_Connection = m_Id;
    closed.m_Data = reason;
    m_pHub->m_Events.Push(std::move(closed));
}
