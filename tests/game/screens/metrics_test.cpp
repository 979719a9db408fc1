/*
 * Checks the metrics reports the game writes and the timers it switches, reading the fixture's
 * writes list of (command, name) pairs and the game state values through State, where "1" means a
 * timer is running and "0" stopped. Timers named per level append the current level number, so
 * level 12 gives level12 and TutorialTime12.
 */
#include "game/screens/metrics.h"

#include "tests/game/screens/screenstest.h"

namespace {

using MetricsTest = screenstest::ScreensTest;
using screenstest::Writes;

// All seven mode and screen timers; pausing and SetLoadPart(2) must leave each one at "0".
const char* const kModeTimers[] = {"StoryModePlayTime", "EndlessModePlayTime", "MainMenuScreenTime",
    "ComicScreenTime", "HelpScreenTime", "UpgradeScreenTime", "EndlessUpgradeScreenTime"};

// The report definitions a listener needs before anything else.
TEST_F(MetricsTest, StartUpDefinesTheSessionAndElapsedReports)
{
    // The version setting is the value added to the session definition.
    SetSetting("version", "1.2.3");
    ReportDefinitions();
    // The endless timers appear in none of the start-up definitions.
    Writes expected = {{"SessionTime", "1"}, {"begin-session", "SessionData"}, {"add-value", "1.2.3"},
        {"add-timer", "SessionTime"}, {"add-timer", "StoryModePlayTime"}, {"add-timer", "MainMenuScreenTime"},
        {"add-timer", "ComicScreenTime"}, {"add-timer", "HelpScreenTime"}, {"add-timer", "UpgradeScreenTime"},
        {"end-session", "SessionData"}};
    // For each of 15, 30, 45 and 59, for example 15, the definition runs from begin-elapsed(15) to
    // end-elapsed(15) under the name Progress-15.
    for (const char* minutes : {"15", "30", "45", "59"}) {
        std::string name = std::string("Progress-") + minutes;
        expected.insert(expected.end(), {{std::string("begin-elapsed(") + minutes + ")", name},
            {"add-state", "LatestLevelStory"}, {"add-timer", "StoryModePlayTime"},
            {std::string("end-elapsed(") + minutes + ")", name}});
    }
    // The whole sequence must match in order and count.
    EXPECT_EQ(writes, expected);
}

// Pausing stops every timer, the level's tutorial timer too; resuming restarts the mode's timers
// but leaves the tutorial timer off.
TEST_F(MetricsTest, PauseStopsEveryTimerAndResumeStartsTheModesOnly)
{
    Data().SetCurrLevelNum(12);
    MetricsStartMainMenuScreen();
    MetricsStartTutorial();
    EXPECT_EQ(State("MainMenuScreenTime"), "1");
    EXPECT_EQ(State("TutorialTime12"), "1");

    // Pausing stops level12 as well as the mode timers.
    ASSERT_TRUE(Run("SetGamePause(true)"));
    for (const char* timer : kModeTimers)
        EXPECT_EQ(State(timer), "0") << timer;
    EXPECT_EQ(State("TutorialTime12"), "0");
    EXPECT_EQ(State("level12"), "0");

    ASSERT_TRUE(Run("SetGamePause(false)"));
    EXPECT_EQ(State("StoryModePlayTime"), "1");
    EXPECT_EQ(State("level12"), "1");
    EXPECT_EQ(State("TutorialTime12"), "0");
    EXPECT_EQ(State("EndlessModePlayTime"), "0");

    // With the game mode switched to 2, resume starts the endless timer and stops the story one.
    TUserProfileManager::Get()->SetCurrentGameMode(2);
    ASSERT_TRUE(Run("SetGamePause(false)"));
    EXPECT_EQ(State("EndlessModePlayTime"), "1");
    EXPECT_EQ(State("StoryModePlayTime"), "0");
}

// The won panel resumes the game before the next level is chosen: the finished level's timers stop
// when the level changes, and the next level's run from the next resume.
TEST_F(MetricsTest, MovingToTheNextLevelStopsTheFinishedLevelsTimers)
{
    Data().SetCurrLevelNum(4);
    MetricsStartTutorial();
    ASSERT_TRUE(Run("SetGamePause(false)"));
    EXPECT_EQ(State("level4"), "1");
    // Changing the level alone stops level 4's timers; level 5's start only at the next resume.
    Data().SetCurrLevelNum(5);
    EXPECT_EQ(State("level4"), "0");
    EXPECT_EQ(State("TutorialTime4"), "0");
    ASSERT_TRUE(Run("SetGamePause(false)"));
    EXPECT_EQ(State("level5"), "1");
}

// Each start function leaves exactly its own timer running.
TEST_F(MetricsTest, EachScreenTimerRunsAlone)
{
    const std::pair<void (*)(), const char*> starts[] = {{MetricsStartComicScreen, "ComicScreenTime"},
        {MetricsStartMainMenuScreen, "MainMenuScreenTime"}, {MetricsStartEndlessMode, "EndlessModePlayTime"},
        {MetricsStartHelpScreen, "HelpScreenTime"}, {MetricsStartUpgradeScreen, "UpgradeScreenTime"},
        {MetricsStartEndlessUpgradeScreen, "EndlessUpgradeScreenTime"}, {MetricsStartStoryMode, "StoryModePlayTime"}};
    // Running every start before the one under test means each start must switch the others off
    // for its own timer to run alone.
    for (auto [start, running] : starts) {
        for (auto [other, unused] : starts)
            other();
        start();
        for (const char* timer : kModeTimers)
            EXPECT_EQ(State(timer), timer == std::string(running) ? "1" : "0") << running << " / " << timer;
    }
    ASSERT_TRUE(Run("SetLoadPart(2)"));
    for (const char* timer : kModeTimers)
        EXPECT_EQ(State(timer), "0") << timer;
}

// Completing story level 12 writes 39 reports: customer and combo statistics first, then the
// ten-entry LevelComplete status with the level's timers; 2200 equals the level score 1500 plus
// level 11's best of 700.
TEST_F(MetricsTest, LevelCompleteCarriesTheLevelsTimersAfterItsStatistics)
{
    Data().mLevels[11].mBestScore = 700;
    Data().SetCurrLevelNum(12);
    Data().mTutorial = 1;
    Data().mExpert = 1500;
    Data().mStoryRecord.mLevelScore = 1500;
    TStatistics::Get()->SetLevel(12);
    TStatistics::Get()->AddCustomerExit(true, 0);
    TStatistics::Get()->AddPayCombo(1);
    writes.clear();

    MetricsReportLevelComplete(1);
    ASSERT_EQ(writes.size(), 39u);
    EXPECT_EQ(writes[0], (std::pair<std::string, std::string>{"begin-status", "LevelCustomersStory"}));
    EXPECT_EQ(writes[2], (std::pair<std::string, std::string>{"add-value", "1"}));  // customers total
    EXPECT_EQ(writes[11], (std::pair<std::string, std::string>{"begin-status", "LevelCombosStory"}));
    EXPECT_EQ(writes[19], (std::pair<std::string, std::string>{"add-value", "1"}));  // pay chain of 3
    // Entries 29 to 38 are the LevelComplete block.
    Writes complete(writes.begin() + 29, writes.end());
    EXPECT_EQ(complete, (Writes{{"begin-status", "LevelComplete"}, {"add-value", "12"}, {"add-timer", "level12"},
                            {"add-value", "1"}, {"add-timer", "TutorialTime12"}, {"add-value", "1"},
                            {"add-value", "1500"}, {"add-value", "2200"}, {"add-value", "1"},
                            {"end-status", "LevelComplete"}}));
    // After the report the statistics counters are reset while the level number is kept.
    EXPECT_EQ(TStatistics::Get()->mCustomersTotal, 0);
    EXPECT_EQ(TStatistics::Get()->mLevel, 12);
}

TEST_F(MetricsTest, EndlessModeWritesNoLevelOrPurchaseReport)
{
    MetricsReportUpgradeItem(5, 7, 1200, 300);
    // The arguments (5, 7, 1200, 300) are written in the order 7, 5, 300, 1200.
    EXPECT_EQ(writes, (Writes{{"begin-status", "UpgradeItem"}, {"add-value", "7"}, {"add-value", "5"},
                          {"add-value", "300"}, {"add-value", "1200"}, {"end-status", "UpgradeItem"}}));
    TUserProfileManager::Get()->SetCurrentGameMode(1);
    TStatistics::Get()->AddDeliverCombo(0);
    writes.clear();
    MetricsReportLevelComplete(0);
    MetricsReportUpgradeItem(5, 7, 1200, 300);
    // In mode 1 neither report writes anything, and the deliver combo count is left at 1, unlike
    // the reset seen after a story report.
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(TStatistics::Get()->mDeliverCombos[0], 1);
}

// The user data reports the highest level it records.
TEST_F(MetricsTest, ANewHighestLevelIsTheLatestLevel)
{
    Data().SetHighLevel(9, false);
    EXPECT_EQ(State("LatestLevelStory"), "9");
    // A lower level does not replace the recorded latest level.
    Data().SetHighLevel(4, false);
    EXPECT_EQ(State("LatestLevelStory"), "9");
}

}  // namespace
