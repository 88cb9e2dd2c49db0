// Query rate limits: burst and refill per address, the total budget, and the bounded address table.
#include <gtest/gtest.h>
#include "Server/Query/QueryRateLimit.h"

namespace {

using namespace std::chrono_literals;
using Clock = CQueryRateLimit::Clock;

// All attempts happen at the same instant, so nothing refills between them. The count is what the
// budget holds at that moment.
int Allowed(CQueryRateLimit& limit, uint32_t address, int attempts, Clock::time_point now) {
    int allowed = 0;
    for (int i = 0; i < attempts; ++i)
        allowed += limit.Allow(address, now) ? 1 : 0;
    return allowed;
}

TEST(QueryRateLimit, OneAddressGetsItsBurstThenItsRate) {
    // The fields read from this test are the per-address rate 4/s, the per-address burst 8, the
    // total rate and burst (1000, high enough not to bind) and a table of 16 addresses. At 4/s,
    // 500 ms refills 2 tokens, and 60 s would give 240 but stops at the burst of 8.
    CQueryRateLimit limit({4.0, 8.0, 1000.0, 1000.0, 16});
    Clock::time_point start = Clock::now();
    EXPECT_EQ(Allowed(limit, 1, 100, start), 8);
    EXPECT_EQ(Allowed(limit, 1, 100, start + 500ms), 2);
    EXPECT_EQ(Allowed(limit, 2, 100, start + 500ms), 8) << "another address has its own budget";
    EXPECT_EQ(Allowed(limit, 1, 100, start + 60s), 8) << "refill stops at the burst";
}

TEST(QueryRateLimit, TheTotalBudgetSilencesManySpoofedSources) {
    // A total burst of 20 lets only 20 of the 1000 distinct sources through. One second at the
    // total rate of 10 refills enough for the single later request.
    CQueryRateLimit limit({4.0, 8.0, 10.0, 20.0, 100000});
    Clock::time_point start = Clock::now();
    int allowed = 0;
    for (uint32_t address = 0; address < 1000; ++address)
        allowed += Allowed(limit, address, 1, start);
    EXPECT_EQ(allowed, 20);
    EXPECT_EQ(Allowed(limit, 5000, 1, start + 1s), 1);
}

TEST(QueryRateLimit, AFullTableAdmitsNewAddressesOnlyAfterOthersWentIdle) {
    // A table of three addresses, with rates high enough that only the table size can refuse a
    // request.
    CQueryRateLimit limit({4.0, 2.0, 1e9, 1e9, 3});
    Clock::time_point start = Clock::now();
    for (uint32_t address = 1; address <= 3; ++address)
        EXPECT_EQ(Allowed(limit, address, 1, start), 1);
    EXPECT_FALSE(limit.Allow(4, start)) << "a new address beyond the table is not answered";
    EXPECT_EQ(limit.GetTrackedCount(), 3u);
    // After 2 s the earlier addresses are idle, so one can be dropped to make room for address 4.
    EXPECT_TRUE(limit.Allow(4, start + 2s)) << "idle addresses are forgotten";
    EXPECT_LE(limit.GetTrackedCount(), 3u);
}

}  // namespace
