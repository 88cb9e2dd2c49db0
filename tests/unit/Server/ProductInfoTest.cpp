// The product facts agree with themselves: version text and numbers, games and their texts.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <set>
#include "Engine/ProductInfo.h"
#include "Server/UrboServer.h"

// The text must be the three numbers in decimal, joined by dots, with no padding or suffix.
TEST(ProductInfo, VersionTextMatchesItsNumbers) {
    EXPECT_EQ(std::to_string(SERVER_VERSION.m_Major) + "." + std::to_string(SERVER_VERSION.m_Minor) + "." +
                  std::to_string(SERVER_VERSION.m_Patch),
              SERVER_VERSION_TEXT);
}

TEST(ProductInfo, EveryGameTextFindsItsIdInAnyCase) {
    std::set<int> ids;
    for (const tGameInfo& game : GAMES) {
        // Fails if two games share an id, because set insertion returns false for a duplicate.
        EXPECT_TRUE(ids.insert(game.m_Id).second) << game.m_ConstantName;
        if (!game.m_ConfigText)
            continue;
        std::string upper = game.m_ConfigText;
        // The unsigned char parameter keeps std::toupper's argument in range for bytes above 0x7F.
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        EXPECT_EQ(FindGameId(game.m_ConfigText), game.m_Id);
        EXPECT_EQ(FindGameId(upper), game.m_Id);
    }
    EXPECT_EQ(FindGameId(DEFAULT_GAME_TEXT), GAME_URBO_A);
    // Lookup takes only whole config texts: an empty string, a prefix, a constant's name or an
    // unknown word gives -1.
    for (const char* unknown : {"", "urbo", "GAME_URBO_A", "kastro"})
        EXPECT_EQ(FindGameId(unknown), -1) << unknown;
}
