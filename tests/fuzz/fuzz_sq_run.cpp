// Fuzzes the Squirrel interpreter: programs that compile run under an instruction budget and end with a
// result or a script error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Squirrel/SqVM.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sq::VM vm;
    vm.SetPrintHandler([](std::string_view) {});
    vm.SetErrorPrintHandler([](std::string_view) {});
    vm.SetInstructionBudget(2000);
    sq::Value main;
    if (!vm.Compile(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", main))
        return 0;
    vm.Call(main, {vm.Root()});
    return 0;
}
