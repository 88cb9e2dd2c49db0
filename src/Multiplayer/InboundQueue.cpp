// The per-pass inbound budget of one client and its waiting messages.
#include "Multiplayer/InboundQueue.h"
#include "Engine/Limits.h"

using namespace Ferrox3D;

// Only the per-pass counters reset; the backlog carries over into the new pass.
void CInboundQueue::NewPass() {
    m_PassMessages = 0;
    m_PassBytes = 0;
}

bool CInboundQueue::HasBudget() const {
    // The limits are checked before a message is counted. With 900 of 1000 bytes used, a 500-byte
    // message is still admitted and the pass total ends at 1400.
    return m_PassMessages < INBOUND_MESSAGES_PER_PASS && m_PassBytes < INBOUND_BYTES_PER_PASS;
}

bool CInboundQueue::Admit(size_t length) {
    // Anything already waiting blocks direct admission, so a new message cannot overtake deferred
    // ones.
    if (!m_Waiting.empty() || !HasBudget())
        return false;
    ++m_PassMessages;
    m_PassBytes += length;
    return true;
}

bool CInboundQueue::Defer(uint32_t id, const uint8_t* pBody, size_t length) {
    // Written as a subtraction so the byte check cannot overflow; this relies on m_WaitingBytes
    // never exceeding the backlog limit.
    if (m_Waiting.size() >= INBOUND_BACKLOG_MESSAGES || length > INBOUND_BACKLOG_BYTES - m_WaitingBytes)
        return false;
    tWaitingMessage& message = m_Waiting.emplace_back();
    message.m_Id = id;
    message.m_Body.assign(pBody, pBody + length);
    m_WaitingBytes += length;
    return true;
}

// Hands out the oldest waiting message first and charges it to this pass's budget, just as Admit
// does.
bool CInboundQueue::TakeWaiting(tWaitingMessage& message) {
    if (m_Waiting.empty() || !HasBudget())
        return false;
    message = std::move(m_Waiting.front());
    m_Waiting.pop_front();
    m_WaitingBytes -= message.m_Body.size();
    ++m_PassMessages;
    m_PassBytes += message.m_Body.size();
    return true;
}

// Drops the backlog only; this pass's message and byte counts stay as they are.
void CInboundQueue::Clear() {
    m_Waiting.clear();
    m_WaitingBytes = 0;
}
