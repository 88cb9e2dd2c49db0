// Fuzzes the HTTP request-target normaliser and the Range parser: a served path never leaves the root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include "Engine/Limits.h"
#include "Network/Web/HttpPath.h"
#include "Network/Web/HttpRange.h"

namespace {

// Unlike assert, abort still fires when NDEBUG is set, so every failed check is a crash the fuzzer
// reports.
void Check(bool condition) {
    if (!condition)
        abort();
}

// Every segment of a servable relative path is a plain name.
void CheckRelative(std::string_view relative) {
    // An empty path, or one with a leading or trailing slash, would give an absolute path or an
    // empty first or last segment, so these are refused up front.
    Check(!relative.empty() && relative.front() != '/' && relative.back() != '/');
    Check(relative.find('\\') == std::string_view::npos && relative.find('\0') == std::string_view::npos);
    size_t segments = 0;
    while (true) {
        // When no slash is left, find returns npos and substr takes the rest, so the last segment
        // is checked too; for example "a/b" checks "a", then "b", and stops with segments at 2.
        size_t slash = relative.find('/');
        std::string_view segment = relative.substr(0, slash);
        // A leading '.' rules out "." and ".." along with hidden names, so no segment can step out
        // of the root.
        Check(!segment.empty() && segment.front() != '.');
        ++segments;
        if (slash == std::string_view::npos)
            break;
        relative.remove_prefix(slash + 1);
    }
    Check(segments <= Ferrox3D::HTTP_MAX_PATH_SEGMENTS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    tHttpPath path;
    if (NormaliseRequestTarget(input, path) == HTTP_PATH_OK)
        CheckRelative(path.m_Relative);
    // Run only so a crash shows up; the result is ignored.
    TargetPathOf(input);
    // With fileSize 0 no range can satisfy last < fileSize, so any PARTIAL result there aborts.
    for (uint64_t fileSize : {uint64_t(0), uint64_t(1), uint64_t(1000), UINT64_MAX}) {
        uint64_t first = 0;
        uint64_t last = 0;
        if (ParseRange(input, fileSize, first, last) == HTTP_RANGE_PARTIAL)
            Check(first <= last && last < fileSize);
    }
    return 0;
}
