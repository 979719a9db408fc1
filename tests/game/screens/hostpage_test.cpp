// A page that hosts the game, as the sample scripts meet it through the game-state store: what they
// report as a level starts, scores, breaks and ends and as the game pauses, and the page's requests
// for the main menu and a restart, carried out on the next frame wherever the player is.
#include <utility>

#include "engine/data/prefs.h"
#include "game/screens/bwepanelfinish.h"
#include "game/screens/bwepanelstart.h"
#include "game/screens/bwpanelfail.h"
#include "game/screens/bwpanelstart.h"
#include "game/screens/bwpanelwin.h"
#include "game/screens/loader.h"
#include "game/screens/map.h"
#include "game/screens/shshoploop.h"
#include "tests/game/screens/panelrun.h"

namespace {

using panelrun::PanelRunTest;

TUserData& Player()
{
    return *TUserData::Get();
}

// The page's requests, each taken once when the store asks for it, and the reads of the state
// "restartbutton".
struct TPage {
    bool menu = false;
    bool restart = false;
    int restartButtonReads = 0;
};

class PageHandler : public TGameStateHandler {
public:
    explicit PageHandler(TPage& page) : mPage(page) {}
    bool OnSetState(const TString&, const TString&) override { return false; }
    TString GetState(const TString& name, const TString& value) override
    {
        if (name == "restartbutton")
            ++mPage.restartButtonReads;
        return value;
    }
    bool QueryJumpToMenu() override { return std::exchange(mPage.menu, false); }
    bool QueryRestartMode() override { return std::exchange(mPage.restart, false); }

private:
    TPage& mPage;
};

class HostPageTest : public PanelRunTest {
protected:
    HostPageTest()
    {
        // Without the first level's tutorial, which would hold the level open while it shows.
        run.Write("assets/config/levels/tutorial.xml", "<tutorials><levels/></tutorials>");
        FirstScreen("scripts/bw_game_loop.lua");
    }

    // The game's own first script, for its helpers and its way of hearing the page, opening the
    // screen of that script.
    void FirstScreen(const std::string& script)
    {
        std::string mainloop = ostrand::test::ReadFileText(OSTRAND_SOURCE_DIR "/assets/scripts/mainloop.lua");
        mainloop.erase(mainloop.find("return function()"));
        run.Write("assets/scripts/mainloop.lua", mainloop + "return function() DoModal('" + script + "') end");
    }

    void SetUpHosted(TPlatform& platform, int mode, const std::function<void()>& beforeScript = {})
    {
        SetUpGame(platform, mode, [&] {
            AddGameStateHandler(new PageHandler(page));
            if (beforeScript)
                beforeScript();
        });
    }

    // The values written to the state, in order.
    std::vector<std::string> Values(const std::string& name) const
    {
        std::vector<std::string> values;
        for (const auto& [state, value] : writes)
            if (state == name)
                values.push_back(value);
        return values;
    }

    template <class T>
    bool PanelUp(TPlatform& platform, int most = 400)
    {
        return FramesUntil(platform, [&] { return TopPanel<T>(platform) != nullptr; }, most);
    }

    // Through the introduction into the running level.
    void StartLevel(TPlatform& platform)
    {
        ASSERT_TRUE(FramesUntil(platform, [&] {
            return TopPanel<TBWPanelStart>(platform) != nullptr || TopPanel<TBWEPanelStart>(platform) != nullptr;
        }));
        ASSERT_TRUE(FramesUntil(platform, [&] { return Shown(platform, "start"); }, 60));
        Press(platform, "start");
        ASSERT_TRUE(FramesUntil(platform, [&] { return Shown(platform, "pause"); }, 60));
    }

    void EndStoryLevel(uint32_t score)
    {
        Player().GetWorkingRecord().mLevelScore = score;
        Player().SetLevelTime(0);
    }

    static void OpenPauseWindow(TPlatform& platform)
    {
        platform.GetWindowScript()->DoLuaString("DoModal( 'scripts/pause.lua' );");
        Frame(platform);
    }

    TPage page;
};

TEST_F(HostPageTest, AStoryLevelTellsItsModeItsScoreItsPauseAndTheBreakAfterIt)
{
    run.Run([this](TPlatform& platform) {
        SetUpHosted(platform, 0);
        ASSERT_TRUE(PanelUp<TBWPanelStart>(platform));
        EXPECT_EQ(Values("gamemode"), std::vector<std::string>{"brasswick_story"});
        StartLevel(platform);

        // Each change once, however many frames it stays.
        for (uint32_t score : {120u, 120u, 250u}) {
            Player().GetWorkingRecord().mLevelScore = score;
            Frames(platform, 3);
        }
        EXPECT_EQ(Values("score"), (std::vector<std::string>{"120", "250"}));

        OpenPauseWindow(platform);
        EXPECT_EQ(Values("pause"), std::vector<std::string>{"1"});
        Press(platform, "resume");
        Frames(platform, 3);
        EXPECT_EQ(Values("pause"), (std::vector<std::string>{"1", "0"}));

        // Won: the last score, then the break before level 2; the game goes on.
        EndStoryLevel(static_cast<uint32_t>(Player().GetLevelGoal()));
        ASSERT_TRUE(PanelUp<TBWPanelWin>(platform));
        EXPECT_EQ(Values("score"), (std::vector<std::string>{"120", "250", std::to_string(Player().GetLevelGoal())}));
        EXPECT_EQ(Values("breaknow"), std::vector<std::string>{"1"});
        EXPECT_TRUE(Values("gameover").empty());
        EXPECT_EQ(page.restartButtonReads, 0);
        ShutDown();
    }, "--multiple");
}

// The last story level won, a story level lost and an endless game over end the game; the panels
// that offer to try again read "restartbutton" and set it when the button is pressed.
TEST_F(HostPageTest, TheStorysEndALostLevelAndAnEndlessGameOverEndTheGame)
{
    struct Case {
        const char* what;
        int mode;
        int level;
        const char* gameMode;
        bool won;
    };
    for (const Case& c : {Case{"the last level won", 0, 50, "brasswick_story", true},
             Case{"a level lost", 0, 1, "brasswick_story", false},
             Case{"an endless game over", 1, 1, "brasswick_endless_easy", false}}) {
        SCOPED_TRACE(c.what);
        writes.clear();
        page = TPage();
        RegisterGameSettings();  // the engine's shutdown cleared them
        run.Run([&](TPlatform& platform) {
            SetUpHosted(platform, c.mode, [&] { Player().SetCurrLevelNum(c.level); });
            StartLevel(platform);
            EXPECT_EQ(Values("gamemode"), std::vector<std::string>{c.gameMode});
            if (c.mode != 0)
                Player().GetWorkingRecord().mEndlessAllowance = 0;
            else
                EndStoryLevel(c.won ? static_cast<uint32_t>(Player().GetLevelGoal()) : 0);
            bool ended = c.won ? PanelUp<TBWPanelWin>(platform)
                               : c.mode == 0 ? PanelUp<TBWPanelFail>(platform) : PanelUp<TBWEPanelFinish>(platform);
            ASSERT_TRUE(ended);
            EXPECT_EQ(Values("gameover"), std::vector<std::string>{"1"});
            EXPECT_TRUE(Values("breaknow").empty());
            if (!c.won) {
                EXPECT_EQ(page.restartButtonReads, 1);
                ASSERT_TRUE(FramesUntil(platform, [&] { return Shown(platform, "tryagain"); }, 60));
                Press(platform, "tryagain");
                EXPECT_EQ(Values("restartbutton"), std::vector<std::string>{"1"});
            }
            ShutDown();
        }, "--multiple");
    }
}

// A restart starts the level again from wherever the player is in it: playing, paused, or at
// the panel that ended it.
TEST_F(HostPageTest, ThePagesRestartStartsTheLevelAgainFromWhereverThePlayerIs)
{
    run.Run([this](TPlatform& platform) {
        SetUpHosted(platform, 0);
        StartLevel(platform);
        Player().GetWorkingRecord().mLevelScore = 300;
        Frames(platform, 2);

        auto restart = [&](const char* where) {
            SCOPED_TRACE(where);
            writes.clear();
            page.restart = true;
            Frame(platform);
            EXPECT_FALSE(page.restart) << "the request was not taken";
            ASSERT_TRUE(PanelUp<TBWPanelStart>(platform));
            EXPECT_EQ(Values("gamemode"), std::vector<std::string>{"brasswick_story"});
            EXPECT_EQ(Player().GetCurrLevelNum(), 1);
            EXPECT_EQ(Player().GetLevelScore(), 0u);
            StartLevel(platform);
        };
        restart("playing");

        OpenPauseWindow(platform);
        restart("paused");
        EXPECT_EQ(Values("pause"), std::vector<std::string>{"0"});

        EndStoryLevel(0);
        ASSERT_TRUE(PanelUp<TBWPanelFail>(platform));
        restart("lost");
        ShutDown();
    }, "--multiple");
}

// A menu request leaves the level as the pause window's "menu" does, through the loader of the
// main menu, the level's end reported as left and the player's progress saved.
TEST_F(HostPageTest, ThePagesMenuRequestLeavesTheLevelAsItsPauseWindowDoes)
{
    run.Run([this](TPlatform& platform) {
        SetUpHosted(platform, 0, [] { Player().SetCurrLevelNum(2); });
        StartLevel(platform);
        OpenPauseWindow(platform);
        writes.clear();
        page.menu = true;
        ASSERT_TRUE(PanelUp<TLoader>(platform, 100));
        EXPECT_EQ(TUtils::Get()->mLoadPart, 1);
        EXPECT_EQ(Values("pause"), std::vector<std::string>{"0"});
        EXPECT_EQ(LastReport("LevelComplete").at(3).second, "2");
        EXPECT_FALSE(GamePaused());
        TPrefs* prefs = TUserProfileManager::Get()->GetPrefs();
        EXPECT_EQ(prefs->GetInt("curlevel", 0, TUserProfileManager::Get()->GetCurrentUser()), 2);
        ShutDown();
    }, "--multiple");
}

// Outside a level the menu request closes the map for the main menu and leaves the shop by its
// own way to the menu; a restart there has no level to start and changes nothing.
TEST_F(HostPageTest, OutsideALevelTheMenuRequestLeavesTheScreenAndARestartIsDropped)
{
    struct Case {
        const char* script;
        std::function<bool(TPlatform&)> shown;
        std::function<bool(TPlatform&)> left;
    };
    for (const Case& c : {
             Case{"scripts/map.lua", [](TPlatform& p) { return TopPanel<TMap>(p) != nullptr; },
                  [](TPlatform& p) { return p.GetWindowManager()->GetTopModal() == nullptr ||
                                            TopPanel<TMap>(p) == nullptr; }},
             Case{"scripts/sh_shop_loop.lua", [](TPlatform& p) { return TopPanel<TSHShopLoop>(p) != nullptr; },
                  [](TPlatform& p) { return TopPanel<TLoader>(p) != nullptr && TUtils::Get()->mLoadPart == 1; }}}) {
        SCOPED_TRACE(c.script);
        FirstScreen(c.script);
        page = TPage();
        RegisterGameSettings();
        run.Run([&](TPlatform& platform) {
            SetUpHosted(platform, 0, [] { Player().SetCurrLevelNum(3); });
            ASSERT_TRUE(FramesUntil(platform, [&] { return c.shown(platform); }, 100));
            page.restart = true;
            Frames(platform, 20);
            EXPECT_FALSE(page.restart) << "the request was not taken";
            EXPECT_TRUE(c.shown(platform));
            page.menu = true;
            EXPECT_TRUE(FramesUntil(platform, [&] { return c.left(platform); }, 100));
            ShutDown();
        }, "--multiple");
    }
}

}  // namespace
