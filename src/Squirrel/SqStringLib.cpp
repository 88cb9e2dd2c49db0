// String library: format (SqFormat.cpp), the strips, split, escape, startswith, endswith and the regexp
// class (SqRegexpLib.cpp).
#include <bitset>
#include <cstdio>
#include <string>

#include "SqBaseLib.h"

namespace sq {

namespace {

std::string_view Text(VM& vm, int index) { return vm.At(index).As<String>()->View(); }

// A fixed ASCII set, independent of the C locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

size_t FirstNonSpace(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    return i;
}

// Never scans below `from`, so an all-space string gives from: "  " yields begin 2, end 2, and
// Strip returns an empty string.
size_t EndOfNonSpace(std::string_view s, size_t from) {
    size_t end = s.size();
    while (end > from && IsSpace(s[end - 1]))
        --end;
    return end;
}

int Strip(VM& vm) {
    std::string_view s = Text(vm, 2);
    vm.ChargeWork(s.size());
    size_t begin = FirstNonSpace(s);
    // The end comes from the first non-space byte, so the length never underflows.
    vm.Push(vm.MakeString(s.substr(begin, EndOfNonSpace(s, begin) - begin)));
    return 1;
}

int LStrip(VM& vm) {
    std::string_view s = Text(vm, 2);
    vm.ChargeWork(s.size());
    vm.Push(vm.MakeString(s.substr(FirstNonSpace(s))));
    return 1;
}

int RStrip(VM& vm) {
    std::string_view s = Text(vm, 2);
    vm.ChargeWork(s.size());
    vm.Push(vm.MakeString(s.substr(0, EndOfNonSpace(s, 0))));
    return 1;
}

// split(str, separators [, skipempty]): every character of `separators` ends a field.
int Split(VM& vm) {
    std::string_view s = Text(vm, 2);
    vm.ChargeWork(s.size() + Text(vm, 3).size());
    std::bitset<256> isSeparator;
    for (char c : Text(vm, 3))
        isSeparator.set(uint8_t(c));
    bool skipEmpty = vm.Top() >= 4 && !vm.At(4).IsFalse();
    Value parts = vm.NewArray();
    std::vector<Value>& items = parts.As<Array>()->items;
    size_t start = 0;
    // The loop also runs at i == size to emit the last field. For example, split("a,,b", ",")
    // gives "a", "", "b", or "a", "b" with skipempty. An empty string gives one empty field unless
    // skipempty is set.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && !isSeparator.test(uint8_t(s[i])))
            continue;
        if (i > start || !skipEmpty) {
            // The field count is capped at MAX_ARRAY_SIZE.
            if (items.size() >= MAX_ARRAY_SIZE)
                return vm.Throw("too many fields");
            items.push_back(vm.MakeString(s.substr(start, i - start)));
        }
        start = i + 1;
    }
    vm.Push(parts);
    return 1;
}

const char* EscapeOf(char c) {
    switch (c) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    case '\\': return "\\\\";
    case '"': return "\\\"";
    case '\'': return "\\'";
    // A NUL byte becomes \0 rather than \x00.
    case '\0': return "\\0";
    default: return nullptr;
    }
}

// The string as a literal would spell it: the result compiles back to the same bytes.
int Escape(VM& vm) {
    std::string_view s = Text(vm, 2);
    // Each byte grows to at most four bytes (\xNN), so this bound keeps the output within
    // MAX_STRING_LENGTH.
    if (s.size() > MAX_STRING_LENGTH / 4)
        return vm.Throw("string too long");
    vm.ChargeWork(s.size());
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (const char* escaped = EscapeOf(c)) {
            out += escaped;
        } else if (uint8_t(c) < 0x20 || uint8_t(c) >= 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(uint8_t(c)));
            out += hex;
        } else {
            out += c;
        }
    }
    vm.Push(vm.MakeString(out));
    return 1;
}

int StartsWith(VM& vm) {
    std::string_view s = Text(vm, 2), prefix = Text(vm, 3);
    vm.ChargeWork(prefix.size());
    // substr clamps to the string's length, so a prefix longer than the string compares unequal.
    vm.Push(Value(s.substr(0, prefix.size()) == prefix));
    return 1;
}

int EndsWith(VM& vm) {
    std::string_view s = Text(vm, 2), suffix = Text(vm, 3);
    vm.ChargeWork(suffix.size());
    // The size check comes first because substr with a position past the end throws.
    vm.Push(Value(s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix));
    return 1;
}

const NativeEntry STRINGS[] = {
    {"format", FormatString, -2, ".s"},
    {"strip", Strip, 2, ".s"},
    {"lstrip", LStrip, 2, ".s"},
    {"rstrip", RStrip, 2, ".s"},
    {"split", Split, -3, ".ssb"},
    {"escape", Escape, 2, ".s"},
    {"startswith", StartsWith, 3, ".ss"},
    {"endswith", EndsWith, 3, ".ss"},
};

}  // namespace

void RegisterStringLibrary(VM& vm) {
    RegisterNatives(vm, vm.Root(), STRINGS, sizeof STRINGS / sizeof STRINGS[0]);
    // The regexp class is registered together with the string functions.
    RegisterRegexpClass(vm);
}

}  // namespace sq
