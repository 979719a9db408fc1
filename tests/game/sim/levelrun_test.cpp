// A level of restaurant 1 played in the game-loop window through the real engine: its window
// manager, event pump and clock, the sample assets and the level screen's scripts.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/os/messages.h"
#include "engine/os/time.h"
#include "engine/platform/inputevent.h"
#include "engine/platform/platform.h"
#include "engine/platform/settings.h"
#include "engine/script/windowscript.h"
#include "engine/ui/buttonbase.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "game/app/audiomanager.h"
#include "game/app/gamemain.h"
#include "game/app/gamesettings.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/userdata.h"
#include "game/app/userprofilemanager.h"
#include "game/app/utils.h"
#include "game/sim/bwgameloop.h"
#include "game/sim/bwlevel.h"
#include "tests/engine/platform/enginefixture.h"
#include "tests/game/sim/simtest.h"

namespace {

class LevelRunTest : public ::testing::Test {
protected:
    LevelRunTest()
    {
        os::UseManualClock(true);
        os::SetManualTime(100000);
        std::filesystem::copy(OSTRAND_SOURCE_DIR "/assets", run.dir.Path() / "bin/assets",
                              std::filesystem::copy_options::recursive);
        RegisterGameSettings();
        run.Write("assets/scripts/mainloop.lua", "return function() DoModal('scripts/bw_game_loop.lua') end");
    }
    ~LevelRunTest() override
    {
        ClearSettings();
        os::UseManualClock(false);
    }

    // The game's singletons as its main routine makes them, with a new player on level 1.
    static void SetUpGame(TPlatform& platform)
    {
        platform.SetWindowSize(800, 600, false);
        TResourceManager* resources = TResourceManager::Create();
        TUserProfileManager::Create()->CreateNewUser("Ann");
        TAudioManager::Create();
        TUtils::Create(platform.GetWindowScript()->GetState());
        TSpriteHolder::Create();
        RegisterGameWindowTypes(*platform.GetWindowManager());
        resources->LoadCursors();
        TUserData::Get()->SetCurrLevelNum(1);
        simtest::GrantCheats();
        ASSERT_TRUE(platform.GetWindowScript()->RunScript("scripts/mainloop.lua"));
    }
    static void ShutDown()
    {
        TSpriteHolder::Destroy();
        TUserProfileManager::Destroy();
        TUtils::Destroy();
        TAudioManager::Destroy();
        TResourceManager::Destroy();
    }

    // Frames of the game's main loop, 20 ms apart: each passes the events up to the idle event.
    static void Frames(TPlatform& platform, int count)
    {
        bool active = true;
        for (int i = 0; i < count; ++i) {
            os::AdvanceManualTime(20);
            for (;;) {
                TInputEvent event;
                platform.GetNextEvent(&event);
                HandleGameEvent(platform, event, active);
                if (event.kind == kEventIdle)
                    break;
            }
        }
    }

    // Presses the button of the topmost panel.
    static void Press(TPlatform& platform, const char* name)
    {
        TWindow* button = platform.GetWindowManager()->GetTopModal()->FindChild(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->IsKindOf(TButtonBase::ClassId()));
        static_cast<TButtonBase*>(button)->DoAction();
    }

    static TWindow* TopChild(TPlatform& platform, const char* name)
    {
        return platform.GetWindowManager()->GetTopModal()->FindChild(name);
    }

    ostrand::test::EngineRun run;
};

TEST_F(LevelRunTest, FadeInStartTimeUpWinFadeOutAndTheSecondLevelWithoutTheShop)
{
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform);
        TUserData& data = *TUserData::Get();
        Frames(platform, 1);
        auto* loop = dynamic_cast<TBWGameLoop*>(TopChild(platform, "bwgameloop"));
        ASSERT_NE(loop, nullptr);
        ASSERT_NE(loop->GetLevel(), nullptr);
        EXPECT_GT(loop->GetFadeAlpha(), 0.9f);
        EXPECT_TRUE(TUtils::Get()->mTimers[TUtils::kGameTimer].IsPaused());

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
        data.SetLevelTime(0.5f);
        Frames(platform, 40);
        EXPECT_EQ(data.GetLevelTime(), 0.0f);
        // The goal message flies for two seconds; the level ends once it is gone.
        EXPECT_EQ(TopChild(platform, "continue"), nullptr);
        Frames(platform, 80);

        // Won: committed, and the win panel waits above the loop.
        EXPECT_EQ(data.mLevels[1].mBestScore, static_cast<uint32_t>(data.GetLevelGoal()));
        Press(platform, "continue");
        Frames(platform, 26);
        EXPECT_EQ(data.GetCurrLevelNum(), 2);
        EXPECT_EQ(data.mHighLevel, 2u);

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
