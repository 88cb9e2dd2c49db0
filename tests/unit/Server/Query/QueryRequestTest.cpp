// The query request reader: well-formed requests of every shape, and the malformed ones it drops.
#include <gtest/gtest.h>
#include <vector>
#include "Server/Query/QueryRequest.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a request with a valid header: two 0xFF route bytes, the four magic bytes 'Z', 'G', 'P'
// and 0, and version byte 1, followed by the given tail.
Bytes Request(std::initializer_list<uint8_t> tail) {
    Bytes bytes = {0xFF, 0xFF, 'Z', 'G', 'P', 0, 1};
    bytes.insert(bytes.end(), tail);
    return bytes;
}

// The cases fix the field order. Types 0 and 7 end after the type byte. Type 1 reads a
// request-flags byte and then one field per flag: 1 adds an information byte, 4 adds a byte that
// is read and dropped, and 2 adds a player byte. Player flag 0x40 adds one more dropped byte. For
// example, {1, 0x0F, 0xFF, 0xAA, 0x42, 0xBB} yields information 0xFF, skips 0xAA, yields players
// 0x42, then skips 0xBB because 0x42 has bit 0x40. Flag 8 and the high bits add nothing.
TEST(QueryRequest, ReadsTheFieldsEachFlagAnnounces) {
    struct {
        const char* name;
        Bytes bytes;
        tQueryRequest expected;
    } cases[] = {
        {"type 0, nothing more", Request({0}), {0, 0, 0, 0}},
        {"type 7 ignores its flags", Request({7}), {7, 0, 0, 0}},
        {"type 1, no flags", Request({1, 0}), {1, 0, 0, 0}},
        {"information", Request({1, 1, 0x7F}), {1, 1, 0x7F, 0}},
        {"extra byte read and ignored", Request({1, 4, 0x99}), {1, 4, 0, 0}},
        {"players", Request({1, 2, 3}), {1, 2, 0, 3}},
        {"players with their extra byte", Request({1, 2, 0x43, 0x55}), {1, 2, 0, 0x43}},
        {"everything in order", Request({1, 0x0F, 0xFF, 0xAA, 0x42, 0xBB}), {1, 0x0F, 0xFF, 0x42}},
        {"high request flags are no fields", Request({1, 0xF0}), {1, 0xF0, 0, 0}},
        {"trailing bytes ignored", Request({1, 0, 9, 9, 9}), {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        tQueryRequest read;
        // ASSERT stops the case loop on a refused read, because the field checks below would
        // otherwise compare values that were never read.
        ASSERT_TRUE(ReadQueryRequest(c.bytes.data(), c.bytes.size(), read)) << c.name;
        EXPECT_EQ(read.m_Type, c.expected.m_Type) << c.name;
        EXPECT_EQ(read.m_RequestFlags, c.expected.m_RequestFlags) << c.name;
        EXPECT_EQ(read.m_InformationFlags, c.expected.m_InformationFlags) << c.name;
        EXPECT_EQ(read.m_PlayerFlags, c.expected.m_PlayerFlags) << c.name;
    }
}

// Each case is either one byte short of a field that its flags announce or has a wrong header
// byte. A single missing trailing byte is enough to refuse the whole request.
TEST(QueryRequest, RefusesEveryShortOrWrongRequest) {
    struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"route only", {0xFF, 0xFF}},
        {"one byte", {0xFF}},
        {"not routed here", {0xFF, 0xFE, 'Z', 'G', 'P', 0, 1, 0}},
        {"short magic", {0xFF, 0xFF, 'Z', 'G', 'P'}},
        {"wrong magic", {0xFF, 0xFF, 'Z', 'G', 'Q', 0, 1, 0}},
        {"no version", {0xFF, 0xFF, 'Z', 'G', 'P', 0}},
        {"version 2", {0xFF, 0xFF, 'Z', 'G', 'P', 0, 2, 0}},
        {"version 0", {0xFF, 0xFF, 'Z', 'G', 'P', 0, 0, 0}},
        {"no type", Request({})},
        {"type 1 without flags", Request({1})},
        {"information flags missing", Request({1, 1})},
        {"extra byte missing", Request({1, 4})},
        {"extra byte missing after information", Request({1, 5, 0x7F})},
        {"player flags missing", Request({1, 2})},
        {"byte after player flag 0x40 missing", Request({1, 2, 0x40})},
        {"everything but the last byte", Request({1, 0x0F, 0xFF, 0xAA, 0x42})},
    };
    for (const auto& c : cases) {
        tQueryRequest read;
        // 0xEE marks the output beforehand, so the check below can see whether a refused read
        // wrote to it.
        read.m_Type = 0xEE;
        EXPECT_FALSE(ReadQueryRequest(c.bytes.data(), c.bytes.size(), read)) << c.name;
        EXPECT_EQ(read.m_Type, 0xEE) << c.name << ": a refused request changes nothing";
    }
    tQueryRequest unused;
    // A null buffer must be refused even when its stated length is long enough for a full header.
    EXPECT_FALSE(ReadQueryRequest(nullptr, 8, unused));
}

}  // namespace
