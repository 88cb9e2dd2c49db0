// Per-window budgets: what passes, what is held back, and the count reported afterwards.
#include <gtest/gtest.h>
#include "Engine/RateLimit.h"

using namespace Ferrox3D;
using std::chrono::milliseconds;

TEST(RateLimit, AllowsABudgetPerWindowThenCountsWhatItHeldBack) {
    CRateLimit limit(2, 1000);
    auto start = CRateLimit::Clock::time_point() + milliseconds(5000);
    struct tStep {
        int m_AtMs;
        CRateLimit::eVerdict m_Verdict;
        uint32_t m_HeldBack;
    };
    const tStep steps[] = {
        {0, CRateLimit::RATE_ALLOW, 0},
        {10, CRateLimit::RATE_ALLOW, 0},
        {20, CRateLimit::RATE_SUPPRESS_FIRST, 0},  // said once...
        {30, CRateLimit::RATE_SUPPRESS, 0},        // ...then quiet
        {999, CRateLimit::RATE_SUPPRESS, 0},
        {1000, CRateLimit::RATE_ALLOW, 3},         // a new window reports the three held back
        {1001, CRateLimit::RATE_ALLOW, 0},
        {1002, CRateLimit::RATE_SUPPRESS_FIRST, 0},
        {5000, CRateLimit::RATE_ALLOW, 1},
    };
    for (const tStep& step : steps) {
        uint32_t heldBack = 99;
        EXPECT_EQ(limit.Take(heldBack, start + milliseconds(step.m_AtMs)), step.m_Verdict) << step.m_AtMs;
        EXPECT_EQ(heldBack, step.m_HeldBack) << step.m_AtMs;
    }
}
