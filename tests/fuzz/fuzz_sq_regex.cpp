// Fuzzes the regexp class's matcher: the first byte splits the input into a pattern and a subject; every
// pattern is either refused with an error or matched within the step budget, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/Squirrel/SqRegex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t split = std::min<size_t>(data[0], rest.size());
    sq::Regex re;
    std::string error;
    if (!re.Compile(rest.substr(0, split), error))
        return 0;
    std::string_view subject = rest.substr(split);
    std::vector<sq::Regex::Span> spans;
    size_t steps = 0;
    re.MatchWhole(subject, spans, steps);
    if (re.Search(subject, 0, spans, steps) == sq::Regex::Result::Match) {
        for (const sq::Regex::Span& s : spans)
            if (s.begin > s.end || s.end > long(subject.size()))
                __builtin_trap();
    }
    return 0;
}
