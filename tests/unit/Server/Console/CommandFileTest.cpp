// "/commandline.txt": complete lines only, carriage returns dropped, NUL ends, long lines skipped.
#include <gtest/gtest.h>
#include "Server/Console/CommandFile.h"

using Lines = std::vector<std::string>;

namespace {
// The explicit size keeps embedded NUL bytes in the stream, so the NUL and UTF-16 cases reach the
// reader whole.
Lines Read(const std::string& bytes) {
    Ferrox3D::CMemoryStream stream(bytes.data(), bytes.size());
    return ReadCommandFileLines(&stream);
}
}  // namespace

TEST(CommandFile, Lines) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    };
    // The boundary is at 255: a 254-byte line with its line feed is kept, while a 255-byte one is
    // skipped with its line feed and reading goes on with "/ok". In the UTF-8 case, é (U+00E9)
    // fits in a byte and stays 0xE9, while € is above 255.
    const Case cases[] = {
        {"complete lines only", "/start a\nsay hi\n/stop", {"/start a", "say hi"}},
        {"carriage returns dropped", "/a\r\n\r\n/b\r\n", {"/a", "", "/b"}},
        {"byte-order mark", "\xEF\xBB\xBF/a\n", {"/a"}},
        {"NUL ends reading", std::string("/a\n/b\0/c\n", 9), {"/a"}},
        {"above 255 becomes ?", "/say \xC3\xA9\xE2\x82\xAC\n", {"/say \xE9?"}},
        {"UTF-16", std::string("\xFF\xFE/\0a\0\n\0", 8), {"/a"}},
        {"254 bytes plus line feed run", std::string(254, 'x') + "\n", {std::string(254, 'x')}},
        {"255 bytes plus line feed skipped", std::string(255, 'x') + "\n/ok\n", {"/ok"}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.bytes), c.lines) << c.name;
}
