// Range header parsing: one byte range at most, checked against the file size.
#include "Network/Web/HttpRange.h"

namespace {

// Digits only, no overflow; false for an empty text.
bool ParseNumber(std::string_view text, uint64_t& value) {
    // Parses a single "bytes=" range against a file size. The result is none for anything not
    // understood, unsatisfiable when the range starts past the end, and otherwise partial with
    // inclusive first and last bytes. At most 19 digits keeps values below 2^64.
    if (text.empty() || text.size() > 19)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

eHttpRange ParseRange(std::string_view header, uint64_t size, uint64_t& first, uint64_t& last) {
    constexpr std::string_view UNIT = "bytes=";
    header = Trim(header);
    if (header.substr(0, UNIT.size()) != UNIT)
        return HTTP_RANGE_NONE;
    std::string_view spec = Trim(header.substr(UNIT.size()));
    size_t dash = spec.find('-');
    // A comma means several ranges, which are not supported; the whole header is then ignored.
    if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos)
        return HTTP_RANGE_NONE;
    std::string_view from = Trim(spec.substr(0, dash));
    std::string_view to = Trim(spec.substr(dash + 1));
    uint64_t a = 0;
    uint64_t b = 0;
    if (from.empty()) {  // the last b bytes
        if (!ParseNumber(to, b))
            return HTTP_RANGE_NONE;
        if (b == 0 || size == 0)
            return HTTP_RANGE_UNSATISFIABLE;
        // Suffix form: "-500" on a 1000-byte file gives 500 to 999, while "-5000" covers the whole
        // file, 0 to 999.
        first = b >= size ? 0 : size - b;
        last = size - 1;
        return HTTP_RANGE_PARTIAL;
    }
    if (!ParseNumber(from, a) || (!to.empty() && !ParseNumber(to, b)) || (!to.empty() && b < a))
        return HTTP_RANGE_NONE;
    if (a >= size)
        return HTTP_RANGE_UNSATISFIABLE;
    first = a;
    // An open end, or one past the file, is clamped: "500-" and "500-2000" on 1000 bytes both give
    // 500 to 999.
    last = to.empty() || b >= size ? size - 1 : b;
    return HTTP_RANGE_PARTIAL;
}
