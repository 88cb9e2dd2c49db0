// Fuzzes the reader of "/commandline.txt" over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include "Engine/Log.h"
#include "Server/Console/CommandFile.h"

namespace {
// Discards every log line, so the reader's reports on bad input produce no output while fuzzing.
struct CSilentSink : Ferrox3D::ILogSink {
    void WriteLine(Ferrox3D::eLogType, const char*) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so the sink handed to SetLogSink outlives every call; setting it again on each input
    // is harmless.
    static CSilentSink sink;
    Ferrox3D::SetLogSink(&sink);
    Ferrox3D::CMemoryStream stream(data, size);
    ReadCommandFileLines(&stream);
    return 0;
}
