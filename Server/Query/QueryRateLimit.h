// Who gets a query reply: a token bucket per source address and one for all replies together.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

struct tQueryRateSettings {
    double m_AddressRate;   // replies per second to one address
    double m_AddressBurst;
    double m_TotalRate;     // replies per second to everyone
    double m_TotalBurst;
    size_t m_TrackedAddresses;  // a new address beyond this many is not answered
};

class CQueryRateLimit {
public:
    using Clock = std::chrono::steady_clock;

    explicit CQueryRateLimit(const tQueryRateSettings& settings);

    // True when a reply to the address (IPv4, any byte order) may go out now; it is then counted.
    // Not thread-safe: the caller serialises.
    bool Allow(uint32_t address, Clock::time_point now = Clock::now());

    size_t GetTrackedCount() const { return m_Buckets.size(); }

private:
    struct tBucket {
        double m_Tokens = 0.0;
        Clock::time_point m_Updated{};
    };
    static void Refill(tBucket& bucket, double rate, double burst, Clock::time_point now);
    // Forgets addresses whose bucket has refilled completely (at most once per second).
    void ForgetIdle(Clock::time_point now);

    tQueryRateSettings m_Settings;
    std::unordered_map<uint32_t, tBucket> m_Buckets;
    tBucket m_Total;
    Clock::time_point m_LastSweep{};
};
