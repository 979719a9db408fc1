/*
 * Checks the game's registered settings through GetConfig and the mode and medal lookups. SetUp
 * registers the settings before each test and TearDown clears them, so no test sees values left by
 * another.
 */
#include "game/app/gamesettings.h"

#include "engine/base/cipher.h"
#include "engine/system/settings.h"

#include <gtest/gtest.h>

namespace {

class GameSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterGameSettings(); }
    void TearDown() override { ClearSettings(); }
};

TEST_F(GameSettingsTest, NumberedModeAndMedalNamesCountFromOne)
{
    EXPECT_STREQ(GetConfig("qxgamemodename3").CStr(), "brasswick_endless_medium");
    EXPECT_STREQ(GetConfig("qxgamemedalname9").CStr(), "brasswick_superservice");
    EXPECT_STREQ(GetConfig("qxgamemodename1").CStr(), "brasswick_story");
    EXPECT_STREQ(GetConfig("qxgamemedalname1").CStr(), "brasswick_completed");
    // Numbered keys start at 1, so the 0 key and a key one past each last tested number must fall
    // back to the given default.
    for (const char* absent : {"qxgamemodename0", "qxgamemodename5", "qxgamemedalname0", "qxgamemedalname10"})
        EXPECT_STREQ(GetConfig(absent, "absent").CStr(), "absent") << absent;
}

TEST_F(GameSettingsTest, IdentityAndLookupTables)
{
    EXPECT_STREQ(GetConfig("gamename").CStr(), "brasswick");
    EXPECT_STREQ(GetConfig("qxgamehandle").CStr(), "brasswick");
    EXPECT_STREQ(GetGameModeName(2), "brasswick_endless_medium");
    EXPECT_EQ(GetGameModeName(-1), nullptr);
    // Mode lookups accept 0 to kGameModeCount - 1. Index 2 gives the name stored under
    // qxgamemodename3, one key number higher.
    EXPECT_EQ(GetGameModeName(kGameModeCount), nullptr);
    EXPECT_STREQ(GetGameMedalName(4), "brasswick_zib");
    // Medal lookups reject 0, unlike mode lookups, and also reject kGameMedalCount + 1.
    EXPECT_EQ(GetGameMedalName(0), nullptr);
    EXPECT_EQ(GetGameMedalName(kGameMedalCount + 1), nullptr);
}

// Stored preference and hiscore files are enciphered under the key text: a change between builds
// would make every player's saved file unreadable.
TEST_F(GameSettingsTest, TheKeyTextIsFixedTwelveBase64Characters)
{
    TString key = GetConfig("encryptionkey");
    ASSERT_EQ(key.Length(), 12);
    EXPECT_STREQ(key.CStr(), "Zb7qLw2KfR9x");
    // Each character must be in the standard base64 alphabet, so an edit that keeps 12 characters
    // but adds any other character still fails.
    for (int i = 0; i < key.Length(); ++i) {
        char c = key.CStr()[i];
        bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '+' || c == '/';
        EXPECT_TRUE(base64) << c;
    }
}

}  // namespace
