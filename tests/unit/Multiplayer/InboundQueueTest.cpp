// The per-pass budget of one client: counts, bytes, order, and the backlog limits.
#include <gtest/gtest.h>
#include <vector>
#include "Engine/Limits.h"
#include "Multiplayer/InboundQueue.h"

using namespace Ferrox3D;

TEST(InboundQueue, BudgetPerPassKeepsOrder) {
    CInboundQueue queue;
    for (size_t i = 0; i < INBOUND_MESSAGES_PER_PASS; ++i)
        EXPECT_TRUE(queue.Admit(10)) << i;
    EXPECT_FALSE(queue.Admit(10));
    uint8_t byte = 7;
    ASSERT_TRUE(queue.Defer(6, &byte, 1));
    queue.NewPass();
    EXPECT_FALSE(queue.Admit(10));  // one waits: later messages go behind it
    tWaitingMessage message;
    ASSERT_TRUE(queue.TakeWaiting(message));
    EXPECT_EQ(message.m_Id, 6u);
    EXPECT_EQ(message.m_Body, std::vector<uint8_t>{7});
    EXPECT_FALSE(queue.TakeWaiting(message));
    EXPECT_TRUE(queue.Admit(10));
}

TEST(InboundQueue, BytesAndBacklogLimits) {
    CInboundQueue queue;
    EXPECT_TRUE(queue.Admit(MAX_INCOMING_PACKET));  // the first message of a pass goes whatever its size
    EXPECT_FALSE(queue.Admit(1));
    queue.NewPass();
    EXPECT_TRUE(queue.Admit(INBOUND_BYTES_PER_PASS - 1));
    EXPECT_TRUE(queue.Admit(1));
    EXPECT_FALSE(queue.Admit(1));

    std::vector<uint8_t> big(INBOUND_BACKLOG_BYTES / 2);
    EXPECT_TRUE(queue.Defer(10, big.data(), big.size()));
    EXPECT_TRUE(queue.Defer(10, big.data(), big.size()));
    EXPECT_FALSE(queue.Defer(10, big.data(), 1));
    EXPECT_EQ(queue.GetWaitingBytes(), INBOUND_BACKLOG_BYTES);
    queue.Clear();
    for (size_t i = 0; i < INBOUND_BACKLOG_MESSAGES; ++i)
        ASSERT_TRUE(queue.Defer(6, nullptr, 0));
    EXPECT_FALSE(queue.Defer(6, nullptr, 0));
}
