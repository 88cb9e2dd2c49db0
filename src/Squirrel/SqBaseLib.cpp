// Base library: global functions (print, error, type, array, assert, ...) and the root constants.
#include <cstdlib>

#include "SqBaseLib.h"
#include "SqFrames.h"

namespace sq {
namespace {

int Print(VM& vm) {
    std::string text = vm.ToString(vm.At(2));
    // The work charge is proportional to the text length and is taken before the text is printed.
    vm.ChargeWork(text.size());
    vm.Print(text);
    return 0;
}

int Error(VM& vm) {
    std::string text = vm.ToString(vm.At(2));
    vm.ChargeWork(text.size());
    vm.PrintError(text);
    return 0;
}

int TypeOfValue(VM& vm) {
    vm.Push(vm.MakeString(vm.TypeOf(vm.At(2))));
    return 1;
}

int MakeArray(VM& vm) {
    // The size is checked for negativity first, so the size_t cast below only sees non-negative
    // values; for example array(3, 0) passes both checks and yields three items, each 0.
    int64_t size = vm.At(2).ToInt();
    if (size < 0)
        return vm.Throw("negative size");
    if (size_t(size) > MAX_ARRAY_SIZE)
        return vm.Throw("array too big");
    vm.ChargeWork(uint64_t(size));
    Value array = vm.NewArray(size_t(size));
    // The optional third argument fills every slot; without it the items keep whatever NewArray
    // gave them.
    if (vm.Top() >= 3)
        for (Value& item : array.As<Array>()->items)
            item = vm.At(3);
    vm.Push(array);
    return 1;
}

int Assert(VM& vm) {
    // Only a false condition fails; any other value returns with nothing pushed.
    if (!vm.At(2).IsFalse())
        return 0;
    // A string message becomes the thrown value itself, while any other message type falls back to
    // the generic text.
    if (vm.Top() >= 3 && vm.At(3).type() == Type::String)
        return vm.ThrowValue(vm.At(3));
    return vm.Throw("assertion failed");
}

int GetRootTable(VM& vm) {
    vm.Push(vm.Root());
    return 1;
}

int SetRootTable(VM& vm) {
    // The previous root is returned, so a script can swap in its own table and later restore the
    // old one with a second call.
    Value old = vm.Root();
    vm.SetRoot(vm.At(2));
    vm.Push(old);
    return 1;
}

int GetConstTable(VM& vm) {
    vm.Push(vm.Consts());
    return 1;
}

int SetConstTable(VM& vm) {
    Value old = vm.Consts();
    vm.SetConsts(vm.At(2));
    vm.Push(old);
    return 1;
}

int Callee(VM& vm) {
    vm.Push(vm.CallingFunction());
    return 1;
}

int CompileString(VM& vm) {
    // The chunk name is optional, so "unnamedbuffer" is used when only the source is passed.
    std::string name = vm.Top() >= 3 ? vm.ToString(vm.At(3)) : "unnamedbuffer";
    Value closure;
    std::string_view source = vm.At(2).As<String>()->View();
    vm.ChargeWork(source.size());
    // On a failed compile the VM's last error value is rethrown as it stands.
    if (!vm.Compile(source, name, closure))
        return vm.ThrowValue(vm.LastError());
    vm.Push(closure);
    return 1;
}

int GetStackInfos(VM& vm) {
    // The level counts frames outward, for example level 1 describes the script that called
    // getstackinfos.
    int64_t level = vm.At(2).ToInt();
    std::vector<StackInfo> infos = vm.StackInfos();
    // level 0 is this native, 1 its caller
    if (level < 0 || size_t(level) >= infos.size())
        return 0;
    const StackInfo& info = infos[size_t(level)];
    Value t = vm.NewTable();
    VM::RawSet(t, vm.MakeString("func"), vm.MakeString(info.function));
    VM::RawSet(t, vm.MakeString("src"), vm.MakeString(info.source));
    VM::RawSet(t, vm.MakeString("line"), Value(int64_t(info.line)));
    // The locals are gathered for the same level that was used to index infos.
    VM::RawSet(t, vm.MakeString("locals"), vm.StackLocals(size_t(level)));
    vm.Push(t);
    return 1;
}

const NativeEntry GLOBALS[] = {
    {"print", Print, 2, ".."},
    {"error", Error, 2, ".."},
    {"type", TypeOfValue, 2, ".."},
    {"array", MakeArray, -2, ".n."},
    {"assert", Assert, -2, ".."},
    {"getroottable", GetRootTable, 1, ""},
    {"setroottable", SetRootTable, 2, ".t"},
    {"getconsttable", GetConstTable, 1, ""},
    {"setconsttable", SetConstTable, 2, ".t"},
    {"callee", Callee, 1, ""},
    {"compilestring", CompileString, -2, ".ss"},
    {"getstackinfos", GetStackInfos, 2, ".n"},
};

}  // namespace

void RegisterNatives(VM& vm, const Value& table, const NativeEntry* entries, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const NativeEntry& e = entries[i];
        // Each native is keyed by its own name, and the same name string is handed to the native
        // as its name.
        VM::RawSet(table, vm.MakeString(e.name), vm.NewNative(e.fn, e.name, {}, e.paramCheck, e.typeMask));
    }
}

void RegisterBaseLibrary(VM& vm) {
    // The element count is worked out from the array at compile time, so adding a row to GLOBALS
    // needs no other change.
    RegisterNatives(vm, vm.Root(), GLOBALS, sizeof GLOBALS / sizeof GLOBALS[0]);
    VM::RawSet(vm.Root(), vm.MakeString("_intsize_"), Value(int64_t(8)));
    VM::RawSet(vm.Root(), vm.MakeString("_floatsize_"), Value(int64_t(4)));
    VM::RawSet(vm.Root(), vm.MakeString("_charsize_"), Value(int64_t(1)));
    VM::RawSet(vm.Root(), vm.MakeString("_version_"), vm.MakeString("Squirrel 3.1 (kestro)"));
    VM::RawSet(vm.Root(), vm.MakeString("_versionnumber_"), Value(int64_t(310)));
    RegisterDefaultDelegates(vm);
    RegisterCollector(vm);
    RegisterMathLibrary(vm);
    RegisterStringLibrary(vm);
    RegisterDebugFunctions(vm);
    RegisterSystemLibrary(vm);
    RegisterBlobLibrary(vm);
}

}  // namespace sq
