// The string library's `regexp` class: match, search, capture and subexpcount over SqRegex.
#include "SqBaseLib.h"
#include "SqRegex.h"

namespace sq {
namespace {

// Only its address is used, as the class tag given to NewNativeClass and checked by
// InstanceUserPointer.
const int REGEXP_TAG = 0;

// The class's release callback, which frees the instance's Regex.
void ReleaseRegex(void* p) { delete static_cast<Regex*>(p); }

// Index 1 is the instance. The result is null for an instance whose constructor has not succeeded,
// and every method checks for that.
Regex* Self(VM& vm) { return static_cast<Regex*>(vm.InstanceUserPointer(vm.At(1), &REGEXP_TAG)); }

int NotCompiled(VM& vm) { return vm.Throw("the regexp is not initialised"); }

int TooComplex(VM& vm) { return vm.Throw("the regular expression needs too many steps for this input"); }

int Construct(VM& vm) {
    // The work charged scales with the pattern's length before compiling.
    vm.ChargeWork(vm.At(2).As<String>()->Length());
    auto* re = new Regex();
    std::string error;
    // Compiling into a fresh Regex means a failed compile leaves any earlier pattern in place.
    if (!re->Compile(vm.At(2).As<String>()->View(), error)) {
        delete re;
        return vm.Throw(error);
    }
    if (Regex* old = Self(vm))  // the constructor called again: the instance keeps only the new pattern
        delete old;
    vm.SetInstanceUserPointer(vm.At(1), re);
    return 0;
}

// A group that took no part in the match gives begin and end of -1.
Value SpanTable(VM& vm, const Regex::Span& span) {
    Value t = vm.NewTable();
    VM::RawSet(t, vm.MakeString("begin"), Value(int64_t(span.begin)));
    VM::RawSet(t, vm.MakeString("end"), Value(int64_t(span.end)));
    return t;
}

// The optional start index of search and capture; false (with the error thrown) when out of range.
bool StartIndex(VM& vm, size_t length, size_t& start, int& thrown) {
    // A start equal to the length is allowed, so a search can find an empty match at the end.
    int64_t s = vm.Top() >= 3 ? vm.At(3).ToInt() : 0;
    if (s < 0 || uint64_t(s) > length) {
        thrown = vm.Throw("start index out of range");
        return false;
    }
    start = size_t(s);
    return true;
}

int Match(VM& vm) {
    Regex* re = Self(vm);
    if (!re)
        return NotCompiled(vm);
    std::vector<Regex::Span> spans;
    size_t steps = 0;
    Regex::Result r = re->MatchWhole(vm.At(2).As<String>()->View(), spans, steps);
    // Steps are charged even when the match gives up as too complex.
    vm.ChargeWork(steps);
    if (r == Regex::Result::TooComplex)
        return TooComplex(vm);
    vm.Push(Value(r == Regex::Result::Match));
    return 1;
}

// search() and capture(): null when nothing matches.
int Find(VM& vm, bool allGroups) {
    Regex* re = Self(vm);
    if (!re)
        return NotCompiled(vm);
    std::string_view text = vm.At(2).As<String>()->View();
    size_t start = 0;
    int thrown = 0;
    if (!StartIndex(vm, text.size(), start, thrown))
        return thrown;
    std::vector<Regex::Span> spans;
    size_t steps = 0;
    Regex::Result r = re->Search(text, start, spans, steps);
    vm.ChargeWork(steps);
    if (r == Regex::Result::TooComplex)
        return TooComplex(vm);
    if (r == Regex::Result::NoMatch) {
        vm.Push(Value());
        return 1;
    }
    if (!allGroups) {
        vm.Push(SpanTable(vm, spans[0]));
        return 1;
    }
    Value list = vm.NewArray();
    for (const Regex::Span& span : spans)
        list.As<Array>()->items.push_back(SpanTable(vm, span));
    vm.Push(list);
    return 1;
}

int Search(VM& vm) { return Find(vm, false); }
int Capture(VM& vm) { return Find(vm, true); }

int SubExpCount(VM& vm) {
    Regex* re = Self(vm);
    if (!re)
        return NotCompiled(vm);
    vm.Push(Value(int64_t(re->SpanCount())));
    return 1;
}

const NativeEntry REGEXP_METHODS[] = {
    {"constructor", Construct, 2, "xs"}, {"match", Match, 2, "xs"},     {"search", Search, -2, "xsn"},
    {"capture", Capture, -2, "xsn"},     {"subexpcount", SubExpCount, 1, "x"},
};

}  // namespace

void RegisterRegexpClass(VM& vm) {
    // The class is stored in the root table as "regexp", after each method in REGEXP_METHODS is
    // added as a member.
    Value cls = vm.NewNativeClass(Value(), &REGEXP_TAG, ReleaseRegex);
    for (const NativeEntry& e : REGEXP_METHODS)
        vm.AddMember(cls, vm.MakeString(e.name), vm.NewNative(e.fn, e.name, {}, e.paramCheck, e.typeMask));
    VM::RawSet(vm.Root(), vm.MakeString("regexp"), cls);
}

}  // namespace sq
