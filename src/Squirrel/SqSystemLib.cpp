// System library: clock, time and date. Nothing here touches files, processes or the environment.
#include <ctime>

#include "SqBaseLib.h"

namespace sq {
namespace {

int Clock(VM& vm) {
    vm.Push(Value(double(std::clock()) / double(CLOCKS_PER_SEC)));
    return 1;
}

int Time(VM& vm) {
    vm.Push(Value(int64_t(std::time(nullptr))));
    return 1;
}

void SetField(VM& vm, const Value& table, const char* name, int value) {
    VM::RawSet(table, vm.MakeString(name), Value(int64_t(value)));
}

// date([time [, format]]): format 'u' gives UTC, 'l' (the default) local time, as a character ('u') or
// a one-letter string ("u"); month and yday count from 0.
int Date(VM& vm) {
    std::time_t when = vm.Top() >= 2 ? std::time_t(vm.At(2).ToInt()) : std::time(nullptr);
    int64_t format = 'l';
    if (vm.Top() >= 3) {
        const Value& f = vm.At(3);
        if (f.type() == Type::String)
            format = f.As<String>()->Length() == 1 ? f.As<String>()->CStr()[0] : 0;
        else
            format = f.ToInt();
        if (format != 'u' && format != 'l')
            return vm.Throw("invalid date format: expected 'u' or 'l'");
    }
    std::tm fields{};
    bool ok = format == 'u' ? gmtime_r(&when, &fields) != nullptr : localtime_r(&when, &fields) != nullptr;
    if (!ok)
        return vm.Throw("date out of range");
    Value t = vm.NewTable();
    SetField(vm, t, "sec", fields.tm_sec);
    SetField(vm, t, "min", fields.tm_min);
    SetField(vm, t, "hour", fields.tm_hour);
    SetField(vm, t, "day", fields.tm_mday);
    SetField(vm, t, "month", fields.tm_mon);
    VM::RawSet(t, vm.MakeString("year"), Value(int64_t(fields.tm_year) + 1900));
    SetField(vm, t, "wday", fields.tm_wday);
    SetField(vm, t, "yday", fields.tm_yday);
    vm.Push(t);
    return 1;
}

const NativeEntry SYSTEM[] = {
    {"clock", Clock, 1, ""},
    {"time", Time, 1, ""},
    {"date", Date, -1, ".nn|s"},
};

}  // namespace

void RegisterSystemLibrary(VM& vm) {
    RegisterNatives(vm, vm.Root(), SYSTEM, sizeof SYSTEM / sizeof SYSTEM[0]);
}

}  // namespace sq
