// Tables of native functions for the base library and the default delegates of the built-in types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Squirrel/SqVM.h"

namespace sq {

struct NativeEntry {
    const char* name;
    NativeFn fn;
    int paramCheck;        // see NativeClosure::paramCheck
    const char* typeMask;  // see VM::ParseTypeMask
};

// Largest array `array()`, `resize()` and friends may create.
constexpr size_t MAX_ARRAY_SIZE = size_t(1) << 22;

void RegisterNatives(VM& vm, const Value& table, const NativeEntry* entries, size_t count);

// A new table holding the natives of one type's default delegate.
template <size_t N>
Value MakeDelegate(VM& vm, const NativeEntry (&entries)[N]) {
    Value table = vm.NewTable();
    RegisterNatives(vm, table, entries, N);
    return table;
}

void RegisterDefaultDelegates(VM& vm);
void RegisterClassDelegates(VM& vm);
void RegisterGeneratorDelegate(VM& vm);
void RegisterThreads(VM& vm);
void RegisterCollector(VM& vm);
void RegisterMathLibrary(VM& vm);
void RegisterDebugFunctions(VM& vm);
void RegisterSystemLibrary(VM& vm);
void RegisterBlobLibrary(VM& vm);
constexpr size_t MAX_BLOB_SIZE = size_t(1) << 26;
void RegisterRegexpClass(VM& vm);
int ClosureGetInfos(VM& vm);  // the closure delegate's getinfos()
int FormatString(VM& vm);  // the string library's format()
void RegisterStringLibrary(VM& vm);

}  // namespace sq
