// The query responder: request check, rate limit, reply from the latest snapshot.
#include "Server/OmbraGameProtocolHandler.h"
#include "Engine/Limits.h"
#include "Network/NetEvents.h"
#include "Server/Query/QueryRequest.h"

using namespace Ferrox3D;

// Fails the build if the configured reply cap could not hold the header and every information
// field.
static_assert(QUERY_REPLY_LIMIT >= 1100, "the header and every information field must fit a reply");

COmbraGameProtocolHandler::COmbraGameProtocolHandler()
    : m_pSnapshot(std::make_shared<tQuerySnapshot>()),
      m_RateLimit(tQueryRateSettings{QUERY_ADDRESS_RATE, QUERY_ADDRESS_BURST, QUERY_TOTAL_RATE, QUERY_TOTAL_BURST,
                                     QUERY_TRACKED_ADDRESSES}) {}

bool COmbraGameProtocolHandler::ReceiveDatagram(CNetSocket* pSocket) {
    size_t length = 0;
    const uint8_t* pData = pSocket->GetData(length);
    // Only datagrams that do not start with FF FF return false and are left for other handling.
    // Every other datagram is consumed here, even when it is then dropped.
    if (!IsQueryDatagram(pData, length))
        return false;
    tQueryRequest request;
    // A malformed request, or any request while answering is off, is swallowed without a reply.
    if (!m_bAnswering || !ReadQueryRequest(pData, length, request))
        return true;
    {
        // The rate lock is held only around Allow and is released before the reply is built.
        std::lock_guard<std::mutex> lock(m_RateLock);
        if (!m_RateLimit.Allow(pSocket->GetSourceHost()))
            return true;
    }
    // GetSnapshot hands back its own shared_ptr. The snapshot therefore stays alive while the
    // reply is written, even if SetSnapshot replaces it in the meantime.
    std::vector<uint8_t> reply = WriteQueryReply(request, *GetSnapshot(), QUERY_REPLY_LIMIT);
    pSocket->SendBytes(reply.data(), reply.size());
    return true;
}

void COmbraGameProtocolHandler::SetSnapshot(std::shared_ptr<const tQuerySnapshot> pSnapshot) {
    std::lock_guard<std::mutex> lock(m_QueryLock);
    m_pSnapshot.swap(pSnapshot);
}  // the old snapshot goes outside the lock

std::shared_ptr<const tQuerySnapshot> COmbraGameProtocolHandler::GetSnapshot() {
    std::lock_guard<std::mutex> lock(m_QueryLock);
    return m_pSnapshot;
}
