// The swarm's delay histogram.
#include "DelayHistogram.h"
#include <algorithm>
#include <cmath>

namespace TestClient {

void CDelayHistogram::Add(uint32_t microseconds) {
    // The bucket index is microseconds / 100, clamped to the last bucket. For example, 250 µs goes
    // to bucket 2 and 5,000,000 µs goes to bucket 9999.
    ++m_Buckets[std::min<size_t>(microseconds / BUCKET_MICROSECONDS, BUCKETS - 1)];
    ++m_Count;
    m_Sum += microseconds;
    m_Max = std::max(m_Max, microseconds);
}

double CDelayHistogram::MeanMs() const {
    return m_Count == 0 ? 0.0 : static_cast<double>(m_Sum) / static_cast<double>(m_Count) / 1000.0;
}

double CDelayHistogram::PercentileMs(double share) const {
    if (m_Count == 0)
        return 0.0;
    // The 1-based rank of the wanted sample, at least 1. For example, 100 samples at share 0.99
    // give rank 99.
    const uint64_t rank = std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(share * static_cast<double>(m_Count))));
    uint64_t seen = 0;
    for (size_t i = 0; i < BUCKETS; ++i) {
        seen += m_Buckets[i];
        if (seen >= rank)  // the last bucket is open-ended: its edge is the maximum
            return i + 1 == BUCKETS ? MaxMs() : std::min(MaxMs(), (i + 1) * BUCKET_MICROSECONDS / 1000.0);
    }
    // Reached only when rank exceeds the count, as with a share above 1.
    return MaxMs();
}

}  // namespace TestClient
