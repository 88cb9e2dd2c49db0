// Fuzzes the script class Stream: its reads over arbitrary bytes, in an order and with counts
// (negative and huge ones too) taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Engine/NativeState.h"
#include "Engine/ScriptStream.h"
#include "Scripting/Library/ScriptLibrary.h"

using namespace Ferrox3D;

namespace {

// Each plan byte picks one name modulo READ_COUNT; for example 15 % 14 picks "readString".
const char* const READS[] = {"readBytes", "readString", "readLine",  "readInt8",   "readUInt8",  "readInt16",
                             "readUInt16", "readInt32", "readUInt32", "readInt64", "readUInt64", "readFloat",
                             "readDouble", "close"};
constexpr size_t READ_COUNT = sizeof(READS) / sizeof(READS[0]);

CScripting& Library() {
    static CScripting* s_pScripting = [] {
        auto* pScripting = new CScripting;
        RegisterLibraryFunctions(*pScripting);
        return pScripting;
    }();
    return *s_pScripting;
}

// Maps the second plan byte to a readBytes count. selector % 4 of 0 gives 0..63, 1 gives -1 down
// to -253, 2 gives 2^40 and 3 gives INT64_MAX.
int64_t CountFrom(uint8_t selector) {
    switch (selector % 4) {
    case 0: return selector / 4;
    case 1: return -int64_t(selector);
    case 2: return int64_t(1) << 40;
    default: return INT64_MAX;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // Byte 0 gives 0..15 operations, then come two plan bytes per operation (method, count), then
    // the stream bytes. For example, data[0]=18 means 2 operations, plan bytes 1..4, and the
    // stream from byte 5.
    size_t operations = data[0] % 16;
    // Inputs too short for the plan are skipped, so the stream size below never underflows.
    if (size < 1 + 2 * operations)
        return 0;
    const uint8_t* pPlan = data + 1;
    const uint8_t* pBytes = pPlan + 2 * operations;
    CScripting& scripting = Library();
    ReflectedClass* pClass = scripting.GetGlobal()->GetStreamClass();
    Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(pBytes, size - 1 - 2 * operations));
    Strong<CScriptStream> pObject = Strong<CScriptStream>::Adopt(new CScriptStream(pStream));
    pObject->SetReflectedClass(pClass);
    for (size_t i = 0; i < operations; ++i) {
        const ReflectedFunction* pRead = pClass->GetFunction(READS[pPlan[2 * i] % READ_COUNT]);
        CArgumentArray arguments;
        // Only readBytes gets an argument; every other method is called with an empty argument
        // array.
        if (strcmp(pRead->GetName(), "readBytes") == 0)
            arguments.AddNumber(static_cast<long long>(CountFrom(pPlan[2 * i + 1])));
        // Each call builds a new native state but reuses pObject, so the reads advance through one
        // stream and a "close" is seen by every later read.
        CNativeState state(&scripting, nullptr, &arguments, pObject);
        pRead->Call(state);
    }
    return 0;
}
