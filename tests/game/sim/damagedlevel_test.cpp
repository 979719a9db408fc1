// A level whose data is damaged, met on the real engine: the level screen's game-loop window,
// the loader and the notice the player reads.
#include <string>

#include "engine/ui/text.h"
#include "game/app/notices.h"
#include "tests/game/screens/panelrun.h"

namespace {

class DamagedLevelTest : public panelrun::PanelRunTest {
protected:
    DamagedLevelTest()
    {
        // The game's own first script, for the looks of its small dialogs, going to the level.
        std::string mainloop = ostrand::test::ReadFileText(OSTRAND_SOURCE_DIR "/assets/scripts/mainloop.lua");
        mainloop.erase(mainloop.find("return function()"));
        run.Write("assets/scripts/mainloop.lua", mainloop + "return function() DoModal('scripts/bw_game_loop.lua') end");
    }
    ~DamagedLevelTest() override { ClearNotices(); }
};

// Story level 1 without its goal is not played: the game goes back towards the menu instead and
// tells the player which file is damaged.
TEST_F(DamagedLevelTest, ALevelWithoutAGoalIsNotPlayedAndThePlayerIsTold)
{
    const auto pack = run.dir.Path() / "bin/assets/config/levels/pack1.xml";
    std::string text = ostrand::test::ReadFileText(pack);
    size_t goal = text.find(" goal=\"900\"");
    ASSERT_NE(goal, std::string::npos);
    ostrand::test::WriteFileText(pack, text.erase(goal, 11));
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 0);
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopChild(platform, "loader") != nullptr; }, 20));
        EXPECT_EQ(TopChild(platform, "bwgameloop"), nullptr);
        EXPECT_EQ(TopChild(platform, "bwpanelstart"), nullptr);

        ShowPendingNotice(platform);
        EXPECT_EQ(platform.GetWindowManager()->GetTopModal()->GetName(), "notice");
        auto* message = dynamic_cast<TText*>(TopChild(platform, "message"));
        ASSERT_NE(message, nullptr);
        EXPECT_STREQ(message->GetLabel().CStr(), "The game's data is damaged: config/levels/pack1.xml. Please reinstall.");
        Press(platform, "ok");
        Frames(platform, 2);
        EXPECT_NE(platform.GetWindowManager()->GetTopModal()->GetName(), "notice");
        ShutDown();
    });
    std::string log = ostrand::test::ReadFileText(run.dir.Path() / "data/brasswick/logfile.txt");
    EXPECT_NE(log.find("ERROR: config/levels/pack1.xml: level1 \"goal\" is missing"), std::string::npos) << log;
}

}  // namespace
