// The native calling sequence from Squirrel: convert, call with the calling resource, push or raise.
#include "SquirrelScripting/SqNative.h"
#include <cstdio>
#include <exception>
#include "Engine/ArgumentArray.h"
#include "Engine/LastError.h"
#include "Engine/Limits.h"
#include "Engine/NativeState.h"
#include "SquirrelScripting/SqObjects.h"
#include "SquirrelScripting/SqScriptEnvironment.h"
#include "SquirrelScripting/SqScripting.h"
#include "SquirrelScripting/SqValues.h"

using namespace Ferrox3D;

namespace {

// -1 when the call failed (the text in error).
// With pResult the native's result goes there instead of onto the stack.
int RunNative(CSqScripting& scripting, const ScriptFunction& function, void* pUser, CBaseObject* pThis, int first,
              CReturnValue* pResult, char (&error)[LAST_ERROR_BUFFER]) {
    sq::VM& vm = scripting.GetVM();
    try {
        // Slots first through Top become arguments. Example: Top 4 and first 2 give 3 arguments; a
        // first past Top gives none.
        CArgumentArray arguments(vm.Top() >= first ? static_cast<size_t>(vm.Top() - first + 1) : 0);
        if (!SqValues::AddArguments(scripting, first, &arguments, error, sizeof(error)))
            return -1;
        CSqScriptEnvironment* pEnvironment = scripting.GetScriptEnvironment();
        // The native sees the resource of the innermost executing environment, or no resource when
        // the call comes from outside every environment.
        CNativeState state(scripting.GetScripting(), pEnvironment ? pEnvironment->GetResource() : nullptr,
                           &arguments, pThis);
        if (!function.Call(state, pUser)) {
            // The native's failure text is copied from the last-error buffer, which error is sized
            // to hold.
            snprintf(error, sizeof(error), "%s", GetLastError());
            return -1;
        }
        const CArgument* result = state.GetReturnValue();
        // With pResult set nothing is pushed. A native that returns no value adds nothing to
        // pResult, yet 0 is still returned.
        if (pResult) {
            if (result)
                pResult->Add(result);
            return 0;
        }
        // A missing or null result pushes nothing, so the script sees the call return no value.
        if (!result || result->IsNull())
            return 0;
        vm.Push(SqValues::ToSquirrel(scripting, result));
        return 1;
    } catch (const std::exception& e) {
        snprintf(error, sizeof(error), "%s", e.what());
    } catch (...) {
        snprintf(error, sizeof(error), "Native call failed");
    }
    // Only the exception handlers reach this line.
    return -1;
}

// Free variable 0 is the ScriptFunction pointer stored by MakeFunction, and free variable 1 is its
// user pointer.
const ScriptFunction& FunctionOf(sq::VM& vm) {
    return *static_cast<const ScriptFunction*>(vm.FreeVar(0).AsPointer());
}

// A static closure ignores this in slot 1 and takes its arguments from slot 2.
int StaticClosure(sq::VM& vm) { return SqNative::Call(vm, FunctionOf(vm), vm.FreeVar(1).AsPointer(), nullptr, 2); }

int MethodClosure(sq::VM& vm) {
    CSqScripting* pScripting = CSqScripting::Get(vm);
    if (!pScripting)
        return vm.Throw("the script engine has shut down");
    bool isBinding;
    // isBinding is set only for instances of this scripting's engine classes. pThis can still be
    // null for an instance whose object is destroyed or not yet bound.
    CBaseObject* pThis = SqObjects::Get(*pScripting, vm.At(1), &isBinding);
    if (!isBinding)
        return vm.Throw("the object is not a class instance");
    return SqNative::Call(vm, FunctionOf(vm), vm.FreeVar(1).AsPointer(), pThis, 2);
}

}  // namespace

namespace SqNative {

// Only raw pointers are stored, so the ScriptFunction and pUser must outlive every closure made
// here.
sq::Value MakeFunction(sq::VM& vm, const ScriptFunction* pFunction, void* pUser, bool isMethod) {
    return vm.NewNative(isMethod ? MethodClosure : StaticClosure, pFunction->GetName(),
                        {sq::Value::UserPointer(const_cast<ScriptFunction*>(pFunction)), sq::Value::UserPointer(pUser)});
}

// Returns the number of values pushed (0 or 1), or the VM's throw result carrying the native's
// error text.
int Call(sq::VM& vm, const ScriptFunction& function, void* pUser, CBaseObject* pThis, int first) {
    CSqScripting* pScripting = CSqScripting::Get(vm);
    if (!pScripting)
        return vm.Throw("the script engine has shut down");
    char error[LAST_ERROR_BUFFER];
    int results = RunNative(*pScripting, function, pUser, pThis, first, nullptr, error);
    return results >= 0 ? results : vm.Throw(error);
}

// Leaves the native's result in result and never pushes it. Success returns 0.
int Invoke(sq::VM& vm, const ScriptFunction& function, void* pUser, CBaseObject* pThis, int first, CReturnValue& result) {
    CSqScripting* pScripting = CSqScripting::Get(vm);
    if (!pScripting)
        return vm.Throw("the script engine has shut down");
    char error[LAST_ERROR_BUFFER];
    return RunNative(*pScripting, function, pUser, pThis, first, &result, error) >= 0 ? 0 : vm.Throw(error);
}

}  // namespace SqNative
