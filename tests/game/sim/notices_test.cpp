// What the player is told of damaged data and failing saves, on the real engine: the level
// screen's game-loop window, the loader and the notices with their script.
#include <unistd.h>

#include <string>

#include "engine/ui/text.h"
#include "game/app/notices.h"
#include "tests/game/screens/panelrun.h"

namespace {

class NoticesTest : public panelrun::PanelRunTest {
protected:
    NoticesTest()
    {
        // The game's own first script, for the looks of its small dialogs, going to the level.
        std::string mainloop = ostrand::test::ReadFileText(OSTRAND_SOURCE_DIR "/assets/scripts/mainloop.lua");
        mainloop.erase(mainloop.find("return function()"));
        run.Write("assets/scripts/mainloop.lua", mainloop + "return function() DoModal('scripts/bw_game_loop.lua') end");
    }
    ~NoticesTest() override { ClearNotices(); }

    // The text of the next notice, once shown; it is closed again with its button.
    static std::string Notice(TPlatform& platform)
    {
        ShowPendingNotice(platform);
        if (platform.GetWindowManager()->GetTopModal()->GetName() != "notice")
            return "<none>";
        auto* message = dynamic_cast<TText*>(TopChild(platform, "message"));
        std::string text = message ? message->GetLabel().CStr() : "<no text>";
        Press(platform, "ok");
        Frames(platform, 2);
        EXPECT_NE(platform.GetWindowManager()->GetTopModal()->GetName(), "notice");
        return text;
    }
};

// Story level 1 without its goal is not played: the game goes back towards the menu instead and
// tells the player which file is damaged.
TEST_F(NoticesTest, ALevelWithoutAGoalIsNotPlayedAndThePlayerIsTold)
{
    const auto pack = run.dir.Path() / "bin/assets/config/levels/pack1.xml";
    std::string text = ostrand::test::ReadFileText(pack);
    // Level 1's goal is its first one in the file, whatever its value.
    size_t goal = text.find(" goal=\"");
    ASSERT_NE(goal, std::string::npos);
    ostrand::test::WriteFileText(pack, text.erase(goal, text.find('"', goal + 7) + 1 - goal));
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 0);
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopChild(platform, "loader") != nullptr; }, 20));
        EXPECT_EQ(TopChild(platform, "bwgameloop"), nullptr);
        EXPECT_EQ(TopChild(platform, "bwpanelstart"), nullptr);

        EXPECT_EQ(Notice(platform), "The game's data is damaged: config/levels/pack1.xml. Please reinstall.");
        ShutDown();
    });
    std::string log = ostrand::test::ReadFileText(run.dir.Path() / "data/brasswick/logfile.txt");
    EXPECT_NE(log.find("ERROR: config/levels/pack1.xml: level1 \"goal\" is missing"), std::string::npos) << log;
}

// Saves that keep failing (here the temporary file cannot be made) are told to the player once;
// a save that succeeds in between makes the next failure news again.
TEST_F(NoticesTest, FailingSavesAreToldOnce)
{
    const auto blocker = run.dir.Path() / ("data/brasswick/prefs.dat." + std::to_string(getpid()) + ".tmp");
    std::filesystem::create_directories(blocker);
    run.Run([&](TPlatform& platform) {
        SetUpGame(platform, 0);
        Frames(platform, 2);
        EXPECT_EQ(Notice(platform), "Your progress could not be saved. Is the disk full? The game keeps trying.");
        TUserData::Get()->SaveProgress();
        EXPECT_EQ(Notice(platform), "<none>");

        std::filesystem::remove(blocker);
        TUserData::Get()->SaveProgress();
        std::filesystem::create_directories(blocker);
        TUserData::Get()->SaveProgress();
        EXPECT_EQ(Notice(platform), "Your progress could not be saved. Is the disk full? The game keeps trying.");
        ShutDown();
    });
}

// A damaged profile file is set aside beside the copy kept from an earlier damage, and the notice
// names the copy it went to.
TEST_F(NoticesTest, ADamagedProfileFileIsKeptBesideEarlierCopiesAndTheNoticeNamesIt)
{
    const auto data = run.dir.Path() / "data/brasswick";
    std::filesystem::create_directories(data);
    ostrand::test::WriteFileText(data / "prefs.dat.bad", "kept from an earlier damage");
    ostrand::test::WriteFileText(data / "prefs.dat", "no profile file at all");
    run.Run([&](TPlatform& platform) {
        SetUpGame(platform, 0);
        EXPECT_EQ(Notice(platform),
            "A saved profile could not be read. What could be read is here; the file was kept as prefs.dat.bad.1.");
        ShutDown();
    });
    EXPECT_EQ(ostrand::test::ReadFileText(data / "prefs.dat.bad"), "kept from an earlier damage");
    EXPECT_EQ(ostrand::test::ReadFileText(data / "prefs.dat.bad.1"), "no profile file at all");
}

}  // namespace
