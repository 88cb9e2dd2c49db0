// Delays in a fixed histogram (0.1 ms buckets up to one second, one bucket beyond), so that a long
// run with millions of samples keeps a constant size; mean and maximum are exact.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace TestClient {

class CDelayHistogram {
public:
    static constexpr uint32_t BUCKET_MICROSECONDS = 100;
    static constexpr size_t BUCKETS = 10000;  // the last one holds everything from 999.9 ms up

    void Add(uint32_t microseconds);
    uint64_t Count() const { return m_Count; }
    double MeanMs() const;
    double MaxMs() const { return m_Max / 1000.0; }
    // The upper edge of the bucket holding the given share (0 to 1) of the samples, in ms; 0 when empty.
    double PercentileMs(double share) const;

private:
    std::array<uint32_t, BUCKETS> m_Buckets{};
    uint64_t m_Count = 0;
    uint64_t m_Sum = 0;
    uint32_t m_Max = 0;
};

}  // namespace TestClient
