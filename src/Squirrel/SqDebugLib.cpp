// Base functions for error reporting and debugging: seterrorhandler, setdebughook, enabledebuginfo.
#include "SqBaseLib.h"

namespace sq {
namespace {

int SetErrorHandler(VM& vm) {
    vm.SetScriptErrorHandler(vm.At(2));
    return 0;
}

// The hook is kept so a later getter or the host can see it; this engine emits no debug events.
int SetDebugHook(VM& vm) {
    vm.SetDebugHook(vm.At(2));
    return 0;
}

// Line information is always compiled in, so there is nothing to switch.
int EnableDebugInfo(VM&) { return 0; }

const NativeEntry DEBUG_FUNCTIONS[] = {
    {"seterrorhandler", SetErrorHandler, 2, ".c|o"},
    {"setdebughook", SetDebugHook, 2, ".c|o"},
    {"enabledebuginfo", EnableDebugInfo, 2, ".."},
};

}  // namespace

void RegisterDebugFunctions(VM& vm) {
    RegisterNatives(vm, vm.Root(), DEBUG_FUNCTIONS, sizeof DEBUG_FUNCTIONS / sizeof DEBUG_FUNCTIONS[0]);
}

}  // namespace sq
