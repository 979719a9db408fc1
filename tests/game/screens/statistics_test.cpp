/*
 * Exercises the TStatistics singleton, whose counters sort each customer exit into exactly one
 * mood class and each combo into a class slot. Get creates it, Destroy drops it, so Destroy before
 * Get gives zeroed counters. Out-of-range combo classes are ignored rather than counted. Report
 * writes a customers report and a combos report through the fixture's captured writes, then zeroes
 * the counters but keeps the level.
 */
#include "game/screens/statistics.h"

#include "tests/game/screens/screenstest.h"

namespace {

using MetricsTest = screenstest::ScreensTest;
using screenstest::Writes;

TEST(Statistics, CustomerExitsCountByMoodClass)
{
    struct Case {
        bool fromQueue;
        int mood;
        int32_t TStatistics::*counter;
    };
    // Mood 0 splits by where the customer left; any other mood ignores fromQueue, and moods
    // outside 1..10 (11, -3) still land in mMood1To2.
    const Case cases[] = {{true, 0, &TStatistics::mLostFromQueue}, {false, 0, &TStatistics::mLeftFromTableMood0},
        {false, 1, &TStatistics::mMood1To2}, {true, 2, &TStatistics::mMood1To2},
        {false, 11, &TStatistics::mMood1To2}, {false, -3, &TStatistics::mMood1To2},
        {false, 3, &TStatistics::mMood3To4}, {false, 6, &TStatistics::mMood5To6},
        {false, 7, &TStatistics::mMood7To8}, {false, 10, &TStatistics::mMood9To10}};
    for (const Case& c : cases) {
        TStatistics::Destroy();
        TStatistics* stats = TStatistics::Get();
        stats->AddCustomerExit(c.fromQueue, c.mood);
        EXPECT_EQ(stats->mCustomersTotal, 1) << c.mood;
        int32_t counted = stats->mLostFromQueue + stats->mLeftFromTableMood0 + stats->mMood1To2 + stats->mMood3To4 +
                          stats->mMood5To6 + stats->mMood7To8 + stats->mMood9To10;
        EXPECT_EQ(counted, 1) << c.mood;
        // The pointer-to-member picks the one counter that must hold the exit.
        EXPECT_EQ(stats->*c.counter, 1) << c.fromQueue << " " << c.mood;
    }
    TStatistics::Destroy();
}

// Classes the counters have no room for are dropped, not written past the tables.
TEST(Statistics, OutOfRangeChainsAndColourBonusesCountNothing)
{
    TStatistics* stats = TStatistics::Get();
    for (int k : {-1, 5, 100}) {
        stats->AddDeliverCombo(k);
        stats->AddPayCombo(k);
        stats->AddClearCombo(k);
    }
    // Colours are stored one row lower: colour 5 with size 3 lands in mColorCombos[4][3]. Colours
    // 0 and 6, size -1 and size 4 have no slot.
    stats->AddColorCombo(2, 4);
    stats->AddColorCombo(0, 1);
    stats->AddColorCombo(6, 1);
    stats->AddColorCombo(3, -1);
    stats->AddColorCombo(5, 3);
    stats->AddClearCombo(4);
    int32_t sum = 0;
    for (int i = 0; i < TStatistics::kComboClasses; ++i)
        sum += stats->mDeliverCombos[i] + stats->mPayCombos[i] + stats->mClearCombos[i];
    for (auto& sizes : stats->mColorCombos)
        for (int32_t n : sizes)
            sum += n;
    // Only AddColorCombo(5, 3) and AddClearCombo(4) were in range.
    EXPECT_EQ(sum, 2);
    EXPECT_EQ(stats->mColorCombos[4][3], 1);
    EXPECT_EQ(stats->mClearCombos[4], 1);
    TStatistics::Destroy();
}

TEST_F(MetricsTest, ReportWritesBothLevelReportsAndStartsAfresh)
{
    TStatistics* stats = TStatistics::Get();
    stats->SetLevel(23);
    stats->AddCustomerExit(true, 0);
    stats->AddCustomerExit(false, 0);
    stats->AddCustomerExit(false, 4);
    stats->AddCustomerExit(false, 9);
    stats->AddDeliverCombo(0);
    stats->AddDeliverCombo(4);
    stats->AddPayCombo(2);
    stats->AddClearCombo(3);
    stats->AddColorCombo(1, 0);
    stats->Report();

    Writes expected = {{"begin-status", "LevelCustomersStory"}};
    // Level, total, then lost from queue, mood 0, 1-2, 3-4, 5-6, 7-8, 9-10: the mood-4 and mood-9
    // exits give the ones at 3-4 and 9-10.
    for (const char* value : {"23", "4", "1", "1", "0", "1", "0", "0", "1"})
        expected.emplace_back("add-value", value);
    expected.insert(expected.end(), {{"end-status", "LevelCustomersStory"}, {"begin-status", "LevelCombosStory"}});
    // Level, then five deliver, five pay and five clear classes; colour counts are not reported.
    for (const char* value : {"23", "1", "0", "0", "0", "1", "0", "0", "1", "0", "0", "0", "0", "0", "1", "0"})
        expected.emplace_back("add-value", value);
    expected.emplace_back("end-status", "LevelCombosStory");
    EXPECT_EQ(writes, expected);

    EXPECT_EQ(stats->mLevel, 23);
    EXPECT_EQ(stats->mCustomersTotal, 0);
    EXPECT_EQ(stats->mDeliverCombos[4], 0);
    EXPECT_EQ(stats->mColorCombos[0][0], 0);
}

}  // namespace
