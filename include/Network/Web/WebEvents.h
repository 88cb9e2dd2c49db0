// What WebSocket endpoints hand to the main thread: opens, messages and closes, in a locked queue.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

enum eWebEventKind {
    WEB_EVENT_OPEN,     // the handshake completed
    WEB_EVENT_MESSAGE,  // one whole message
    WEB_EVENT_CLOSE,    // the connection ended (or a client's connect failed); nothing follows
};

struct tWebEvent {
    eWebEventKind m_Kind = WEB_EVENT_OPEN;
    uint32_t m_Connection = 0;  // the endpoint's id of the connection
    bool m_bBinary = false;
    std::string m_Data;        // MESSAGE: the bytes; CLOSE: why, for logs
    std::string m_Protocol;    // OPEN: the subprotocol offered (server side) or chosen (client side)
    std::string m_UserAgent;   // OPEN on a server: the client's User-Agent header
    std::string m_Address;     // OPEN on a server: the peer's address
};

// Filled by the web thread, emptied by the main thread.
class CWebEventQueue {
public:
    void Push(tWebEvent event) {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Events.push_back(std::move(event));
    }
    std::vector<tWebEvent> TakeAll() {
        std::lock_guard<std::mutex> lock(m_Lock);
        return std::exchange(m_Events, {});
    }

private:
    std::mutex m_Lock;
    std::vector<tWebEvent> m_Events;
};
