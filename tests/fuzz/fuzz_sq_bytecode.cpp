// Fuzzes the compiled-script reader: the input is Squirrel source, then a NUL, then 3-byte edits (offset
// low, offset high, xor). The source is compiled and written as bytecode, the edits damage it, and the
// result is read back; whatever the reader accepts runs under an instruction budget, never crashing.
// An input without a NUL is read as bytecode as it is.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Squirrel/SqVM.h"
#include "src/Squirrel/SqBytecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    sq::VM vm;
    vm.SetPrintHandler([](std::string_view) {});
    vm.SetErrorPrintHandler([](std::string_view) {});
    std::string bytes;
    size_t nul = input.find('\0');
    if (nul == std::string_view::npos) {
        bytes = std::string(sq::BYTECODE_MAGIC) + std::string(input);
    } else {
        sq::Value compiled;
        std::string error;
        if (!vm.Compile(input.substr(0, nul), "fuzz", compiled) || !sq::WriteBytecode(compiled, bytes, error))
            return 0;
        std::string_view edits = input.substr(nul + 1);
        for (size_t i = 0; i + 3 <= edits.size(); i += 3) {
            size_t offset = (uint8_t(edits[i]) | (size_t(uint8_t(edits[i + 1])) << 8)) % bytes.size();
            bytes[offset] = char(bytes[offset] ^ edits[i + 2]);
        }
    }
    sq::Value closure;
    std::string error;
    if (!sq::ReadBytecode(vm, bytes, closure, error))
        return 0;
    vm.SetInstructionBudget(2000);
    vm.Call(closure, {vm.Root()});
    return 0;
}
