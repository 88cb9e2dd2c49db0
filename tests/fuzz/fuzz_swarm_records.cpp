// The swarm's reader of relayed sync records on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include "SyncStamps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint64_t sum = 0;
    TestClient::ForEachPlayerStamp(data, size, [&](int32_t id, uint32_t stamp) { sum += static_cast<uint32_t>(id) + stamp; });
    return sum == 1 ? 0 : 0;
}
