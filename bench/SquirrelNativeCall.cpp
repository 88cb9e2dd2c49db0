// A native called from Squirrel through the reflection layer against a bare native closure doing the same work.
#include <benchmark/benchmark.h>
#include "Engine/NativeState.h"
#include "Engine/Scripting.h"
#include "SquirrelScripting/SqScriptEnvironment.h"
#include "SquirrelScripting/SqScripting.h"

using namespace Ferrox3D;

namespace {

// Must match the 1000 in the LOOP script. Run checks the loop's final result against
// CALLS_PER_ITERATION + 1.
constexpr int CALLS_PER_ITERATION = 1000;

bool AddNative(CNativeState* pState, int32_t, void*) {
    int32_t a, b;
    if (!pState->CheckNumber(0, a) || !pState->CheckNumber(1, b))
        return false;
    pState->ReturnNumber(a + b);
    return true;
}

int AddBare(sq::VM& vm) {
    // Stack slot 1 holds `this` (the `.` in the ".ii" check string), so the two integer arguments
    // sit at 2 and 3.
    int64_t a = vm.At(2).ToInt();
    int64_t b = vm.At(3).ToInt();
    // The sum is truncated to 32 bits, matching the int32 result of the reflected native.
    vm.Push(sq::Value(int64_t(static_cast<int32_t>(a + b))));
    return 1;
}

const char LOOP[] =
    "function loop(f) {\n"
    "  local sum = 0\n"
    "  for (local i = 1; i <= 1000; ++i) sum = f(i, 1)\n"
    "  return sum\n"
    "}\n";

class CBenchSquirrel {
public:
    // m_Scripting is declared before m_Squirrel, so it is constructed first and is already valid
    // when its address is passed here.
    CBenchSquirrel() : m_Squirrel(&m_Scripting) {
        m_Scripting.GetGlobal()->RegisterFunction("add", "ii", &AddNative);
        m_Squirrel.DefineClasses();
        m_pEnvironment = static_cast<CSqScriptEnvironment*>(m_Squirrel.CreateEnvironment("bench"));
        sq::VM& vm = m_Squirrel.GetVM();
        vm.NewSlot(m_pEnvironment->GetRoot(), vm.MakeString("addBare"), vm.NewNative(AddBare, "addBare", {}, 3, ".ii"));
        m_pEnvironment->DoString(LOOP, "loop.nut");
        // loop is looked up once and kept in m_Loop. Each Run then only looks up the function
        // being measured.
        sq::VM::RawGet(m_pEnvironment->GetRoot(), vm.MakeString("loop"), m_Loop);
    }
    ~CBenchSquirrel() { m_pEnvironment->Destroy(); }

    // Calls loop(<global name>) once: CALLS_PER_ITERATION calls of the function.
    bool Run(const char* function) {
        sq::VM& vm = m_Squirrel.GetVM();
        sq::Value f, result;
        return sq::VM::RawGet(m_pEnvironment->GetRoot(), vm.MakeString(function), f) &&
               m_Squirrel.Call(m_pEnvironment, m_Loop, {m_pEnvironment->GetRoot(), f}, &result) &&
               result.ToInt() == CALLS_PER_ITERATION + 1;
    }

private:
    CScripting m_Scripting;
    CSqScripting m_Squirrel;
    CSqScriptEnvironment* m_pEnvironment;
    sq::Value m_Loop;
};

void RunCalls(benchmark::State& state, const char* function) {
    CBenchSquirrel squirrel;
    for (auto _ : state) {
        if (!squirrel.Run(function)) {
            state.SkipWithError("the Squirrel loop failed");
            break;
        }
    }
    // Scaling by 1000 makes the reported item rate a rate of native calls rather than of loop
    // runs.
    state.SetItemsProcessed(state.iterations() * CALLS_PER_ITERATION);
}

void BM_ReflectedNative(benchmark::State& state) { RunCalls(state, "add"); }
void BM_BareNativeClosure(benchmark::State& state) { RunCalls(state, "addBare"); }

}  // namespace

BENCHMARK(BM_BareNativeClosure);
BENCHMARK(BM_ReflectedNative);
