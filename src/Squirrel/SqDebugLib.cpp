// Base functions for error reporting and debugging: seterrorhandler, setdebughook, enabledebuginfo, and
// the closures' getinfos().
#include "SqBaseLib.h"
#include "SqFrames.h"

namespace sq {
namespace {

int SetErrorHandler(VM& vm) {
    vm.SetScriptErrorHandler(vm.At(2));
    return 0;
}

int SetDebugHook(VM& vm) {
    vm.SetDebugHook(vm.At(2));
    return 0;
}

// Scripts compiled afterwards carry the hook points; those compiled before never call the hook.
int EnableDebugInfo(VM& vm) {
    // Any argument other than a false value turns debug info on.
    vm.EnableDebugInfo(!vm.At(2).IsFalse());
    return 0;
}

void Put(VM& vm, const Value& table, const char* key, const Value& value) {
    VM::RawSet(table, vm.MakeString(key), value);
}

Value ScriptInfos(VM& vm, const Closure& closure) {
    const FuncProto& p = *closure.proto;
    Value t = vm.NewTable();
    Put(vm, t, "native", Value(false));
    Put(vm, t, "name", p.name);
    Put(vm, t, "src", p.source);
    Value parameters = vm.NewArray();
    for (const LocalInfo& local : p.locals)
        if (local.reg < p.nparams && local.start == 0)
            parameters.As<Array>()->items.push_back(local.name);
    Put(vm, t, "parameters", parameters);
    Value defaults = vm.NewArray();
    // The closure's default parameter values are copied into a new array.
    defaults.As<Array>()->items = closure.defaults;
    Put(vm, t, "defparams", defaults);
    Put(vm, t, "varargs", Value(int64_t(p.varargs ? 1 : 0)));
    return t;
}

Value NativeInfos(VM& vm, const NativeClosure& native) {
    Value t = vm.NewTable();
    Put(vm, t, "native", Value(true));
    Put(vm, t, "name", native.name);
    Put(vm, t, "paramscheck", Value(int64_t(native.paramCheck)));
    Value masks = vm.NewArray();
    for (uint32_t mask : native.typeMask)
        masks.As<Array>()->items.push_back(Value(int64_t(mask)));
    Put(vm, t, "typecheck", masks);
    return t;
}

const NativeEntry DEBUG_FUNCTIONS[] = {
    {"seterrorhandler", SetErrorHandler, 2, ".c|o"},
    {"setdebughook", SetDebugHook, 2, ".c|o"},
    {"enabledebuginfo", EnableDebugInfo, 2, ".."},
};

}  // namespace

void VM::CallDebugHook(int event, int line, const FuncProto& function) {
    Value hook = m_debugHook;
    // The hook receives the root table as this, then the event code, source name, line and
    // function name. Its result is ignored.
    Value args[5] = {m_root, Value(int64_t(event)), function.source, Value(int64_t(line)), function.name};
    Value ignored;
    m_inDebugHook = true;
    try {
        CallValue(hook, args, 5, ignored);
    } catch (const ScriptThrow&) {
        // The in-hook flag is cleared before a script error propagates, as well as after a normal
        // return.
        m_inDebugHook = false;
        throw;
    }
    m_inDebugHook = false;
}

int ClosureGetInfos(VM& vm) {
    const Value& self = vm.At(1);
    // FUNCTION_METHODS is installed for both closures and native closures, so self is one of those
    // two types.
    vm.Push(self.type() == Type::Closure ? ScriptInfos(vm, *self.As<Closure>())
                                         : NativeInfos(vm, *self.As<NativeClosure>()));
    return 1;
}

void RegisterDebugFunctions(VM& vm) {
    // The debug functions become globals in the root table.
    RegisterNatives(vm, vm.Root(), DEBUG_FUNCTIONS, sizeof DEBUG_FUNCTIONS / sizeof DEBUG_FUNCTIONS[0]);
}

}  // namespace sq
