// format(): printf-style conversions, each checked against the type of its argument before it is formatted.
#include <algorithm>
#include <cstdio>
#include <string>

#include "SqBaseLib.h"

namespace sq {
namespace {

constexpr size_t MAX_FORMAT_DIGITS = 2;  // width and precision stay below 100, so one conversion stays small

struct Conversion {
    std::string spec;  // "%" flags width precision, without the conversion letter
    bool leftAlign = false;
    int width = 0;
    int precision = -1;
    char letter = 0;
};

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads digits at `pos` into `value`; false when there are more than MAX_FORMAT_DIGITS.
bool ReadNumber(std::string_view fmt, size_t& pos, int& value) {
    size_t start = pos;
    value = 0;
    while (pos < fmt.size() && IsDigit(fmt[pos])) {
        if (pos - start >= MAX_FORMAT_DIGITS)
            return false;
        value = value * 10 + (fmt[pos++] - '0');
    }
    return true;
}

// Parses the conversion after the '%' at `pos`; returns an error text or null.
const char* ParseConversion(std::string_view fmt, size_t& pos, Conversion& c) {
    size_t start = pos;
    while (pos < fmt.size() && IsFlag(fmt[pos])) {
        c.leftAlign = c.leftAlign || fmt[pos] == '-';
        ++pos;
    }
    if (pos - start > 5)
        return "too many format flags";
    if (!ReadNumber(fmt, pos, c.width))
        return "width format too long";
    if (pos < fmt.size() && fmt[pos] == '.') {
        ++pos;
        if (!ReadNumber(fmt, pos, c.precision))
            return "precision format too long";
    }
    if (pos >= fmt.size())
        return "incomplete format";
    c.spec = "%";
    c.spec.append(fmt.substr(start, pos - start));
    c.letter = fmt[pos++];
    return nullptr;
}

void AppendPadded(std::string& out, std::string_view text, const Conversion& c) {
    if (c.precision >= 0 && text.size() > size_t(c.precision))
        text = text.substr(0, size_t(c.precision));
    size_t pad = size_t(c.width) > text.size() ? size_t(c.width) - text.size() : 0;
    if (!c.leftAlign)
        out.append(pad, ' ');
    out.append(text);
    if (c.leftAlign)
        out.append(pad, ' ');
}

bool IsNumber(const Value& v) { return v.type() == Type::Integer || v.type() == Type::Float; }

bool IsIntegerLetter(char c) { return c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'o'; }
bool IsFloatLetter(char c) { return c == 'f' || c == 'F' || c == 'e' || c == 'E' || c == 'g' || c == 'G'; }

// snprintf with a checked spec; the buffer fits the widest case (39 integer digits, 99 decimals, padding).
template <typename T>
void AppendPrinted(std::string& out, const std::string& spec, T value) {
    char buffer[512];
    int written = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
    if (written > 0)
        out.append(buffer, std::min(size_t(written), sizeof buffer - 1));
}

// Formats one argument; returns an error text or null.
const char* FormatOne(const Conversion& c, const Value& arg, std::string& out) {
    std::string spec = c.spec;
    if (IsIntegerLetter(c.letter)) {
        if (!IsNumber(arg))
            return "integer expected for the specified format";
        if (c.letter == 'd' || c.letter == 'i' || c.letter == 'u')  // '#' is only defined for o, x and X
            spec.erase(std::remove(spec.begin(), spec.end(), '#'), spec.end());
        AppendPrinted(out, spec + "ll" + c.letter, static_cast<long long>(arg.ToInt()));
    } else if (IsFloatLetter(c.letter)) {
        if (!IsNumber(arg))
            return "float expected for the specified format";
        AppendPrinted(out, spec + c.letter, double(arg.ToFloat()));
    } else if (c.letter == 'c') {
        if (!IsNumber(arg))
            return "integer expected for the specified format";
        Conversion oneByte = c;  // padded like a string, so a NUL byte is kept
        oneByte.precision = -1;
        char byte = char(uint8_t(arg.ToInt()));
        AppendPadded(out, std::string_view(&byte, 1), oneByte);
    } else if (c.letter == 's') {
        if (arg.type() != Type::String)
            return "string expected for the specified format";
        AppendPadded(out, arg.As<String>()->View(), c);
    } else {
        return "invalid format";
    }
    return nullptr;
}

}  // namespace

int FormatString(VM& vm) {
    std::string_view fmt = vm.At(2).As<String>()->View();
    std::string out;
    int next = 3;
    for (size_t pos = 0; pos < fmt.size();) {
        char ch = fmt[pos++];
        if (ch != '%') {
            out += ch;
            continue;
        }
        if (pos < fmt.size() && fmt[pos] == '%') {
            out += '%';
            ++pos;
            continue;
        }
        Conversion c;
        if (const char* error = ParseConversion(fmt, pos, c))
            return vm.Throw(error);
        if (next > vm.Top())
            return vm.Throw("not enough parameters for the given format string");
        if (const char* error = FormatOne(c, vm.At(next++), out))
            return vm.Throw(error);
        if (out.size() > MAX_STRING_LENGTH)
            return vm.Throw("string too long");
    }
    vm.ChargeWork(fmt.size() + out.size());
    vm.Push(vm.MakeString(out));
    return 1;
}

}  // namespace sq
