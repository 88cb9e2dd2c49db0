// Token buckets for query replies; the address table is bounded and forgets idle addresses.
#include "Server/Query/QueryRateLimit.h"
#include <algorithm>

CQueryRateLimit::CQueryRateLimit(const tQueryRateSettings& settings) : m_Settings(settings) {
    // The total bucket starts full. Address buckets also start full, when they are created in
    // Allow.
    m_Total.m_Tokens = settings.m_TotalBurst;
    m_Total.m_Updated = Clock::now();
}

void CQueryRateLimit::Refill(tBucket& bucket, double rate, double burst, Clock::time_point now) {
    // Only forward time refills a bucket. For example, with rate 2, burst 5 and 1.5 tokens, 1.2 s
    // later the bucket holds min(5, 1.5 + 2.4) = 3.9.
    if (now > bucket.m_Updated) {
        double seconds = std::chrono::duration<double>(now - bucket.m_Updated).count();
        bucket.m_Tokens = std::min(burst, bucket.m_Tokens + seconds * rate);
        bucket.m_Updated = now;
    }
}

void CQueryRateLimit::ForgetIdle(Clock::time_point now) {
    // m_LastSweep starts at the clock's epoch, so the first call always sweeps. Later calls sweep
    // at most once per second.
    if (now - m_LastSweep < std::chrono::seconds(1))
        return;
    m_LastSweep = now;
    for (auto it = m_Buckets.begin(); it != m_Buckets.end();) {
        Refill(it->second, m_Settings.m_AddressRate, m_Settings.m_AddressBurst, now);
        // A bucket back at full burst owes nothing. Forgetting it and recreating it full on the
        // address's next request gives the same answer.
        if (it->second.m_Tokens >= m_Settings.m_AddressBurst)
            it = m_Buckets.erase(it);
        else
            ++it;
    }
}

bool CQueryRateLimit::Allow(uint32_t address, Clock::time_point now) {
    auto it = m_Buckets.find(address);
    if (it == m_Buckets.end()) {
        // Only an address that is not yet in the table triggers a sweep. If the table is still
        // full after the sweep, the address is refused and nothing is counted.
        if (m_Buckets.size() >= m_Settings.m_TrackedAddresses)
            ForgetIdle(now);
        if (m_Buckets.size() >= m_Settings.m_TrackedAddresses)
            return false;
        it = m_Buckets.emplace(address, tBucket{m_Settings.m_AddressBurst, now}).first;
    }
    tBucket& bucket = it->second;
    Refill(bucket, m_Settings.m_AddressRate, m_Settings.m_AddressBurst, now);
    Refill(m_Total, m_Settings.m_TotalRate, m_Settings.m_TotalBurst, now);
    // Both buckets must hold a whole token. A refusal takes a token from neither bucket.
    if (bucket.m_Tokens < 1.0 || m_Total.m_Tokens < 1.0)
        return false;
    bucket.m_Tokens -= 1.0;
    m_Total.m_Tokens -= 1.0;
    return true;
}
