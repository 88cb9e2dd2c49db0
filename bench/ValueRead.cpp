// Cost of reading a hostile network-event value (255 x 255 x 7 empty arrays, just under 1 MiB)
// with the per-message value limit, against the same read without a limit.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <limits>
#include <vector>
#include "Engine/ArgumentArray.h"
#include "Engine/Stream.h"
#include "Engine/WireRead.h"

using namespace Ferrox3D;

namespace {

std::vector<uint8_t> HalfAMillionEmptyArrays() {
    std::vector<uint8_t> bytes = {1, ARGUMENT_ARRAY, 255};
    for (int i = 0; i < 255; ++i) {
        bytes.insert(bytes.end(), {ARGUMENT_ARRAY, 255});
        for (int j = 0; j < 255; ++j) {
            bytes.insert(bytes.end(), {ARGUMENT_ARRAY, 7});
            for (int k = 0; k < 7; ++k)
                bytes.insert(bytes.end(), {ARGUMENT_ARRAY, 0});
        }
    }
    return bytes;
}

void Read(benchmark::State& state, size_t limit) {
    std::vector<uint8_t> bytes = HalfAMillionEmptyArrays();
    for (auto _ : state) {
        CMemoryStream stream(bytes.data(), bytes.size());
        CArgumentArray arguments;
        CWireRead read(limit);
        benchmark::DoNotOptimize(arguments.Read(&stream, read));
    }
}

void WithValueLimit(benchmark::State& state) { Read(state, MAX_WIRE_VALUES); }
void WithoutLimit(benchmark::State& state) { Read(state, std::numeric_limits<size_t>::max()); }

}  // namespace

BENCHMARK(WithoutLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(WithValueLimit)->Unit(benchmark::kMillisecond);
