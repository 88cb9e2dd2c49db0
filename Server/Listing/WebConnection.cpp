// WebConnection: the poll, the deferred stop and the base event mapping.
#include "Server/Listing/WebConnection.h"
#include "Engine/Limits.h"
#include "Engine/Stream.h"

using namespace Ferrox3D;

// Both uint32 fields are little-endian: bytes 78 56 34 12 at offsets 1 to 4 read as 0x12345678,
// the loop shifting in the highest byte first.
bool ReadWebFrameHeader(const uint8_t* pData, size_t length, uint32_t& id) {
    // Under nine bytes or with another first byte, the frame is rejected before any field is read.
    if (length < WEB_FRAME_HEADER_SIZE || pData[0] != WEB_FRAME_LEAD)
        return false;
    uint32_t magic = 0;
    for (int i = 3; i >= 0; --i)
        magic = (magic << 8) | pData[1 + i];
    if (magic != PACKET_MAGIC)
        return false;
    id = 0;
    for (int i = 3; i >= 0; --i)
        id = (id << 8) | pData[5 + i];
    return true;
}

void WebConnection::StopServer() {
    // A handler may stop mid-poll; the flag defers the reset until the loop ends and makes Poll
    // hand out no further events.
    if (m_bPolling) {
        m_bStopRequested = true;
        return;
    }
    m_pEndpoint.reset();
    m_bStopRequested = false;
}

void WebConnection::Poll() {
    // m_bPolling also refuses a nested Poll started from inside a handler.
    if (!m_pEndpoint || m_bPolling)
        return;
    m_bPolling = true;
    for (const tWebEvent& event : m_pEndpoint->TakeEvents()) {
        EventHandler(event);
        if (m_bStopRequested)
            break;
    }
    m_bPolling = false;
    // m_bPolling is already false here, so this StopServer resets the endpoint.
    if (m_bStopRequested)
        StopServer();
}

void WebConnection::EventHandler(const tWebEvent& event) {
    switch (event.m_Kind) {
    case WEB_EVENT_OPEN:
        OnPlayerConnect(event.m_Connection);
        break;
    case WEB_EVENT_CLOSE:
        OnPlayerDisconnect(event.m_Connection);
        break;
    case WEB_EVENT_MESSAGE: {
        const auto* pData = reinterpret_cast<const uint8_t*>(event.m_Data.data());
        uint32_t id = 0;
        if (!ReadWebFrameHeader(pData, event.m_Data.size(), id))
            break;
        // The header check guarantees at least nine bytes, so the body length cannot underflow.
        CMemoryStream body(pData + WEB_FRAME_HEADER_SIZE, event.m_Data.size() - WEB_FRAME_HEADER_SIZE);
        ProcessPacket(event.m_Connection, id, body);
        break;
    }
    }
}
