// A level of restaurant 1 played in the game-loop window through the real engine: its window
// manager, event pump and clock, the sample assets and the level screen's scripts.
#include "engine/os/messages.h"
#include "game/screens/bwpanelstars.h"
#include "game/screens/bwpanelstatus.h"
#include "game/screens/bwpaneltutorial.h"
#include "game/sim/bwflytext.h"
#include "tests/game/screens/panelrun.h"

namespace {

using LevelRunTest = panelrun::PanelRunTest;

TEST_F(LevelRunTest, FadeInStartTimeUpWinFadeOutAndTheSecondLevelWithoutTheShop)
{
    // The first level without its tutorial, which would hold the level open while it shows.
    run.Write("assets/config/levels/tutorial.xml", "<tutorials><levels/></tutorials>");
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 0);
        TUserData& data = *TUserData::Get();
        Frames(platform, 1);
        auto* loop = dynamic_cast<TBWGameLoop*>(TopChild(platform, "bwgameloop"));
        ASSERT_NE(loop, nullptr);
        ASSERT_NE(loop->GetLevel(), nullptr);
        EXPECT_GT(loop->GetFadeAlpha(), 0.9f);
        EXPECT_TRUE(TUtils::Get()->mTimers[TUtils::kGameTimer].IsPaused());
        auto* status = dynamic_cast<TBWPanelStatus*>(TopChild(platform, "bwpanelstatus"));
        auto* stars = dynamic_cast<TBWPanelStars*>(TopChild(platform, "bwpanelstars"));
        ASSERT_TRUE(status && stars);
        EXPECT_TRUE(status->GetSlide().IsMovingIn());
        EXPECT_FALSE(stars->GetSlide().IsMovingIn()) << "the stars show in the endless modes only";

        // The black fades away in half a second; then the start panel opens over the loop.
        Frames(platform, 30);
        EXPECT_EQ(loop->GetFadeAlpha(), 0.0f);
        Press(platform, "start");
        Frames(platform, 30);
        EXPECT_EQ(TopChild(platform, "start"), nullptr);
        EXPECT_FALSE(TUtils::Get()->mTimers[TUtils::kGameTimer].IsPaused());

        // The clock runs; the developer key G brings the score to the goal.
        float before = data.GetLevelTime();
        Frames(platform, 10);
        EXPECT_LT(data.GetLevelTime(), before);
        run.source->Inject(os::TMessage{0, os::kMsgKeyDown, 'G', 0});
        Frames(platform, 1);
        EXPECT_EQ(data.GetLevelScore(), static_cast<uint32_t>(data.GetLevelGoal()));
        // A shown tutorial keeps the finished level running until it hides.
        auto* tutorial = dynamic_cast<TBWPanelTutorial*>(TopChild(platform, "bwpaneltutorial"));
        ASSERT_NE(tutorial, nullptr);
        tutorial->Show();
        data.SetLevelTime(0.5f);
        Frames(platform, 40);
        EXPECT_EQ(data.GetLevelTime(), 0.0f);
        // The goal message flies for two seconds; the level ends once it is gone.
        EXPECT_EQ(TopChild(platform, "continue"), nullptr);
        Frames(platform, 80);
        EXPECT_EQ(TBWFlyText::GetLiveCount(), 0u);
        EXPECT_EQ(TopChild(platform, "next"), nullptr);
        tutorial->Hide();
        Frames(platform, 1);

        // Won: committed, and the win panel waits above the loop.
        EXPECT_EQ(data.mLevels[1].mBestScore, static_cast<uint32_t>(data.GetLevelGoal()));
        Press(platform, "continue");
        Frames(platform, 26);
        EXPECT_EQ(data.GetCurrLevelNum(), 2);
        EXPECT_EQ(data.mHighLevel, 2u);
        EXPECT_TRUE(status->GetSlide().IsMovingOut());

        // Fade to black, then level 2 starts at once (no shop after level 1).
        Frames(platform, 30);
        EXPECT_EQ(loop->GetNextStep(), TBWGameLoop::kStartLevel);
        ASSERT_NE(loop->GetLevel(), nullptr);
        EXPECT_GT(loop->GetFadeAlpha(), 0.5f);
        EXPECT_EQ(data.GetLevelTime(), data.mLevelTime);
        EXPECT_EQ(data.GetLevelScore(), 0u);
        Frames(platform, 30);
        EXPECT_NE(TopChild(platform, "start"), nullptr);

        ShutDown();
    }, "--multiple");
}

}  // namespace
