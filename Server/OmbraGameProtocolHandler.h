// The query responder on the game port: answers FF FF datagrams from a snapshot, within rate limits.
#pragma once
#include <memory>
#include <mutex>
#include "Server/Query/QueryRateLimit.h"
#include "Server/Query/QueryReply.h"

class CNetSocket;

// ReceiveDatagram runs on whichever thread services the host (the network thread when there is
// one); it reads only the snapshot, which the main thread replaces whole under the query lock.
class COmbraGameProtocolHandler {
public:
    COmbraGameProtocolHandler();

    // False only when the datagram does not begin with FF FF; every other one is consumed, and
    // answered when it is a well-formed request, answering is on and its sender is within the limits.
    bool ReceiveDatagram(CNetSocket* pSocket);
    // Main thread, every pass.
    void SetSnapshot(std::shared_ptr<const tQuerySnapshot> pSnapshot);
    // Set before the host starts listening.
    void SetAnswering(bool bAnswering) { m_bAnswering = bAnswering; }

private:
    std::shared_ptr<const tQuerySnapshot> GetSnapshot();

    std::mutex m_QueryLock;  // guards m_pSnapshot only; taken inside the host lock, never around another lock
    std::shared_ptr<const tQuerySnapshot> m_pSnapshot;
    std::mutex m_RateLock;   // guards m_RateLimit: the servicing thread changes over the server's life
    CQueryRateLimit m_RateLimit;
    bool m_bAnswering = true;
};
