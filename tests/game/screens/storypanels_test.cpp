// A story level played to a win and another to a fail through the start, win and fail panels.
#include "game/screens/bwpanelfail.h"
#include "game/screens/bwpanelstars.h"
#include "game/screens/bwpanelstatus.h"
#include "game/screens/bwpanelstart.h"
#include "game/screens/bwpanelwin.h"
#include "game/screens/bwpanelwinfp.h"
#include "game/screens/loader.h"
#include "engine/graphics/animatedsprite.h"
#include "engine/ui/text.h"
#include "engine/ui/windowtree.h"
#include "tests/game/screens/panelrun.h"

#include <regex>

namespace {

using panelrun::PanelRunTest;
using screenstest::Writes;

TUserData& StoryUser()
{
    return *TUserData::Get();
}

class StoryPanelsTest : public PanelRunTest {
protected:
    // The fade-in, then the introduction: it slides in with its button hidden, waits with the
    // button and the wink shown, and its exit resumes the game and starts the story timers.
    void StartThroughPanel(TPlatform& platform)
    {
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) != nullptr; }));
        TBWPanelStart* start = TopPanel<TBWPanelStart>(platform);
        EXPECT_TRUE(start->IsEntering());
        EXPECT_FALSE(Shown(platform, "start"));
        EXPECT_TRUE(GamePaused());
        // A stall of seconds moves the board by at most 0.06 s of its curve.
        os::AdvanceManualTime(5000);
        Frame(platform);
        EXPECT_TRUE(start->IsEntering());
        // A board of odd width: its left edge is the curve's x less half the width, rounded down.
        TWindow* board = TopChild(platform, "panel");
        board->SetSize(301, board->GetHeight());
        ASSERT_TRUE(FramesUntil(platform, [&] { return !start->IsEntering(); }, 40));
        EXPECT_TRUE(Shown(platform, "start"));
        EXPECT_TRUE(start->GetWink()->IsVisible());
        // The curve's end: the board centred on the screen, the overlay half dark.
        EXPECT_EQ(board->GetRect().left, 250);
        EXPECT_EQ(board->GetRect().top, 300 - board->GetHeight() / 2);
        EXPECT_NEAR(start->GetOverlayAlpha(), 0.5f, 0.01f);
        Frames(platform, 10);
        EXPECT_TRUE(GamePaused());

        writes.clear();
        Press(platform, "start");
        EXPECT_TRUE(start->IsLeaving());
        EXPECT_FALSE(Shown(platform, "start"));
        EXPECT_FALSE(start->GetWink()->IsVisible());
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) == nullptr; }, 40));
        EXPECT_FALSE(GamePaused());
        EXPECT_TRUE(Wrote("StoryModePlayTime", "1"));
        EXPECT_TRUE(Wrote("level1", "1"));
    }

    // The status panel has come up and follows the score and the clock; the stars stay away.
    void CheckStatusPanel(TPlatform& platform, uint32_t goal, uint32_t expert)
    {
        auto* status = dynamic_cast<TBWPanelStatus*>(TopChild(platform, "bwpanelstatus"));
        auto* stars = dynamic_cast<TBWPanelStars*>(TopChild(platform, "bwpanelstars"));
        ASSERT_NE(status, nullptr);
        ASSERT_NE(stars, nullptr);
        EXPECT_FALSE(status->GetSlide().IsMovingIn());
        EXPECT_EQ(status->GetRect().top, 540);
        EXPECT_EQ(stars->GetRect().top, -40);
        auto label = [&](const char* name) {
            auto* text = dynamic_cast<TText*>(TopChild(platform, name));
            return text ? std::string(text->GetLabel().CStr()) : std::string("<none>");
        };
        EXPECT_EQ(label("level"), "Level 1");
        // The dial and the score bar stand wholly inside the screen, where they can be read.
        const std::string tree = DescribeWindowTree(platform.GetWindowManager()->GetTopModal());
        std::smatch drawn;
        ASSERT_TRUE(std::regex_search(tree, drawn, std::regex(R"("drawn":(\[[^\]]*\]\}(,\{[^\]]*\]\})*\]))"))) << tree;
        const std::string pictures = drawn[1];
        EXPECT_NE(pictures.find(R"("name":"timer")"), std::string::npos) << pictures;
        EXPECT_NE(pictures.find(R"("name":"score bar")"), std::string::npos) << pictures;
        const std::regex rect(R"("rect":\[(-?\d+),(-?\d+),(-?\d+),(-?\d+)\])");
        for (auto it = std::sregex_iterator(pictures.begin(), pictures.end(), rect); it != std::sregex_iterator(); ++it) {
            const std::smatch& r = *it;
            SCOPED_TRACE(r.str());
            EXPECT_GE(std::stoi(r[1]), 0);
            EXPECT_GE(std::stoi(r[2]), 0);
            EXPECT_LE(std::stoi(r[3]), 800);
            EXPECT_LE(std::stoi(r[4]), 600);
            EXPECT_GT(std::stoi(r[3]), std::stoi(r[1]));
        }
        EXPECT_TRUE(Shown(platform, "open"));
        EXPECT_FALSE(Shown(platform, "upgradebutton"));
        ASSERT_GT(goal, 0u);
        ASSERT_GT(expert, goal);
        struct Case {
            uint32_t score;
            float timeLeft;  // share of the level time
            int goalFill, expertFill;  // share of the bar, in 52nds
            int dialFrame;  // of the dial's last frame
            bool expertShown;
        };
        int last = status->GetTimerDial()->GetFrameCount() - 1;
        float total = StoryUser().mLevelTime;
        // Half the goal, the goal, halfway to the expert target, beyond it.
        for (const Case& c : {Case{goal / 2, 1.0f, 26, 0, 0, false}, Case{goal, 0.5f, 52, 0, last / 2, true},
                 Case{goal + (expert - goal) / 2, 0.25f, 52, 26, static_cast<int>(0.75f * last), true},
                 Case{expert + 100, 0.0f, 52, 52, last, true}}) {
            StoryUser().GetWorkingRecord().mLevelScore = c.score;
            StoryUser().SetLevelTime(c.timeLeft * total);
            Frame(platform);
            SCOPED_TRACE(c.score);
            EXPECT_NEAR(status->GetGoalFill(), c.goalFill, 1);
            EXPECT_NEAR(status->GetExpertFill(), c.expertFill, 1);
            EXPECT_NEAR(status->GetTimerDial()->GetCurrentFrame(), c.dialFrame, 1);
            EXPECT_EQ(label("score"), std::to_string(c.score));
            EXPECT_EQ(label("goal_expert_score"), std::to_string(c.expertShown ? expert : goal));
            EXPECT_EQ(Shown(platform, "expert"), c.expertShown);
            EXPECT_EQ(Shown(platform, "goal"), !c.expertShown);
        }
        EXPECT_TRUE(Shown(platform, "closed"));
        EXPECT_FALSE(Shown(platform, "open"));

        // Degenerate targets: a goal of 0 with nothing earned stays empty; an expert target equal
        // to the goal and the score is full.
        struct Target {
            int32_t goal, expert;
            uint32_t score;
            int goalFill, expertFill;
        };
        for (const Target& t : {Target{0, 0, 0, 0, 0}, Target{0, 100, 50, 52, 26}, Target{300, 300, 300, 52, 52}}) {
            StoryUser().mGoal = t.goal;
            StoryUser().mExpert = t.expert;
            StoryUser().GetWorkingRecord().mLevelScore = t.score;
            Frame(platform);
            SCOPED_TRACE(t.goal);
            EXPECT_NEAR(status->GetGoalFill(), t.goalFill, 1);
            EXPECT_NEAR(status->GetExpertFill(), t.expertFill, 1);
        }
        StoryUser().mGoal = static_cast<int32_t>(goal);
        StoryUser().mExpert = static_cast<int32_t>(expert);

        // A level time of 0 shows the dial's first frame; more time left than the level has
        // hides the dial.
        struct Dial {
            float total, left;
            bool shown;
        };
        for (const Dial& d : {Dial{0.0f, 5.0f, true}, Dial{total, 1.5f * total, false}}) {
            StoryUser().mLevelTime = d.total;
            StoryUser().SetLevelTime(d.left);
            Frame(platform);
            SCOPED_TRACE(d.total);
            EXPECT_EQ(status->GetTimerDial()->IsVisible(), d.shown);
            if (d.shown) {
                EXPECT_EQ(status->GetTimerDial()->GetCurrentFrame(), 0);
            }
        }
        StoryUser().mLevelTime = total;
        StoryUser().SetLevelTime(total);
    }

    // Ends the level with the time up and the given score, and waits for the panel of the class.
    template <class T>
    T* EndLevel(TPlatform& platform, uint32_t score)
    {
        StoryUser().GetWorkingRecord().mLevelScore = score;
        StoryUser().SetLevelTime(0);
        FramesUntil(platform, [&] { return TopPanel<T>(platform) != nullptr; }, 400);
        return TopPanel<T>(platform);
    }

    // The start panel is pressed away and the level runs.
    void Begin(TPlatform& platform)
    {
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) != nullptr; }, 100));
        Press(platform, "start");
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) == nullptr; }, 40));
    }

    // The outcome of the last level report.
    std::string Outcome() const
    {
        Writes report = LastReport("LevelComplete");
        return report.size() > 3 ? report[3].second : "<none>";
    }
};

TEST_F(StoryPanelsTest, AWonLevelGoesOnByContinue)
{
    // The first level without its tutorial, which would hold the level open while it shows.
    run.Write("assets/config/levels/tutorial.xml", "<tutorials><levels/></tutorials>");
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 0);
        StartThroughPanel(platform);
        uint32_t goal = static_cast<uint32_t>(StoryUser().GetLevelGoal());
        uint32_t expert = static_cast<uint32_t>(StoryUser().GetLevelExpert());
        CheckStatusPanel(platform, goal, expert);
        auto* win = EndLevel<TBWPanelWin>(platform, goal);
        ASSERT_NE(win, nullptr);
        EXPECT_EQ(Outcome(), "0");
        EXPECT_EQ(StoryUser().mLevels[1].mBestScore, goal);
        EXPECT_FALSE(Shown(platform, "continue"));

        // Pressed twice while leaving: the exit restarts and its strings still run once.
        ASSERT_TRUE(FramesUntil(platform, [&] { return Shown(platform, "continue"); }, 40));
        Press(platform, "continue");
        Frames(platform, 10);
        Press(platform, "continue");
        ASSERT_TRUE(win->IsLeaving());
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelWin>(platform) == nullptr; }, 40));
        EXPECT_EQ(StoryUser().GetCurrLevelNum(), 2);
        EXPECT_EQ(StoryUser().mHighLevel, 2u);
        EXPECT_FALSE(GamePaused());
        EXPECT_TRUE(Wrote("LatestLevelStory", "2"));

        // Level 2 follows without the shop, with its own introduction.
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) != nullptr; }, 100));
        ShutDown();
    }, "--multiple");
}

// No code opens the won panel that ends the play; a window script may, and its "continue" leaves
// the level for the main menu's loader.
TEST_F(StoryPanelsTest, AWonPanelOfTheEndingKindLeavesForTheMainMenu)
{
    std::string script = ostrand::test::ReadFileText(OSTRAND_SOURCE_DIR "/assets/scripts/bw_panel_win.lua");
    for (auto [from, to] : {std::pair<std::string, std::string>{"BWPanelWin{", "BWPanelWinFP{"},
             {"HideWinPanel", "HideWinFPPanel"}}) {
        ASSERT_NE(script.find(from), std::string::npos) << from;
        script.replace(script.find(from), from.size(), to);
    }
    run.Write("assets/scripts/bw_panel_win.lua", script);
    run.Write("assets/config/levels/tutorial.xml", "<tutorials><levels/></tutorials>");
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 0);
        StartThroughPanel(platform);
        auto* win = EndLevel<TBWPanelWinFP>(platform, static_cast<uint32_t>(StoryUser().GetLevelGoal()));
        ASSERT_NE(win, nullptr);
        ASSERT_TRUE(FramesUntil(platform, [&] { return Shown(platform, "continue"); }, 40));
        Press(platform, "continue");
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelWinFP>(platform) == nullptr; }, 40));
        EXPECT_FALSE(GamePaused());
        EXPECT_EQ(Outcome(), "2");
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TLoader>(platform) != nullptr; }, 100));
        EXPECT_EQ(TUtils::Get()->mLoadPart, 1);
        ShutDown();
    }, "--multiple");
}

// Each ending of a story level plays its own sting: a missed goal the sad one, the goal and the
// expert score theirs. (An endless game ends with the expert's: the endless panels' test.)
TEST_F(StoryPanelsTest, EachEndingPlaysItsSting)
{
    run.Write("assets/config/levels/tutorial.xml", "<tutorials><levels/></tutorials>");
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 0);
        auto stings = [] {
            return std::vector<size_t>{screenstest::Plays("audio/music/stings/level_bad.ogg"),
                screenstest::Plays("audio/music/stings/level_goal.ogg"),
                screenstest::Plays("audio/music/stings/level_expert.ogg")};
        };
        Begin(platform);
        ASSERT_NE(EndLevel<TBWPanelFail>(platform, 10), nullptr);
        EXPECT_EQ(stings(), (std::vector<size_t>{1, 0, 0}));

        Press(platform, "tryagain");
        Begin(platform);
        ASSERT_NE(EndLevel<TBWPanelWin>(platform, static_cast<uint32_t>(StoryUser().GetLevelGoal())), nullptr);
        EXPECT_EQ(stings(), (std::vector<size_t>{1, 1, 0}));

        ASSERT_TRUE(FramesUntil(platform, [&] { return Shown(platform, "continue"); }, 40));
        Press(platform, "continue");
        Begin(platform);
        ASSERT_EQ(StoryUser().GetCurrLevelNum(), 2);
        ASSERT_NE(EndLevel<TBWPanelWin>(platform, static_cast<uint32_t>(StoryUser().GetLevelExpert())), nullptr);
        EXPECT_EQ(stings(), (std::vector<size_t>{1, 1, 1}));
        ShutDown();
    }, "--multiple");
}

TEST_F(StoryPanelsTest, AFailedLevelIsPlayedAgainByTryAgain)
{
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 0);
        StartThroughPanel(platform);
        auto* fail = EndLevel<TBWPanelFail>(platform, 10);
        ASSERT_NE(fail, nullptr);
        EXPECT_EQ(Outcome(), "1");
        EXPECT_EQ(StoryUser().mLevels[1].mBestScore, 0u);

        // "tryagain" hidden until the board is in; pressing it during the entry skips the wait.
        EXPECT_FALSE(Shown(platform, "tryagain"));
        Press(platform, "tryagain");
        EXPECT_TRUE(fail->IsLeaving());
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelFail>(platform) == nullptr; }, 40));
        EXPECT_FALSE(Shown(platform, "tryagain"));
        EXPECT_EQ(Outcome(), "3");
        EXPECT_EQ(StoryUser().GetCurrLevelNum(), 1);

        // The same level again, from a fresh record.
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) != nullptr; }, 100));
        EXPECT_EQ(StoryUser().GetLevelScore(), 0u);
        EXPECT_EQ(StoryUser().GetLevelTime(), StoryUser().mLevelTime);
        ShutDown();
    }, "--multiple");
}

}  // namespace
