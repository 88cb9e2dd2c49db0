// A module native (through INativeState and the plug-in slot) against the same engine native.
#include <benchmark/benchmark.h>
#include "KestroModule.h"
#include "Engine/ModuleWrappers.h"
#include "Engine/NativeState.h"
#include "Engine/Scripting.h"

using namespace Ferrox3D;

namespace {

// The engine-side baseline: it reads and returns through CNativeState directly.
bool EngineAdd(CNativeState* pState, int32_t, void*) {
    int32_t a, b;
    if (!pState->CheckNumber(0, a) || !pState->CheckNumber(1, b))
        return false;
    pState->ReturnNumber(a + b);
    return true;
}

// The module-side version goes through the INativeState interface. A failed ReturnInt32 (anything
// but MODULE_OK) counts as a failed call.
bool ModuleAdd(INativeState* pState, int32_t, void*) {
    int32_t a, b;
    if (!pState->CheckInt32(0, a) || !pState->CheckInt32(1, b))
        return false;
    return pState->ReturnInt32(a + b) == MODULE_OK;
}

// One call as a binding makes it once its values are converted: state, call, read the result.
int32_t CallOnce(CScripting& scripting, const ReflectedFunction& function, CArgumentArray& arguments) {
    // A fresh CNativeState is built for every call over the same argument array. The result stays
    // 0 if the call fails.
    CNativeState call(&scripting, nullptr, &arguments);
    int32_t result = 0;
    if (function.Call(call))
        call.GetReturnValue()->ToNumber(result);
    return result;
}

void Run(benchmark::State& state, const ReflectedFunction& function, CScripting& scripting) {
    // The arguments 20 and 22 are built once outside the loop, so only the call is timed. Each
    // call yields 42.
    CArgumentArray arguments(2);
    arguments.AddNumber(20);
    arguments.AddNumber(22);
    for (auto _ : state)
        benchmark::DoNotOptimize(CallOnce(scripting, function, arguments));
}

void EngineNative(benchmark::State& state) {
    CScripting scripting;
    Run(state, *scripting.GetGlobal()->RegisterFunction("add", "ii", EngineAdd), scripting);
}
BENCHMARK(EngineNative);

void ModuleNativeThroughInterface(benchmark::State& state) {
    CScripting scripting;
    IReflectedNamespace* pGlobal = WrapNamespace(scripting.GetGlobal());
    pGlobal->RegisterFunction("add", "ii", &ModuleAdd, nullptr);
    // The wrapper is released once registration is done. The module's function is then taken as
    // the last one registered in the global namespace.
    pGlobal->Release();
    Run(state, *scripting.GetGlobal()->GetFunctions().back(), scripting);
}
BENCHMARK(ModuleNativeThroughInterface);

}  // namespace
