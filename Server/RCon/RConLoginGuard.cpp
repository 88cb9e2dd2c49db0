// The remote console's login throttle and lock-out.
#include "Server/RCon/RConLoginGuard.h"
#include "Engine/Limits.h"

using namespace Ferrox3D;

namespace {

constexpr std::chrono::milliseconds LOCKOUT{RCON_AUTH_LOCKOUT_MS};

}  // namespace

CRConLoginGuard::CRConLoginGuard()
    : m_Rate({RCON_AUTH_ADDRESS_RATE, RCON_AUTH_ADDRESS_BURST, RCON_AUTH_TOTAL_RATE, RCON_AUTH_TOTAL_BURST,
              RCON_AUTH_TRACKED_ADDRESSES}) {}

eRConAdmission CRConLoginGuard::Admit(uint32_t address, Clock::time_point now) {
    auto found = m_Failures.find(address);
    // The lock-out is checked first, so a locked-out address uses no tokens from either bucket.
    if (found != m_Failures.end() && now < found->second.m_LockedUntil)
        return RCON_LOCKED_OUT;
    return m_Rate.Allow(address, now) ? RCON_ADMIT : RCON_THROTTLED;
}

bool CRConLoginGuard::Record(uint32_t address, bool bAccepted, Clock::time_point now) {
    if (bAccepted) {
        // A success erases the address's record, ending its run of failures.
        m_Failures.erase(address);
        return false;
    }
    // The table is swept only when a new address would grow a table that is already full.
    if (m_Failures.size() >= RCON_AUTH_TRACKED_ADDRESSES && !m_Failures.count(address))
        ForgetOld(now);
    tFailures& failures = m_Failures[address];
    failures.m_Last = now;
    // For example, with a limit of 5, failures 1 to 4 return false. The fifth resets the count to
    // 0, locks the address for LOCKOUT and returns true.
    if (++failures.m_Count < RCON_AUTH_FAILURES_BEFORE_LOCKOUT)
        return false;
    failures.m_Count = 0;
    failures.m_LockedUntil = now + LOCKOUT;
    return true;
}

void CRConLoginGuard::ForgetOld(Clock::time_point now) {
    for (auto it = m_Failures.begin(); it != m_Failures.end();) {
        // An address is forgotten only when its last failure is at least one lock-out period old
        // and any lock-out on it has ended.
        if (now - it->second.m_Last >= LOCKOUT && now >= it->second.m_LockedUntil)
            it = m_Failures.erase(it);
        else
            ++it;
    }
}
