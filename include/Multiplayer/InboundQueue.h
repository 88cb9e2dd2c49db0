// What one client's messages may cost a main-loop pass, and the messages that wait for the next.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct tWaitingMessage {
    uint32_t m_Id = 0;
    std::vector<uint8_t> m_Body;
};

// Messages keep their order: once one waits, every later one waits behind it. The budget of a
// pass is INBOUND_MESSAGES_PER_PASS messages and INBOUND_BYTES_PER_PASS bytes; a message larger
// than the byte budget is still handled when it is the first of its pass.
class CInboundQueue {
public:
    // A new pass: the budget is whole again.
    void NewPass();
    // Whether a message of that body length may be handled now; counts it against the pass when so.
    bool Admit(size_t length);
    // Keeps a copy of the body for a later pass; false (nothing kept) when the waiting messages would
    // exceed INBOUND_BACKLOG_MESSAGES or INBOUND_BACKLOG_BYTES.
    bool Defer(uint32_t id, const uint8_t* pBody, size_t length);
    // The oldest waiting message when this pass's budget still allows it (counted); false otherwise.
    bool TakeWaiting(tWaitingMessage& message);
    void Clear();

    size_t GetWaitingCount() const { return m_Waiting.size(); }
    size_t GetWaitingBytes() const { return m_WaitingBytes; }

private:
    bool HasBudget() const;

    size_t m_PassMessages = 0;
    size_t m_PassBytes = 0;
    std::deque<tWaitingMessage> m_Waiting;
    size_t m_WaitingBytes = 0;
};
