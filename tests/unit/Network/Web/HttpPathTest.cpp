// Request-target normalisation and Range parsing: what may be served, and what is refused unread.
#include <gtest/gtest.h>
#include <string>
#include "Engine/Limits.h"
#include "Network/Web/HttpPath.h"
#include "Network/Web/HttpRange.h"

namespace {

// m_Relative is given only for targets expected to be served; for refused targets it is null and
// only the result is checked.
struct tTargetCase {
    const char* m_Name;
    std::string m_Target;
    eHttpPathResult m_Result;
    const char* m_Relative;  // when served
};

// "too long" is "/" plus HTTP_MAX_TARGET letters, one character over the limit.
TEST(HttpPath, TargetsAreServedOrRefused) {
    const tTargetCase cases[] = {
        {"plain file", "/resources/r/ABC", HTTP_PATH_OK, "resources/r/ABC"},
        {"query ignored", "/a/b.txt?x=1&y=/../", HTTP_PATH_OK, "a/b.txt"},
        {"fragment ignored", "/a#../../x", HTTP_PATH_OK, "a"},
        {"escaped letters decoded", "/%41b%20c", HTTP_PATH_OK, "Ab c"},
        {"dot inside a name", "/a/b..c", HTTP_PATH_OK, "a/b..c"},
        {"root lists nothing", "/", HTTP_PATH_NOT_FOUND, nullptr},
        {"trailing slash is a folder", "/sig/", HTTP_PATH_NOT_FOUND, nullptr},
        {"dot dot", "/../server.xml", HTTP_PATH_BAD_REQUEST, nullptr},
        {"inner dot dot", "/resources/../../x", HTTP_PATH_BAD_REQUEST, nullptr},
        {"single dot", "/./x", HTTP_PATH_BAD_REQUEST, nullptr},
        {"hidden name", "/a/.secret", HTTP_PATH_BAD_REQUEST, nullptr},
        {"encoded dots", "/%2e%2e/x", HTTP_PATH_BAD_REQUEST, nullptr},
        {"encoded upper-case dot", "/a%2Etxt", HTTP_PATH_BAD_REQUEST, nullptr},
        {"encoded slash", "/a%2fb", HTTP_PATH_BAD_REQUEST, nullptr},
        {"encoded backslash", "/a%5cb", HTTP_PATH_BAD_REQUEST, nullptr},
        {"backslash", "/a\\..\\b", HTTP_PATH_BAD_REQUEST, nullptr},
        {"double slash", "//etc/passwd", HTTP_PATH_BAD_REQUEST, nullptr},
        {"inner empty segment", "/a//b", HTTP_PATH_BAD_REQUEST, nullptr},
        {"absolute form", "http://host/a", HTTP_PATH_BAD_REQUEST, nullptr},
        {"asterisk form", "*", HTTP_PATH_BAD_REQUEST, nullptr},
        {"empty", "", HTTP_PATH_BAD_REQUEST, nullptr},
        {"encoded NUL", "/a%00b", HTTP_PATH_BAD_REQUEST, nullptr},
        {"control byte", "/a\x01", HTTP_PATH_BAD_REQUEST, nullptr},
        {"broken escape", "/a%4", HTTP_PATH_BAD_REQUEST, nullptr},
        {"escape with non-hex", "/a%zz", HTTP_PATH_BAD_REQUEST, nullptr},
        {"too long", "/" + std::string(Ferrox3D::HTTP_MAX_TARGET, 'a'), HTTP_PATH_BAD_REQUEST, nullptr},
        {"too deep", [] {
             // The loop runs HTTP_MAX_PATH_SEGMENTS + 1 times, one segment too many; with a limit
             // of 3 it builds "/d/d/d/d".
             std::string deep;
             for (size_t i = 0; i <= Ferrox3D::HTTP_MAX_PATH_SEGMENTS; ++i)
                 deep += "/d";
             return deep;
         }(),
         HTTP_PATH_BAD_REQUEST, nullptr},
    };
    for (const tTargetCase& c : cases) {
        tHttpPath path;
        EXPECT_EQ(NormaliseRequestTarget(c.m_Target, path), c.m_Result) << c.m_Name;
        // Refused cases carry no path, so only the result is compared.
        if (c.m_Relative)
            EXPECT_EQ(path.m_Relative, c.m_Relative) << c.m_Name;
    }
}

// TargetPathOf only cuts at the first '?' or '#'. It keeps the case and the trailing slash, so
// "/sig/" survives here although NormaliseRequestTarget reports it as not found.
TEST(HttpPath, SignatureCheckSeesThePathWithoutItsQuery) {
    EXPECT_EQ(TargetPathOf("/SIG?x"), "/SIG");
    EXPECT_EQ(TargetPathOf("/sig/"), "/sig/");
    EXPECT_EQ(TargetPathOf("/sig#top"), "/sig");
}

// m_First and m_Last are inclusive byte offsets, compared only when the result is
// HTTP_RANGE_PARTIAL.
struct tRangeCase {
    const char* m_Header;
    uint64_t m_Size;
    eHttpRange m_Result;
    uint64_t m_First;
    uint64_t m_Last;
};

// Worked cases for a 10-byte file: "bytes=-3" is the last three bytes, 7 to 9; "5-100" clamps the
// end to 9; "-30" clamps to the whole file, 0 to 9. A start at or past the size, or a zero-length
// suffix, is unsatisfiable. Reversed bounds, several ranges, another unit, non-digits and a number
// too large for 64 bits all give HTTP_RANGE_NONE.
TEST(HttpRange, SingleByteRangesAgainstTheFileSize) {
    const tRangeCase cases[] = {
        {"bytes=0-0", 10, HTTP_RANGE_PARTIAL, 0, 0},
        {"bytes=2-5", 10, HTTP_RANGE_PARTIAL, 2, 5},
        {"bytes=2-", 10, HTTP_RANGE_PARTIAL, 2, 9},
        {"bytes=5-100", 10, HTTP_RANGE_PARTIAL, 5, 9},
        {"bytes=-3", 10, HTTP_RANGE_PARTIAL, 7, 9},
        {"bytes=-30", 10, HTTP_RANGE_PARTIAL, 0, 9},
        {" bytes= 1 - 2 ", 10, HTTP_RANGE_PARTIAL, 1, 2},
        {"bytes=10-", 10, HTTP_RANGE_UNSATISFIABLE, 0, 0},
        {"bytes=-0", 10, HTTP_RANGE_UNSATISFIABLE, 0, 0},
        {"bytes=0-", 0, HTTP_RANGE_UNSATISFIABLE, 0, 0},
        {"bytes=5-2", 10, HTTP_RANGE_NONE, 0, 0},
        {"bytes=0-1,4-5", 10, HTTP_RANGE_NONE, 0, 0},
        {"items=0-1", 10, HTTP_RANGE_NONE, 0, 0},
        {"bytes=a-b", 10, HTTP_RANGE_NONE, 0, 0},
        {"bytes=-", 10, HTTP_RANGE_NONE, 0, 0},
        {"bytes=99999999999999999999-", 10, HTTP_RANGE_NONE, 0, 0},
    };
    for (const tRangeCase& c : cases) {
        // The outputs are reset for every case and read only when the result is partial.
        uint64_t first = 0;
        uint64_t last = 0;
        eHttpRange result = ParseRange(c.m_Header, c.m_Size, first, last);
        EXPECT_EQ(result, c.m_Result) << c.m_Header;
        if (result == HTTP_RANGE_PARTIAL) {
            EXPECT_EQ(first, c.m_First) << c.m_Header;
            EXPECT_EQ(last, c.m_Last) << c.m_Header;
        }
    }
}

}  // namespace
