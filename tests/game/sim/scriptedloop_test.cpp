// Restaurant 1's first level won by the scripted player on the real engine: the level screen's
// game-loop window with its start, tutorial and win panels, every click a mouse event through the
// window manager.
#include "engine/ui/inputevent.h"
#include "game/screens/bwpanelstart.h"
#include "game/screens/bwpaneltutorial.h"
#include "game/screens/bwpanelwin.h"
#include "tests/game/screens/panelrun.h"
#include "tests/game/sim/scriptedplayer.h"

namespace {

using panelrun::PanelRunTest;

// Fixture over the panel-run harness, adding a click on a top-level window found by its name.
class ScriptedLoopTest : public PanelRunTest {
protected:
    // Clicks the middle, or whatever point the harness's Click picks, of the named window's screen
    // rectangle, and fails if no such window is on top.
    static void ClickOn(TPlatform& platform, const char* name)
    {
        TWindow* window = TopChild(platform, name);
        ASSERT_NE(window, nullptr) << name;
        Click(platform, window->GetScreenRect());
    }
};

TEST_F(ScriptedLoopTest, TheFirstLevelIsWonThroughTheGameLoopAndGoesOnToTheSecond)
{
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 0);
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) != nullptr; }));
        TBWPanelStart* start = TopPanel<TBWPanelStart>(platform);
        // The start panel is clicked only once its entrance has ended, allowing at most 60 frames
        // for that.
        ASSERT_TRUE(FramesUntil(platform, [&] { return !start->IsEntering(); }, 60));
        ClickOn(platform, "start");
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) == nullptr; }, 60));

        // The game loop and tutorial are found by window name; the level comes from the loop and
        // must exist before the player is built on it.
        auto* loop = dynamic_cast<TBWGameLoop*>(TopChild(platform, "bwgameloop"));
        auto* tutorial = dynamic_cast<TBWPanelTutorial*>(TopChild(platform, "bwpaneltutorial"));
        ASSERT_TRUE(loop && tutorial && loop->GetLevel());
        TBWLevel& level = *loop->GetLevel();
        // With this sink every press goes through the window manager, so a window over the level
        // gets the mouse first.
        scripted::ScriptedPlayer player(level, scripted::ThroughWindowManager(platform));
        ASSERT_TRUE(player.IsReady());
        // The first guest brings the tutorial, which this player skips.
        ASSERT_TRUE(FramesUntil(platform, [&] { return tutorial->IsShown(); }, 1500));
        ClickOn(platform, "skiptutorial");
        ASSERT_FALSE(tutorial->IsShown());

        const uint32_t goal = TUserData::Get()->GetLevelGoal();
        // The wait's predicate also drives the player: one Step per frame until a win panel shows
        // or the loop drops its level, for up to 30000 frames.
        ASSERT_TRUE(FramesUntil(platform, [&] {
            if (TopPanel<TBWPanelWin>(platform) || !loop->GetLevel())
                return true;
            player.Step();
            return false;
        }, 30000));
        EXPECT_GE(TUserData::Get()->GetLevelScore(), goal);
        EXPECT_GE(player.GetServings(), 10);
        ASSERT_NE(TopPanel<TBWPanelWin>(platform), nullptr);
        ASSERT_TRUE(FramesUntil(platform, [&] { return Shown(platform, "continue"); }, 100));
        ClickOn(platform, "continue");
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) != nullptr; }, 400));
        // Continuing from the win panel moves the player on to level 2.
        EXPECT_EQ(TUserData::Get()->GetCurrLevelNum(), 2);
        ShutDown();
    });
}

}  // namespace
