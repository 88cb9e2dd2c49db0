// The constant tables: unique names, scan codes in order, key codes that agree with their scan codes.
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include "Engine/DefineHandlers.h"
#include "Scripting/Library/ScriptLibrary.h"

using namespace Ferrox3D;

namespace {

// Reads every define as signed. A repeated name would keep only its last value, so uniqueness is
// checked on its own in the next test.
std::map<std::string, int32_t> Values(const CDefineHandlers& defines) {
    std::map<std::string, int32_t> values;
    for (const auto& define : defines.GetDefines())
        values[define.name] = define.GetSigned();
    return values;
}

// The total adds up the size of every group, so adding or removing any constant means changing
// this sum.
TEST(LibraryConstantsTest, NamesAreUniqueAndGroupsComplete) {
    CDefineHandlers defines;
    DefineLibraryConstants(defines);
    std::set<std::string> names;
    size_t scanCodes = 0, keyCodes = 0;
    for (const auto& define : defines.GetDefines()) {
        EXPECT_TRUE(names.insert(define.name).second) << define.name;
        // rfind from position 0 is a starts-with test; the bool adds 0 or 1 to the count.
        scanCodes += define.name.rfind("SDL_SCANCODE_", 0) == 0;
        keyCodes += define.name.rfind("SDLK_", 0) == 0;
    }
    EXPECT_EQ(scanCodes, 243u);
    EXPECT_EQ(keyCodes, 236u);
    EXPECT_EQ(defines.GetDefines().size(), 3u + 243 + 1 + 236 + 17 + 3 + 7 + 13);
}

TEST(LibraryConstantsTest, ScanCodesAscend) {
    CDefineHandlers defines;
    DefineLibraryConstants(defines);
    // Starts at -1 so a first scan code of 0 passes; each later one, in define order, must be
    // strictly larger.
    int32_t previous = -1;
    for (const auto& define : defines.GetDefines()) {
        if (define.name.rfind("SDL_SCANCODE_", 0) != 0)
            continue;
        EXPECT_GT(define.GetSigned(), previous) << define.name;
        previous = define.GetSigned();
    }
}

// A key code without a character is its key's scan code with bit 30 set.
TEST(LibraryConstantsTest, KeyCodesOfKeysWithoutCharacterMatchTheirScanCodes) {
    CDefineHandlers defines;
    DefineLibraryConstants(defines);
    std::map<std::string, int32_t> values = Values(defines);
    int checked = 0;
    // Only key codes with bit 30 set are checked. The name after the five characters of "SDLK_"
    // picks the scan code with the same suffix.
    for (const auto& [name, value] : values) {
        if (name.rfind("SDLK_", 0) != 0 || !(value & (1 << 30)))
            continue;
        auto scanCode = values.find("SDL_SCANCODE_" + name.substr(5));
        ASSERT_NE(scanCode, values.end()) << name;
        EXPECT_EQ(value & ~(1 << 30), scanCode->second) << name;
        ++checked;
    }
    EXPECT_EQ(checked, 236 - 71);  // all but SDLK_UNKNOWN and the 70 keys that type a character
}

TEST(LibraryConstantsTest, ColoursAreSignedLikeToColour) {
    CDefineHandlers defines;
    DefineLibraryConstants(defines);
    // No define may be unsigned, and orange must equal 0xFFFF7F00 read as a signed 32-bit value.
    for (const auto& define : defines.GetDefines())
        EXPECT_FALSE(define.isUnsigned) << define.name;
    EXPECT_EQ(Values(defines)["COLOUR_ORANGE"], static_cast<int32_t>(0xFFFF7F00u));
}

}  // namespace
