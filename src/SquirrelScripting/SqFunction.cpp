// Calling Squirrel closures from the engine and engine functions from Squirrel.
#include "SquirrelScripting/SqFunction.h"
#include <utility>
#include <vector>
#include "Engine/ArgumentArray.h"
#include "Engine/LastError.h"
#include "Engine/Limits.h"
#include "SquirrelScripting/SqObjects.h"
#include "SquirrelScripting/SqScripting.h"
#include "SquirrelScripting/SqValues.h"

using namespace Ferrox3D;

namespace {

// The engine passes what it has: extra arguments are dropped and missing ones (without a default)
// are null, as in the other languages, so a handler may declare only the parameters it uses.
void FitArguments(const sq::Value& function, std::vector<sq::Value>& args) {
    // Only script closures have a prototype with a parameter count, so native closures get the
    // argument vector unchanged.
    if (function.type() != sq::Type::Closure)
        return;
    const sq::FuncProto& proto = *function.As<sq::Closure>()->proto;
    // The count is compared with the whole vector, including its leading root. Example: nparams 3
    // and ndefaults 1 give required 2. Five values are cut to 3, and a single value is padded to 2
    // with a null.
    size_t required = static_cast<size_t>(proto.nparams - proto.ndefaults);
    // A closure that takes varargs keeps every extra value. Trimming happens only when there are
    // more values than parameters.
    if (args.size() > static_cast<size_t>(proto.nparams) && !proto.varargs)
        args.resize(static_cast<size_t>(proto.nparams));
    else if (args.size() < required)
        args.resize(required);
}

}  // namespace

CSqFunction::CSqFunction(CSqScriptEnvironment* pEnvironment, tSquirrelStrongReference function)
    : m_pEnvironment(pEnvironment), m_Function(std::move(function)) {}

// Runs the held closure in this function's environment, converting engine arguments in and the
// Squirrel result out. It returns false when the VM is gone, the environment is destroyed or the
// script call fails.
bool CSqFunction::Call(CArgumentArray* pArguments, CReturnValue* pResult) {
    // A VM with no scripting object behind it is treated as shut down, so nothing is pushed into
    // it.
    CSqScripting* pScripting = m_Function.GetVM() ? CSqScripting::Get(*m_Function.GetVM()) : nullptr;
    if (!pScripting)
        return SetError("the script engine has shut down");
    if (m_pEnvironment && m_pEnvironment->IsDestroyed()) {
        LogError("sqvm: the resource has stopped.");
        return SetError("the resource has stopped");
    }
    Strong<CSqFunction> self(this);  // the call may drop the engine's last reference to this function
    size_t count = pArguments ? pArguments->GetArrayCount() : 0;
    std::vector<sq::Value> args;
    args.reserve(count + 1);
    // The first value becomes the closure's this: the environment's own root, or the shared root
    // for a function created outside any environment.
    args.push_back(m_pEnvironment ? m_pEnvironment->GetRoot() : pScripting->GetSharedRoot());
    for (size_t i = 0; i < count; ++i)
        args.push_back(SqValues::ToSquirrel(*pScripting, pArguments->GetAt(i)));
    // Fitting runs after conversion so the leading root is counted among the parameters.
    FitArguments(m_Function.Get(), args);
    sq::Value result;
    // A result is collected only when the caller asked for one. Reporting the error is left to
    // CSqScripting::Call.
    if (!pScripting->Call(m_pEnvironment, m_Function.Get(), args, pResult ? &result : nullptr))
        return false;
    if (pResult) {
        CArgument* pValue = SqValues::ToArgument(*pScripting, result);
        // A result that cannot be converted, such as one nested too deep, still yields one return
        // argument, marked undefined.
        pResult->AddAndOwn(pValue ? pValue : new CArgument(ARGUMENT_UNDEFINED));
    }
    return true;
}

namespace {

// Runs the engine function held (as an instance) in the closure's free variable.
int EngineFunctionClosure(sq::VM& vm) {
    CSqScripting* pScripting = CSqScripting::Get(vm);
    if (!pScripting)
        return vm.Throw("the script engine has shut down");
    // The free variable is the instance made by EngineFunction. If it no longer reaches a
    // function, the call quietly returns nothing.
    auto* pFunction = static_cast<CFunction*>(SqObjects::Get(*pScripting, vm.FreeVar(0)));
    if (!pFunction)
        return 0;
    // This default text is what the script sees if an exception is thrown before a conversion
    // writes its own message.
    char error[128] = "Function call failed";
    try {
        // Slot 1 holds this and arguments start at slot 2, so Top is enough capacity for every
        // argument.
        Strong<CArgumentArray> arguments = Strong<CArgumentArray>::Adopt(new CArgumentArray(vm.Top()));
        if (!SqValues::AddArguments(*pScripting, 2, arguments, error, sizeof(error)))
            return vm.Throw(error);
        CReturnValue result;
        // A failed invoke and a missing return value both return no value to the script rather
        // than raising an error.
        if (!pFunction->Invoke(arguments, &result) || !result.GetReturnArgument())
            return 0;
        vm.Push(SqValues::ToSquirrel(*pScripting, result.GetReturnArgument()));
        return 1;
    } catch (...) {
        return vm.Throw(error);
    }
}

}  // namespace

namespace SqFunctions {

// The closure is kept alive by a strong reference. The environment recorded is the innermost
// executing one, so later calls run in the resource that created the function. The caller receives
// the reference from new and must release it.
CSqFunction* MakeFunction(CSqScripting& scripting, const sq::Value& closure) {
    auto* pFunction = new CSqFunction(scripting.GetScriptEnvironment(),
                                      tSquirrelStrongReference(scripting.GetVMHandle(), closure));
    pFunction->SetReflectedClass(scripting.GetScripting()->GetFunctionClass());
    return pFunction;
}

// The native closure's free variable keeps the holder instance alive, and that instance's box
// keeps one reference to the engine function.
sq::Value EngineFunction(CSqScripting& scripting, CFunction* pFunction) {
    if (!pFunction)
        return sq::Value();
    sq::Value holder = scripting.ObjectValue(pFunction, scripting.GetScripting()->GetFunctionClass());
    // A null holder means the function class has no Squirrel type, so the null is returned in
    // place of a closure.
    if (holder.IsNull())
        return holder;
    return scripting.GetVM().NewNative(EngineFunctionClosure, "function", {holder});
}

}  // namespace SqFunctions
