// Fuzzes the Squirrel compiler: any source text compiles or is refused with an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Squirrel/SqVM.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sq::VM vm;
    sq::Value closure;
    vm.Compile(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", closure);
    return 0;
}
