// Default delegates: the methods every number, string, table, array, function and weak reference has.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "SqBaseLib.h"

namespace sq {
namespace {

int Return(VM& vm, const Value& v) {
    // The value is pushed and 1 is returned as the count of results. Natives elsewhere return 0 to
    // push nothing and -1 to pass on a failed call.
    vm.Push(v);
    return 1;
}

// --- numbers and bools -------------------------------------------------------------------------

int NumToInteger(VM& vm) {
    const Value& self = vm.At(1);
    // A bool converts to 1 or 0; any other value goes through ToInt.
    if (self.type() == Type::Bool)
        return Return(vm, Value(int64_t(self.AsBool())));
    return Return(vm, Value(self.ToInt()));
}

int NumToFloat(VM& vm) {
    const Value& self = vm.At(1);
    if (self.type() == Type::Bool)
        return Return(vm, Value(self.AsBool() ? 1.0f : 0.0f));
    return Return(vm, Value(self.ToFloat()));
}

int AnyToString(VM& vm) { return Return(vm, vm.MakeString(vm.ToString(vm.At(1)))); }

int NumToChar(VM& vm) {
    char c = char(vm.At(1).ToInt());
    return Return(vm, vm.MakeString(std::string_view(&c, 1)));
}

int AnyWeakRef(VM& vm) {
    const Value& self = vm.At(1);
    // Weak references are made only for heap objects. Numbers, bools and null are returned as they
    // are.
    if (!self.IsObject())
        return Return(vm, self);
    return Return(vm, Value(WeakRefOf(self.AsObject())));
}

// --- strings -----------------------------------------------------------------------------------

std::string_view Str(VM& vm) { return vm.At(1).As<String>()->View(); }

int StrLen(VM& vm) { return Return(vm, Value(int64_t(Str(vm).size()))); }

int StrToInteger(VM& vm) {
    // The text is copied to get the terminating NUL that strtoll needs. Work is charged per byte.
    std::string text(Str(vm));
    vm.ChargeWork(text.size());
    // The base defaults to 10 and must lie in 2 to 36, the range strtoll accepts.
    int base = vm.Top() >= 2 ? int(vm.At(2).ToInt()) : 10;
    if (base < 2 || base > 36)
        return vm.Throw("invalid base");
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, base);
    // Empty text and trailing characters are rejected: "12x" fails. Leading whitespace is still
    // accepted by strtoll.
    if (end == text.c_str() || *end != '\0')
        return vm.Throw("cannot convert the string");
    return Return(vm, Value(int64_t(v)));
}

int StrToFloat(VM& vm) {
    std::string text(Str(vm));
    vm.ChargeWork(text.size());
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0')
        return vm.Throw("cannot convert the string");
    return Return(vm, Value(v));
}

// Resolves slice bounds: negative counts from the end; false when out of range.
bool SliceBounds(VM& vm, size_t length, int64_t& start, int64_t& end) {
    int64_t n = int64_t(length);
    start = vm.Top() >= 2 ? vm.At(2).ToInt() : 0;
    // A missing or null end means the full length. With length 10 and start -3, the bounds become
    // 7 to 10. Start 5 with end 3 is out of range.
    end = vm.Top() >= 3 && !vm.At(3).IsNull() ? vm.At(3).ToInt() : n;
    if (start < 0)
        start += n;
    if (end < 0)
        end += n;
    return start >= 0 && end >= start && end <= n;
}

int StrSlice(VM& vm) {
    std::string_view s = Str(vm);
    int64_t start, end;
    if (!SliceBounds(vm, s.size(), start, end))
        return vm.Throw("slice out of range");
    // The charge equals the number of bytes copied into the slice.
    vm.ChargeWork(uint64_t(end - start));
    return Return(vm, vm.MakeString(s.substr(size_t(start), size_t(end - start))));
}

int StrFind(VM& vm) {
    std::string_view s = Str(vm);
    int64_t from = vm.Top() >= 3 ? vm.At(3).ToInt() : 0;
    // from may equal the length; the search then runs over the empty tail.
    if (from < 0 || size_t(from) > s.size())
        return vm.Throw("invalid starting position");
    std::string_view needle = vm.At(2).As<String>()->View();
    size_t at = s.find(needle, size_t(from));
    // a naive search compares up to the needle's length at each position it passes
    size_t scanned = (at == std::string_view::npos ? s.size() : at + needle.size()) - size_t(from);
    // With a 100-byte string, from 10 and a 5-byte needle found at 40, the scan is 35 and the
    // charge 175. Not found, the charge is 90 × 5. An empty needle counts as length 1.
    vm.ChargeWork(uint64_t(scanned) * std::max<uint64_t>(1, needle.size()));
    // Returning 0 gives no value when the needle is absent.
    return at == std::string_view::npos ? 0 : Return(vm, Value(int64_t(at)));
}

int StrCase(VM& vm, bool upper) {
    std::string s(Str(vm));
    vm.ChargeWork(s.size());
    for (char& c : s)
        c = char(upper ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
    return Return(vm, vm.MakeString(s));
}
int StrToLower(VM& vm) { return StrCase(vm, false); }
int StrToUpper(VM& vm) { return StrCase(vm, true); }

// --- tables ------------------------------------------------------------------------------------

Table* Tab(VM& vm) { return vm.At(1).As<Table>(); }

int TabLen(VM& vm) { return Return(vm, Value(int64_t(Tab(vm)->Size()))); }

int TabRawGet(VM& vm) {
    Value out;
    if (!VM::RawGet(vm.At(1), vm.At(2), out))
        return vm.Throw("the index '" + vm.KeyText(vm.At(2)) + "' does not exist");
    return Return(vm, out);
}

int TabRawSet(VM& vm) {
    if (vm.At(2).IsNull())
        return vm.Throw("null cannot be used as index");
    Tab(vm)->Set(vm.At(2), vm.At(3));
    return Return(vm, vm.At(1));
}

int TabRawDelete(VM& vm) {
    Value out;
    if (!VM::RawGet(vm.At(1), vm.At(2), out))
        return 0;
    Tab(vm)->Remove(vm.At(2));
    return Return(vm, out);
}

int TabRawIn(VM& vm) { return Return(vm, Value(Tab(vm)->Find(vm.At(2)) != nullptr)); }

int TabClear(VM& vm) {
    vm.ChargeWork(Tab(vm)->Size());
    Tab(vm)->Clear();
    return Return(vm, vm.At(1));
}

int TabSetDelegate(VM& vm) {
    const Value& d = vm.At(2);
    uint64_t chain = 0;
    // The proposed delegate's chain is walked. Meeting this table again, including when a table is
    // made its own delegate, would form a loop. Work is charged by the chain length.
    for (Table* t = d.type() == Type::Table ? d.As<Table>() : nullptr; t; t = t->delegate.get(), ++chain)
        if (t == Tab(vm))
            return vm.Throw("delegate cycle");
    vm.ChargeWork(chain);
    // A non-table argument clears the delegate.
    Tab(vm)->delegate = d.type() == Type::Table ? d.As<Table>() : nullptr;
    return Return(vm, vm.At(1));
}

int TabGetDelegate(VM& vm) {
    Table* d = Tab(vm)->delegate.get();
    return d ? Return(vm, Value(d)) : 0;
}

int TabKeysOrValues(VM& vm, bool keys) {
    vm.ChargeWork(Tab(vm)->Size());
    Value result = vm.NewArray();
    auto& items = result.As<Array>()->items;
    Value k, v;
    // Next(0) starts the walk; each call returns the position to continue from, and a negative
    // position ends it.
    for (int64_t at = Tab(vm)->Next(0, k, v); at >= 0; at = Tab(vm)->Next(at, k, v))
        items.push_back(keys ? k : v);
    return Return(vm, result);
}
int TabKeys(VM& vm) { return TabKeysOrValues(vm, true); }
int TabValues(VM& vm) { return TabKeysOrValues(vm, false); }

// --- arrays ------------------------------------------------------------------------------------

std::vector<Value>& Items(VM& vm) { return vm.At(1).As<Array>()->items; }

int ArrLen(VM& vm) { return Return(vm, Value(int64_t(Items(vm).size()))); }

int ArrAppend(VM& vm) {
    // push is registered as another name for this function.
    if (Items(vm).size() >= MAX_ARRAY_SIZE)
        return vm.Throw("array too big");
    Items(vm).push_back(vm.At(2));
    return Return(vm, vm.At(1));
}

int ArrExtend(VM& vm) {
    vm.ChargeWork(vm.At(2).As<Array>()->items.size());
    // The other array is copied first, so that a.extend(a) does not insert a range from the same
    // vector it is growing.
    std::vector<Value> other = vm.At(2).As<Array>()->items;
    if (Items(vm).size() + other.size() > MAX_ARRAY_SIZE)
        return vm.Throw("array too big");
    Items(vm).insert(Items(vm).end(), other.begin(), other.end());
    return Return(vm, vm.At(1));
}

int ArrPop(VM& vm) {
    auto& items = Items(vm);
    if (items.empty())
        return vm.Throw("pop on a empty array");
    Value last = std::move(items.back());
    items.pop_back();
    return Return(vm, last);
}

int ArrTop(VM& vm) {
    if (Items(vm).empty())
        return vm.Throw("top() on a empty array");
    return Return(vm, Items(vm).back());
}

int ArrInsert(VM& vm) {
    auto& items = Items(vm);
    int64_t at = vm.At(2).ToInt();
    // at may equal the size, which appends. The charge counts the elements shifted.
    if (at < 0 || size_t(at) > items.size())
        return vm.Throw("index out of range");
    vm.ChargeWork(items.size() - size_t(at));
    items.insert(items.begin() + at, vm.At(3));
    return Return(vm, vm.At(1));
}

int ArrRemove(VM& vm) {
    auto& items = Items(vm);
    int64_t at = vm.At(2).ToInt();
    // Unlike insert, remove requires at to be strictly below the size.
    if (at < 0 || size_t(at) >= items.size())
        return vm.Throw("index out of range");
    vm.ChargeWork(items.size() - size_t(at));
    Value removed = items[size_t(at)];
    items.erase(items.begin() + at);
    return Return(vm, removed);
}

int ArrResize(VM& vm) {
    int64_t size = vm.At(2).ToInt();
    if (size < 0)
        return vm.Throw("negative size");
    if (size_t(size) > MAX_ARRAY_SIZE)
        return vm.Throw("array too big");
    Value fill = vm.Top() >= 3 ? vm.At(3) : Value();
    // The charge is the size difference either way. New slots get the fill value, which is null
    // when none is given.
    vm.ChargeWork(uint64_t(std::abs(size - int64_t(Items(vm).size()))));
    Items(vm).resize(size_t(size), fill);
    return Return(vm, vm.At(1));
}

int ArrReverse(VM& vm) {
    vm.ChargeWork(Items(vm).size());
    std::reverse(Items(vm).begin(), Items(vm).end());
    return Return(vm, vm.At(1));
}

int ArrSlice(VM& vm) {
    auto& items = Items(vm);
    int64_t start, end;
    if (!SliceBounds(vm, items.size(), start, end))
        return vm.Throw("slice out of range");
    vm.ChargeWork(uint64_t(end - start));
    Value result = vm.NewArray();
    result.As<Array>()->items.assign(items.begin() + start, items.begin() + end);
    return Return(vm, result);
}

int ArrClear(VM& vm) {
    vm.ChargeWork(Items(vm).size());
    Items(vm).clear();
    return Return(vm, vm.At(1));
}

int ArrFind(VM& vm) {
    const auto& items = Items(vm);
    for (size_t i = 0; i < items.size(); ++i)
        if (VM::Equal(items[i], vm.At(2))) {
            // The charge counts the positions scanned before the match.
            vm.ChargeWork(i);
            return Return(vm, Value(int64_t(i)));
        }
    vm.ChargeWork(items.size());
    return 0;
}

// Calls fn(this = root, args...) for the array helpers; false after an error.
bool CallBack(VM& vm, const Value& fn, std::initializer_list<Value> args, Value& result) {
    // The root table is passed as this, ahead of the caller's arguments.
    std::vector<Value> callArgs{vm.Root()};
    callArgs.insert(callArgs.end(), args.begin(), args.end());
    return vm.Call(fn, callArgs, &result);
}

int ArrMap(VM& vm) {
    vm.ChargeWork(Items(vm).size());
    // The callbacks run over a copy, so one that changes the array does not disturb the iteration.
    // -1 passes a failed call on.
    std::vector<Value> items = Items(vm);
    Value result = vm.NewArray();
    for (const Value& item : items) {
        Value mapped;
        if (!CallBack(vm, vm.At(2), {item}, mapped))
            return -1;
        result.As<Array>()->items.push_back(mapped);
    }
    return Return(vm, result);
}

int ArrApply(VM& vm) {
    vm.ChargeWork(Items(vm).size());
    std::vector<Value> items = Items(vm);
    for (size_t i = 0; i < items.size(); ++i) {
        Value mapped;
        if (!CallBack(vm, vm.At(2), {items[i]}, mapped))
            return -1;
        // Results are written back only within the current length, because a callback may have
        // shrunk the array.
        if (i < Items(vm).size())
            Items(vm)[i] = mapped;
    }
    return Return(vm, vm.At(1));
}

int ArrReduce(VM& vm) {
    vm.ChargeWork(Items(vm).size());
    std::vector<Value> items = Items(vm);
    // An empty array gives no value, and a single element is returned without calling f. For [1,
    // 2, 3] the result is f(f(1, 2), 3).
    if (items.empty())
        return 0;
    Value acc = items[0];
    for (size_t i = 1; i < items.size(); ++i)
        if (!CallBack(vm, vm.At(2), {acc, items[i]}, acc))
            return -1;
    return Return(vm, acc);
}

int ArrFilter(VM& vm) {
    vm.ChargeWork(Items(vm).size());
    std::vector<Value> items = Items(vm);
    Value result = vm.NewArray();
    for (size_t i = 0; i < items.size(); ++i) {
        Value keep;
        // The callback receives the index and the item; any result other than a false value keeps
        // the item.
        if (!CallBack(vm, vm.At(2), {Value(int64_t(i)), items[i]}, keep))
            return -1;
        if (!keep.IsFalse())
            result.As<Array>()->items.push_back(items[i]);
    }
    return Return(vm, result);
}

// Merge sort on a copy: any comparator, even an inconsistent or throwing one, leaves memory safe.
int ArrSort(VM& vm) {
    std::vector<Value> items = Items(vm);
    // One charge unit per merge pass plus one: n = 5 gives widths 1, 2 and 4, so passes = 4.
    uint64_t passes = 1;
    for (size_t width = 1; width < items.size(); width *= 2)
        ++passes;
    vm.ChargeWork(items.size() * passes);  // each merge pass moves and compares every item once
    std::vector<Value> scratch(items.size());
    bool failed = false;
    Value compare = vm.Top() >= 2 ? vm.At(2) : Value();
    auto less = [&](const Value& a, const Value& b) {
        // After a failure, less answers false, so the remaining merges just copy items without
        // further calls.
        if (failed)
            return false;
        if (compare.IsNull()) {
            int c = 0;
            try {
                c = vm.Compare(a, b);
            } catch (...) {
                failed = true;
            }
            // Without a comparator the VM's ordering is used, and an exception from it counts as a
            // failure.
            return c < 0;
        }
        Value r;
        if (!CallBack(vm, compare, {a, b}, r)) {
            failed = true;
            return false;
        }
        // A custom comparator signals "less" with a negative result.
        return r.ToInt() < 0;
    };
    for (size_t width = 1; width < items.size() && !failed; width *= 2) {
        for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
            size_t mid = std::min(lo + width, items.size()), hi = std::min(lo + 2 * width, items.size());
            size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi)
                scratch[out++] = less(items[b], items[a]) ? items[b++] : items[a++];
            while (a < mid)
                scratch[out++] = items[a++];
            while (b < hi)
                scratch[out++] = items[b++];
        }
        // After each swap, items holds runs of twice the previous width in sorted order.
        items.swap(scratch);
    }
    // On failure the array is left untouched, because only the copy was sorted.
    if (failed)
        return -1;
    Items(vm) = std::move(items);
    return Return(vm, vm.At(1));
}

// --- functions and weak references -------------------------------------------------------------

int FnCall(VM& vm) {
    std::vector<Value> args;
    // The arguments after the function are forwarded, the first becoming this. With none, the root
    // table serves as this.
    for (int i = 2; i <= vm.Top(); ++i)
        args.push_back(vm.At(i));
    if (args.empty())
        args.push_back(vm.Root());
    Value result;
    if (!vm.Call(vm.At(1), args, &result))
        return -1;
    return Return(vm, result);
}

int FnACall(VM& vm) {
    std::vector<Value> args = vm.At(2).As<Array>()->items;
    // The array's first element is used as this, so an empty array has no this and is refused.
    if (args.empty())
        return vm.Throw("wrong number of parameters");
    Value result;
    if (!vm.Call(vm.At(1), args, &result))
        return -1;
    return Return(vm, result);
}

int FnBindEnv(VM& vm) {
    const Value& self = vm.At(1);
    if (self.type() == Type::Closure) {
        Closure* original = self.As<Closure>();
        // The new closure shares the prototype and copies outers and defaults; only env differs.
        Closure* bound = vm.NewClosure(original->proto.get());
        Value holder(bound);
        bound->outers = original->outers;
        bound->defaults = original->defaults;
        bound->env = vm.At(2);
        return Return(vm, holder);
    }
    // Anything other than a script closure is returned unchanged.
    return Return(vm, self);
}

int WeakRefRef(VM& vm) {
    WeakRef* w = vm.At(1).As<WeakRef>();
    // A weak reference whose target is gone yields no value.
    return w->target ? Return(vm, Value(w->target)) : 0;
}

const NativeEntry NUMBER_METHODS[] = {
    {"tointeger", NumToInteger, 1, "n|b"}, {"tofloat", NumToFloat, 1, "n|b"}, {"tostring", AnyToString, 1, "."},
    {"tochar", NumToChar, 1, "n"},         {"weakref", AnyWeakRef, 1, "."},
};
const NativeEntry STRING_METHODS[] = {
    {"len", StrLen, 1, "s"},          {"tointeger", StrToInteger, -1, "sn"}, {"tofloat", StrToFloat, 1, "s"},
    {"tostring", AnyToString, 1, "."}, {"slice", StrSlice, -1, "sno|n"},     {"find", StrFind, -2, "ssn"},
    {"tolower", StrToLower, 1, "s"},  {"toupper", StrToUpper, 1, "s"},       {"weakref", AnyWeakRef, 1, "."},
};
const NativeEntry TABLE_METHODS[] = {
    {"len", TabLen, 1, "t"},           {"rawget", TabRawGet, 2, "t"},          {"rawset", TabRawSet, 3, "t"},
    {"rawdelete", TabRawDelete, 2, "t"}, {"rawin", TabRawIn, 2, "t"},          {"weakref", AnyWeakRef, 1, "."},
    {"tostring", AnyToString, 1, "."}, {"clear", TabClear, 1, "t"},            {"setdelegate", TabSetDelegate, 2, "tt|o"},
    {"getdelegate", TabGetDelegate, 1, "t"}, {"keys", TabKeys, 1, "t"},         {"values", TabValues, 1, "t"},
};
const NativeEntry ARRAY_METHODS[] = {
    {"len", ArrLen, 1, "a"},         {"append", ArrAppend, 2, "a"},   {"push", ArrAppend, 2, "a"},
    {"extend", ArrExtend, 2, "aa"},  {"pop", ArrPop, 1, "a"},         {"top", ArrTop, 1, "a"},
    {"insert", ArrInsert, 3, "an"},  {"remove", ArrRemove, 2, "an"},  {"resize", ArrResize, -2, "an"},
    {"sort", ArrSort, -1, "ac"},     {"reverse", ArrReverse, 1, "a"}, {"slice", ArrSlice, -1, "ano|n"},
    {"weakref", AnyWeakRef, 1, "."}, {"tostring", AnyToString, 1, "."}, {"clear", ArrClear, 1, "a"},
    {"map", ArrMap, 2, "ac"},        {"apply", ArrApply, 2, "ac"},    {"reduce", ArrReduce, 2, "ac"},
    {"filter", ArrFilter, 2, "ac"},  {"find", ArrFind, 2, "a"},
};
const NativeEntry FUNCTION_METHODS[] = {
    {"call", FnCall, -1, "c"},      {"pcall", FnCall, -1, "c"},     {"acall", FnACall, 2, "ca"},
    {"pacall", FnACall, 2, "ca"},   {"bindenv", FnBindEnv, 2, "c"}, {"weakref", AnyWeakRef, 1, "."},
    {"tostring", AnyToString, 1, "."}, {"getinfos", ClosureGetInfos, 1, "c"},
};
const NativeEntry WEAKREF_METHODS[] = {
    {"ref", WeakRefRef, 1, "w"}, {"weakref", AnyWeakRef, 1, "."}, {"tostring", AnyToString, 1, "."},
};

}  // namespace

void RegisterDefaultDelegates(VM& vm) {
    // Integers, floats and bools share one delegate, and so do closures and native closures.
    Value numbers = MakeDelegate(vm, NUMBER_METHODS);
    vm.DefaultDelegate(Type::Integer) = numbers;
    vm.DefaultDelegate(Type::Float) = numbers;
    vm.DefaultDelegate(Type::Bool) = numbers;
    vm.DefaultDelegate(Type::String) = MakeDelegate(vm, STRING_METHODS);
    vm.DefaultDelegate(Type::Table) = MakeDelegate(vm, TABLE_METHODS);
    vm.DefaultDelegate(Type::Array) = MakeDelegate(vm, ARRAY_METHODS);
    Value functions = MakeDelegate(vm, FUNCTION_METHODS);
    vm.DefaultDelegate(Type::Closure) = functions;
    vm.DefaultDelegate(Type::NativeClosure) = functions;
    vm.DefaultDelegate(Type::WeakRef) = MakeDelegate(vm, WEAKREF_METHODS);
    // The class, generator and thread delegates are registered after the built-in types.
    RegisterClassDelegates(vm);
    RegisterGeneratorDelegate(vm);
    RegisterThreads(vm);
}

}  // namespace sq
