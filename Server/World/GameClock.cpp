// Game clock arithmetic.
#include "Server/World/GameClock.h"
#include <cmath>

namespace {
// Larger steps are cut to this: about 8000 years of game minutes, far below any overflow.
constexpr double MAX_MINUTES_PER_STEP = 4.0e9;

// Whole units in value, truncated towards zero and held inside the step limit (NaN is 0).
int64_t WholeUnits(double value) {
    if (!(value == value))
        return 0;
    return static_cast<int64_t>(std::fmax(-MAX_MINUTES_PER_STEP, std::fmin(MAX_MINUTES_PER_STEP, std::trunc(value))));
}
}  // namespace

void CGameClock::Process(double deltaSeconds) {
    if (!(m_fMinuteDuration > 0.0) || !std::isfinite(m_fMinuteDuration) || !(deltaSeconds > 0.0))
        return;
    double fraction = m_fMinuteFraction + deltaSeconds / m_fMinuteDuration * 1000.0;
    double minutes = std::floor(fraction / 1000.0);
    m_fMinuteFraction = fraction - minutes * 1000.0;
    if (!(m_fMinuteFraction >= 0.0 && m_fMinuteFraction < 1000.0))
        m_fMinuteFraction = 0.0;  // rounding at the edge, or a step too large to keep its fraction
    AddMinutes(WholeUnits(minutes));
}

// Whole periods are split off before the current value is added, so no script value overflows.
void CGameClock::AddHours(int64_t hours) {
    int64_t total = static_cast<int64_t>(m_Hour) + FloorMod(hours, 24);
    int64_t days = FloorDiv(hours, 24) + total / 24;
    // The day counter is unbounded in principle; it wraps like the 32-bit number it is on the wire.
    m_Day = static_cast<int32_t>(static_cast<uint32_t>(m_Day) + static_cast<uint32_t>(days));
    m_Hour = static_cast<uint8_t>(total % 24);
}

void CGameClock::AddMinutes(int64_t minutes) {
    int64_t total = static_cast<int64_t>(m_Minute) + FloorMod(minutes, 60);
    m_Minute = static_cast<uint8_t>(total % 60);
    AddHours(FloorDiv(minutes, 60) + total / 60);
}

void CGameClock::SetHour(int64_t hour) {
    m_Hour = 0;
    AddHours(hour);
}

void CGameClock::SetMinute(int64_t minute) {
    m_Minute = 0;
    AddMinutes(minute);
}

void CGameClock::SetSecond(double seconds) {
    int64_t thousandths = WholeUnits(seconds / 60.0 * 1000.0);
    m_fMinuteFraction = static_cast<double>(FloorMod(thousandths, 1000));
    AddMinutes(FloorDiv(thousandths, 1000));
}

double CGameClock::GetSecond() const { return std::floor(m_fMinuteFraction) / 1000.0 * 60.0; }
