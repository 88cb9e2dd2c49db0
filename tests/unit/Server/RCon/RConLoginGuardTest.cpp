// The remote console's login throttle: rates per address and in all, lock-out after failures.
#include <gtest/gtest.h>
#include "Engine/Limits.h"
#include "Server/RCon/RConLoginGuard.h"

namespace {

using namespace std::chrono_literals;
using Clock = CRConLoginGuard::Clock;

// One hundred checks at the same instant admit only the per-address burst. Address 2 is still
// admitted, and 1.1 s later address 1 is admitted again, so its budget has refilled by at least
// one check within that time.
TEST(RConLoginGuard, OneAddressGetsAFewChecksThenItsRate) {
    CRConLoginGuard guard;
    Clock::time_point start = Clock::now();
    int admitted = 0;
    for (int i = 0; i < 100; ++i)
        admitted += guard.Admit(1, start) == RCON_ADMIT ? 1 : 0;
    EXPECT_EQ(admitted, static_cast<int>(Ferrox3D::RCON_AUTH_ADDRESS_BURST));
    EXPECT_EQ(guard.Admit(1, start), RCON_THROTTLED);
    EXPECT_EQ(guard.Admit(2, start), RCON_ADMIT) << "another address has its own budget";
    EXPECT_EQ(guard.Admit(1, start + 1100ms), RCON_ADMIT);
}

// A thousand addresses, each seen for the first time, share the total burst between them, so the
// overall limit cuts in even though every per-address budget is fresh.
TEST(RConLoginGuard, ManyAddressesShareTheTotalRate) {
    CRConLoginGuard guard;
    Clock::time_point start = Clock::now();
    int admitted = 0;
    for (uint32_t address = 1; address <= 1000; ++address)
        admitted += guard.Admit(address, start) == RCON_ADMIT ? 1 : 0;
    EXPECT_EQ(admitted, static_cast<int>(Ferrox3D::RCON_AUTH_TOTAL_BURST));
}

// Record returns true only for the failure that reaches RCON_AUTH_FAILURES_BEFORE_LOCKOUT. From
// then on, Admit answers RCON_LOCKED_OUT for that address alone until the lock-out time has
// passed.
TEST(RConLoginGuard, FailuresInARowLockTheAddressOutForAWhile) {
    CRConLoginGuard guard;
    Clock::time_point now = Clock::now();
    for (uint32_t i = 1; i < Ferrox3D::RCON_AUTH_FAILURES_BEFORE_LOCKOUT; ++i)
        EXPECT_FALSE(guard.Record(1, false, now));
    EXPECT_TRUE(guard.Record(1, false, now)) << "the last failure locks out";
    now += 10s;
    EXPECT_EQ(guard.Admit(1, now), RCON_LOCKED_OUT);
    EXPECT_EQ(guard.Admit(2, now), RCON_ADMIT);
    now += std::chrono::milliseconds(Ferrox3D::RCON_AUTH_LOCKOUT_MS);
    EXPECT_EQ(guard.Admit(1, now), RCON_ADMIT) << "the lock-out ends";
    // Once the lock-out has passed, a single new failure no longer locks the address out, so the
    // failure count has restarted from zero.
    EXPECT_FALSE(guard.Record(1, false, now)) << "and the count starts again";
}

// A success drops the address's entry entirely, which makes the tracked count zero, so the next
// failure counts from one again.
TEST(RConLoginGuard, ASuccessForgetsEarlierFailures) {
    CRConLoginGuard guard;
    Clock::time_point now = Clock::now();
    for (uint32_t i = 1; i < Ferrox3D::RCON_AUTH_FAILURES_BEFORE_LOCKOUT; ++i)
        guard.Record(1, false, now);
    guard.Record(1, true, now);
    EXPECT_EQ(guard.GetTrackedCount(), 0u);
    EXPECT_FALSE(guard.Record(1, false, now));
}

// The table is filled to exactly RCON_AUTH_TRACKED_ADDRESSES. A failure from a new address,
// recorded after the lock-out time has passed, leaves only that new entry, so every stale entry
// was dropped.
TEST(RConLoginGuard, OldFailuresAreForgottenWhenTheTableIsFull) {
    CRConLoginGuard guard;
    Clock::time_point start = Clock::now();
    for (uint32_t address = 1; address <= Ferrox3D::RCON_AUTH_TRACKED_ADDRESSES; ++address)
        guard.Record(address, false, start);
    EXPECT_EQ(guard.GetTrackedCount(), Ferrox3D::RCON_AUTH_TRACKED_ADDRESSES);
    guard.Record(999999, false, start + std::chrono::milliseconds(Ferrox3D::RCON_AUTH_LOCKOUT_MS) + 1s);
    EXPECT_EQ(guard.GetTrackedCount(), 1u);
}

}  // namespace
