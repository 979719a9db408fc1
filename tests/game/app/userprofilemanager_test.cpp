#include "game/app/userprofilemanager.h"

#include <filesystem>
#include <string>

#include "engine/data/prefs.h"
#include "engine/net/qxhiscores.h"
#include "tests/game/app/gametest.h"

namespace {

using gametest::GameTest;

class ProfileTest : public GameTest {
protected:
    TUserProfileManager* Restart() { return TUserProfileManager::Create(); }
};

// A screen that switches whenever asked.
struct SwitchingScreen : TScreenMode {
    bool IsFullScreen() override { return full; }
    bool SetFullScreen(bool on) override
    {
        full = on;
        return true;
    }
    void SetWindowSize(int, int, bool fullScreen) override { full = fullScreen; }
    bool full = false;
};

// The whole life of two players through the preference file on disk, each step read back by a
// manager started afresh.
TEST_F(ProfileTest, PlayersAreCreatedRenamedReloadedAndDeletedThroughThePreferenceFile)
{
    TUserProfileManager* profiles = Restart();
    EXPECT_EQ(profiles->GetNumUsers(), 0);
    EXPECT_EQ(StoredInt("curuser", -1), -1);

    profiles->CreateNewUser("Ann");
    EXPECT_EQ(StoredInt("curuser", -1), 0);
    for (const char* key : {"soundlevel", "musiclevel"})
        EXPECT_EQ(StoredInt(key, 0), 750) << key;
    EXPECT_EQ(StoredInt("soundoff", 0), 0);
    EXPECT_EQ(TUserData::Get()->mCurrLevel, 1u);

    profiles->ChangeCurrentUserName("Annie");
    profiles->GetPrefs()->SetInt("musiclevel", 300, 0, true);
    profiles = Restart();
    ASSERT_EQ(profiles->GetNumUsers(), 1);
    EXPECT_STREQ(profiles->GetCurrentUserName().CStr(), "Annie");
    char name[16] = "";
    profiles->GetHiscores()->SubmitScore(10, true);  // entered under the current player's name
    ASSERT_TRUE(profiles->GetHiscores()->GetScore(true, 0, nullptr, name, sizeof name, nullptr, nullptr, nullptr, 0));
    EXPECT_STREQ(name, "Annie");

    profiles->CreateNewUser("Bob");  // copies the current player's sound settings
    EXPECT_EQ(StoredInt("musiclevel", 1), 300);
    EXPECT_EQ(profiles->GetCurrentUser(), 1);

    profiles->SetCurrentUser(0);
    profiles->DeleteUser(0);
    profiles = Restart();
    ASSERT_EQ(profiles->GetNumUsers(), 1);
    EXPECT_EQ(profiles->GetCurrentUser(), 0);
    EXPECT_STREQ(profiles->GetUserName(0).CStr(), "Bob");

    profiles->DeleteUser(0);
    EXPECT_EQ(profiles->GetNumUsers(), 0);
    EXPECT_EQ(StoredInt("curuser", -1), -1);
    profiles->SetCurrentUser(3);  // out of range: nothing changes
    EXPECT_EQ(StoredInt("curuser", -1), -1);
}

// A file cut short can keep a player's progress but lose the name (names come late in a record):
// the player gets a name no one has, which can be changed as any other, and the cut file is kept
// aside and told as damaged.
TEST_F(ProfileTest, APlayerWhoseNameWasLostGetsOneThatCanBeChanged)
{
    TUserProfileManager* profiles = Restart();
    for (const char* name : {"Ann", "Player 3", "Cid"})
        profiles->CreateNewUser(name);
    TUserProfileManager::Destroy();
    const std::filesystem::path file = dir.Path() / "prefs.dat";
    const std::string whole = ostrand::test::ReadFileText(file);
    // The longest cut that keeps Cid's record but not Cid's name.
    size_t cut = whole.size();
    for (; cut > 0; --cut) {
        ostrand::test::WriteFileText(file, whole.substr(0, cut));
        TPrefs prefs(false);
        if (prefs.GetNumUsers() == 3 && prefs.GetString("name", "", 2).IsEmpty())
            break;
    }
    ASSERT_GT(cut, 0u);
    ASSERT_EQ(StoredInt("musiclevel", 2), 750) << "the progress before the name is there";

    profiles = Restart();
    EXPECT_STREQ(profiles->GetUserName(2).CStr(), "Player 4");
    EXPECT_STREQ(profiles->GetUserName(1).CStr(), "Player 3");
    EXPECT_TRUE(profiles->GetPrefs()->TakeUnreadNotice());
    EXPECT_TRUE(Logged("player 3 has no name (the file is damaged); calling the player \"Player 4\""));
    EXPECT_EQ(ostrand::test::ReadFileText(dir.Path() / "prefs.dat.bad"), whole.substr(0, cut));

    profiles->SetCurrentUser(2);
    ASSERT_TRUE(Run("ChangeCurrentUserName('Cid')"));
    profiles = Restart();
    EXPECT_STREQ(profiles->GetUserName(2).CStr(), "Cid");
    EXPECT_FALSE(profiles->GetPrefs()->TakeUnreadNotice());
}

// With no player selected a rename used to write "name" into the shared record.
TEST_F(ProfileTest, RenamingWithNoPlayerSelectedIsRefused)
{
    TUserProfileManager* profiles = Restart();
    profiles->CreateNewUser("Ann");
    profiles->SetCurrentUser(-1);
    ASSERT_TRUE(Run("ChangeCurrentUserName('Intruder')"));
    profiles = Restart();
    EXPECT_STREQ(profiles->GetPrefs()->GetString("name", "none", -1).CStr(), "none");
    EXPECT_STREQ(profiles->GetUserName(0).CStr(), "Ann");
    EXPECT_TRUE(Logged("ERROR: cannot rename the current player"));
}

// The options' switch stores the mode it switched to, and the next start opens in it.
TEST_F(ProfileTest, ToggleFullScreenStoresTheNewModeForTheNextStart)
{
    SwitchingScreen screen;
    TUserProfileManager::Create(&screen)->ApplyFullScreenSetting();
    EXPECT_TRUE(screen.full) << "a first start is full screen";
    EXPECT_EQ(Eval("ToggleFullScreen()"), "true");
    EXPECT_FALSE(screen.full);
    EXPECT_EQ(StoredInt("fullscreen", -1), 0);
    screen.full = true;
    TUserProfileManager::Create(&screen)->ApplyFullScreenSetting();
    EXPECT_FALSE(screen.full);
    TUserProfileManager::Destroy();  // before the screen it holds
}

TEST_F(ProfileTest, ScriptFunctionsOfTheMenus)
{
    TUserProfileManager* profiles = Restart();
    ASSERT_TRUE(Run("CreateNewUser('Ann')"));
    EXPECT_EQ(Eval("GetNumUsers()"), "1");

    struct { const char* text; const char* trimmed; } trims[] = {
        {"'   '", ""}, {"' word  '", "word"}, {"'  two words '", "two words"}, {"'\\ttab '", "\ttab"}};
    for (const auto& t : trims)
        EXPECT_EQ(Eval(std::string("TrimSpaces(") + t.text + ")"), t.trimmed) << t.text;

    EXPECT_EQ(Eval("IsNameInUse('Ann')"), "true");
    EXPECT_EQ(Eval("IsNameInUse('ann')"), "false");

    ASSERT_TRUE(Run("SetCurrentGameMode(2)"));
    EXPECT_EQ(profiles->GetGameMode(), 2);
    EXPECT_EQ(TUserData::Get()->mGameMode, 2);
    // Each game mode has a table of its own.
    profiles->GetHiscores()->SubmitScore(10, true);
    EXPECT_EQ(profiles->GetHiscores()->GetScoreCount(true), 1);
    ASSERT_TRUE(Run("SetCurrentGameMode(1)"));
    EXPECT_EQ(profiles->GetHiscores()->GetScoreCount(true), 0);
    ASSERT_TRUE(Run("SetCurrentGameMode(2)"));
    ASSERT_TRUE(Run("SetCurrentGameMode(4)"));
    EXPECT_EQ(profiles->GetGameMode(), 2);

    ASSERT_TRUE(Run("ToggleSoundMute()"));
    EXPECT_EQ(StoredInt("soundoff", 0), 1);
    EXPECT_STREQ(GetGameState()->GetState("mute").CStr(), "1");
    ASSERT_TRUE(Run("ToggleSoundMute()"));
    EXPECT_EQ(StoredInt("soundoff", 0), 0);

    EXPECT_EQ(Eval("ToggleFullScreen()"), "false");  // no window to switch

    // The functions leave with their objects: a late call finds nil, not a freed object.
    TUserProfileManager::Destroy();
    for (const char* name : {"GetNumUsers", "TrimSpaces", "GetCurrLevelNum", "SetCurrLevelNum"})
        EXPECT_EQ(Eval(name), "nil") << name;
}

}  // namespace
