// The world's game clock: day, hour, minute and the progress into the minute, advanced by real time.
#pragma once
#include <cstdint>

// Clock arithmetic is integer with floor division and non-negative remainders, so negative values
// count backwards: setting the minute to -1 at 05:30 gives 04:59.
class CGameClock {
public:
    // Advances by delta real seconds; one game minute lasts the minute duration in real seconds.
    // A duration that is not a positive number stops the clock instead of dividing by it.
    void Process(double deltaSeconds);

    void SetHour(int64_t hour);
    void SetMinute(int64_t minute);
    // The minute fraction becomes the seconds' whole thousandths of a minute; whole minutes carry on.
    void SetSecond(double seconds);
    void SetDay(int32_t day) { m_Day = day; }
    void SetMinuteDuration(double seconds) { m_fMinuteDuration = seconds; }

    int32_t GetDay() const { return m_Day; }
    uint8_t GetHour() const { return m_Hour; }
    uint8_t GetMinute() const { return m_Minute; }
    double GetSecond() const;
    double GetMinuteFraction() const { return m_fMinuteFraction; }  // thousandths, 0 to below 1000
    double GetMinuteDuration() const { return m_fMinuteDuration; }

private:
    void AddMinutes(int64_t minutes);
    void AddHours(int64_t hours);

    int32_t m_Day = 0;
    uint8_t m_Hour = 0;
    uint8_t m_Minute = 0;
    double m_fMinuteFraction = 0.0;
    double m_fMinuteDuration = 1.0;
};

// Floor division and its non-negative remainder.
inline int64_t FloorDiv(int64_t value, int64_t divisor) {
    int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}
inline int64_t FloorMod(int64_t value, int64_t divisor) {
    int64_t remainder = value % divisor;
    return (remainder != 0 && (remainder < 0) != (divisor < 0)) ? remainder + divisor : remainder;
}
