// Fuzzes the enumeration header reader: tokenizer, declarations, types, members and error recovery.
#include <cstddef>
#include <cstdint>
#include "Engine/DefineHandlers.h"
#include "Engine/Log.h"
#include "Engine/Stream.h"

namespace {
class CQuietLog : public Ferrox3D::ILogSink {
public:
    void WriteLine(Ferrox3D::eLogType, const char*) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CQuietLog s_Quiet;
    Ferrox3D::SetLogSink(&s_Quiet);
    Ferrox3D::CMemoryStream stream(data, size);
    Ferrox3D::CDefineHandlers defines;
    defines.Process(&stream, "fuzz.h");
    return 0;
}
