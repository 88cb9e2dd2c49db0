// The swarm's reading of relayed sync records, its send stamps and its delay histogram.
#include <gtest/gtest.h>
#include <cstdint>
#include <utility>
#include <vector>
#include "DelayHistogram.h"
#include "SyncStamps.h"

using namespace TestClient;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// One record: size, type, id, the stamp word and some more sync bytes.
void PutRecord(Bytes& out, int32_t type, int32_t id, uint32_t stamp, size_t tail = 20) {
    Put16(out, static_cast<uint16_t>(12 + tail));
    Put32(out, static_cast<uint32_t>(type));
    Put32(out, static_cast<uint32_t>(id));
    Put32(out, stamp);
    out.insert(out.end(), tail, 0xAB);
}

std::pair<bool, std::vector<std::pair<int32_t, uint32_t>>> Read(const Bytes& body) {
    std::vector<std::pair<int32_t, uint32_t>> seen;
    bool ok = ForEachPlayerStamp(body.data(), body.size(), [&](int32_t id, uint32_t stamp) { seen.push_back({id, stamp}); });
    return {ok, seen};
}

}  // namespace

TEST(SwarmRecords, ReadsStampsOfPlayerRecordsOnly) {
    Bytes body;
    Put16(body, 4);
    PutRecord(body, 94, 7, 1234);
    PutRecord(body, 142, 8, 999);  // a vehicle: its first word is no stamp
    PutRecord(body, 94, 9, 0);     // a player that never sent a stamp
    PutRecord(body, 94, 10, 0xFFFFFFF0u, 0);
    auto [ok, seen] = Read(body);
    EXPECT_TRUE(ok);
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, uint32_t>>{{7, 1234}, {10, 0xFFFFFFF0u}}));
}

TEST(SwarmRecords, StopsAtTheFirstRecordThatDoesNotFit) {
    struct tCase {
        const char* m_Name;
        Bytes m_Body;
        size_t m_Seen;
    };
    Bytes good;
    PutRecord(good, 94, 7, 5);
    auto withCount = [&](uint16_t count, Bytes tail) {
        Bytes body;
        Put16(body, count);
        body.insert(body.end(), good.begin(), good.end());
        body.insert(body.end(), tail.begin(), tail.end());
        return body;
    };
    Bytes shortRecord = {4, 0, 94, 0, 0, 0};           // size below type and id
    Bytes oversized = {0xFF, 0xFF, 94, 0, 0, 0, 7, 0}; // size beyond the body
    Bytes halfSize = {9};                              // one byte of a size
    const tCase cases[] = {
        {"empty body", {}, 0},
        {"count beyond the records", withCount(2, {}), 1},
        {"record shorter than its identifier", withCount(2, shortRecord), 1},
        {"record longer than the body", withCount(2, oversized), 1},
        {"size cut in half", withCount(2, halfSize), 1},
    };
    for (const tCase& c : cases) {
        auto [ok, seen] = Read(c.m_Body);
        EXPECT_FALSE(ok) << c.m_Name;
        EXPECT_EQ(seen.size(), c.m_Seen) << c.m_Name;
    }
    // A player record too short for a stamp is skipped, not read past.
    Bytes stub;
    Put16(stub, 1);
    Put16(stub, 10);
    Put32(stub, 94);
    Put32(stub, 3);
    Put16(stub, 0);
    auto [ok, seen] = Read(stub);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(seen.empty());
}

TEST(SwarmRecords, StampsGiveDelaysAcrossTheWrap) {
    EXPECT_NE(MakeStamp(0), 0u);
    EXPECT_EQ(StampAge(MakeStamp(1000), 1750), 750u);
    const uint64_t beforeWrap = 0xFFFFFFF0ull;  // the stamp wraps 15 microseconds later
    EXPECT_EQ(StampAge(MakeStamp(beforeWrap), beforeWrap + 40), 40u);
    EXPECT_NE(MakeStamp(0xFFFFFFFFull), 0u);  // the one time that would give "no stamp"
}

TEST(SwarmRecords, HistogramGivesMeanPercentileAndMaximum) {
    CDelayHistogram empty;
    EXPECT_EQ(empty.PercentileMs(0.99), 0.0);
    EXPECT_EQ(empty.MeanMs(), 0.0);

    CDelayHistogram delays;
    for (uint32_t i = 1; i <= 100; ++i)
        delays.Add(i * 1000);  // 1 ms .. 100 ms
    EXPECT_EQ(delays.Count(), 100u);
    EXPECT_DOUBLE_EQ(delays.MeanMs(), 50.5);
    EXPECT_DOUBLE_EQ(delays.MaxMs(), 100.0);
    EXPECT_NEAR(delays.PercentileMs(0.99), 99.1, 1e-9);  // the upper edge of 99 ms's bucket
    EXPECT_NEAR(delays.PercentileMs(0.5), 50.1, 1e-9);

    CDelayHistogram late;  // beyond the last bucket's edge the maximum is the answer
    late.Add(50);
    late.Add(5000000);
    EXPECT_DOUBLE_EQ(late.PercentileMs(1.0), 5000.0);
    EXPECT_NEAR(late.PercentileMs(0.5), 0.1, 1e-9);
}
