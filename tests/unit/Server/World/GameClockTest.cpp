// The game clock's arithmetic: frames advance it by the minute duration, setters carry with floor
// division so negative values count backwards, and absurd inputs leave it sound.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Server/World/GameClock.h"

namespace {

struct tTime {
    int32_t day;
    int hour;
    int minute;
};

void ExpectTime(const CGameClock& clock, const tTime& expected, const char* what) {
    EXPECT_EQ(clock.GetDay(), expected.day) << what;
    EXPECT_EQ(clock.GetHour(), expected.hour) << what;
    EXPECT_EQ(clock.GetMinute(), expected.minute) << what;
}

CGameClock At(int hour, int minute) {
    CGameClock clock;
    clock.SetHour(hour);
    clock.SetMinute(minute);
    return clock;
}

}  // namespace

TEST(GameClock, HalfSecondFramesAdvanceTheMinuteEverySecondFrame) {
    CGameClock clock;
    clock.Process(0.5);
    ExpectTime(clock, {0, 0, 0}, "after one frame");
    EXPECT_DOUBLE_EQ(clock.GetMinuteFraction(), 500.0);
    clock.Process(0.5);
    ExpectTime(clock, {0, 0, 1}, "after two frames");
    for (int frame = 2; frame < 120; ++frame)
        clock.Process(0.5);
    ExpectTime(clock, {0, 1, 0}, "after sixty game minutes");
}

TEST(GameClock, MinuteDurationStretchesTheMinuteAndDaysRollOver) {
    CGameClock clock = At(23, 59);
    clock.SetMinuteDuration(2.0);
    clock.Process(1.0);
    ExpectTime(clock, {0, 23, 59}, "half a minute");
    clock.Process(1.0);
    ExpectTime(clock, {1, 0, 0}, "midnight");
    // One long step carries through minutes, hours and days at once.
    clock.SetMinuteDuration(0.5);
    clock.Process((24 * 60 + 61) * 0.5);
    ExpectTime(clock, {2, 1, 1}, "a day, an hour and a minute later");
}

TEST(GameClock, SettersCarryWithFloorDivision) {
    const struct {
        const char* name;
        void (*apply)(CGameClock&);
        tTime expected;
    } cases[] = {
        {"minute -1 at 05:30", [](CGameClock& c) { c.SetMinute(-1); }, {0, 4, 59}},
        {"minute 61 at 05:30", [](CGameClock& c) { c.SetMinute(61); }, {0, 6, 1}},
        {"minute -61 at 05:30", [](CGameClock& c) { c.SetMinute(-61); }, {0, 3, 59}},
        {"hour 25", [](CGameClock& c) { c.SetHour(25); }, {1, 1, 30}},
        {"hour -1", [](CGameClock& c) { c.SetHour(-1); }, {-1, 23, 30}},
        {"hour -25", [](CGameClock& c) { c.SetHour(-25); }, {-2, 23, 30}},
        {"minute -331 reaches the previous day", [](CGameClock& c) { c.SetMinute(-331); }, {-1, 23, 29}},
        {"second 90 adds a minute and a half", [](CGameClock& c) { c.SetSecond(90.0); }, {0, 5, 31}},
        {"second -30 goes back half a minute", [](CGameClock& c) { c.SetSecond(-30.0); }, {0, 5, 29}},
        {"day 7", [](CGameClock& c) { c.SetDay(7); }, {7, 5, 30}},
        // The extremes a script can pass carry without overflow; the day wraps as its 32 bits do.
        {"hour INT64_MAX", [](CGameClock& c) { c.SetHour(INT64_MAX); }, {1431655765, 7, 30}},
        {"hour INT64_MIN", [](CGameClock& c) { c.SetHour(INT64_MIN); }, {-1431655766, 16, 30}},
        {"minute INT64_MIN", [](CGameClock& c) { c.SetMinute(INT64_MIN); }, {-381774871, 10, 52}},
    };
    for (const auto& test : cases) {
        CGameClock clock = At(5, 30);
        test.apply(clock);
        ExpectTime(clock, test.expected, test.name);
    }
}

TEST(GameClock, SecondsAreWholeThousandthsOfAMinute) {
    CGameClock clock;
    clock.SetSecond(90.0);
    EXPECT_DOUBLE_EQ(clock.GetMinuteFraction(), 500.0);
    EXPECT_DOUBLE_EQ(clock.GetSecond(), 30.0);
    clock.SetSecond(-30.0);  // -500 thousandths: the fraction 500, one minute back
    EXPECT_DOUBLE_EQ(clock.GetMinuteFraction(), 500.0);
    EXPECT_EQ(clock.GetMinute(), 0);
    clock.SetSecond(0.05);  // 0.83 thousandths truncate to none
    EXPECT_DOUBLE_EQ(clock.GetMinuteFraction(), 0.0);
}

// A zero, negative or missing minute duration would divide by zero or run the clock backwards;
// the clock stands still instead. Huge steps and values stay within the fields.
TEST(GameClock, AbsurdDurationsAndStepsLeaveItSound) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double duration : {0.0, -1.0, nan, inf}) {
        CGameClock clock = At(5, 30);
        clock.SetMinuteDuration(duration);
        clock.Process(0.5);
        ExpectTime(clock, {0, 5, 30}, "stopped clock");
        EXPECT_DOUBLE_EQ(clock.GetMinuteFraction(), 0.0);
    }
    CGameClock clock;
    clock.SetMinuteDuration(1e-300);
    clock.Process(1.0);
    clock.SetSecond(nan);
    clock.SetSecond(1e300);
    clock.SetMinute(INT64_MIN / 2);
    clock.SetHour(INT64_MAX / 2);
    EXPECT_LT(clock.GetHour(), 24);
    EXPECT_LT(clock.GetMinute(), 60);
    EXPECT_GE(clock.GetMinuteFraction(), 0.0);
    EXPECT_LT(clock.GetMinuteFraction(), 1000.0);
}
