// Who may have a remote console password checked now: a rate per address and for everyone
// together, and a lock-out of an address after failed checks in a row.
#pragma once
#include <chrono>
#include <cstdint>
#include <unordered_map>
#include "Server/Query/QueryRateLimit.h"

enum eRConAdmission {
    RCON_ADMIT,       // check the password
    RCON_THROTTLED,   // too many checks just now: refuse without checking
    RCON_LOCKED_OUT,  // the address failed too often: refuse without checking
};

// Main thread only.
class CRConLoginGuard {
public:
    using Clock = std::chrono::steady_clock;

    CRConLoginGuard();

    // An admitted check is counted against the rates.
    eRConAdmission Admit(uint32_t address, Clock::time_point now = Clock::now());
    // The outcome of an admitted check. True when this failure locks the address out.
    bool Record(uint32_t address, bool bAccepted, Clock::time_point now = Clock::now());

    size_t GetTrackedCount() const { return m_Failures.size(); }

private:
    struct tFailures {
        uint32_t m_Count = 0;  // failed checks in a row
        Clock::time_point m_Last{};
        Clock::time_point m_LockedUntil{};
    };
    // Addresses whose last failure and lock-out both lie a lock-out period in the past.
    void ForgetOld(Clock::time_point now);

    CQueryRateLimit m_Rate;
    std::unordered_map<uint32_t, tFailures> m_Failures;
};
