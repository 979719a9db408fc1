/*
 * Tests the score system against the first restaurant's scores file: prices, the chain multipliers
 * of deliveries, payments and cleared tables, tips from a guest's mood, flying texts, level
 * statistics and the floor at zero. Each test starts from a freshly created and loaded score
 * system and a level score of zero, so the chains start over in every test.
 */
#include "game/sim/bwscoresys.h"

#include "game/screens/statistics.h"
#include "game/sim/bwflytext.h"

#include "tests/game/sim/simtest.h"

namespace {

class ScoreSysTest : public simtest::SimTest {
protected:
    ScoreSysTest()
    {
        TBWScoreSys::Create()->Load();
        Data().GetWorkingRecord().mLevelScore = 0;
    }
    // Flying texts are deleted before the score system is destroyed, so no text outlives the test.
    ~ScoreSysTest() override
    {
        TBWFlyText::DeleteAll();
        TBWScoreSys::Destroy();
    }

    TBWScoreSys& Score() { return *TBWScoreSys::Get(); }
    // What the call added to the level score.
    template <class F>
    int Earned(F call)
    {
        uint32_t before = Data().GetLevelScore();
        call();
        // The unsigned difference cast back to int reads a loss as a negative amount.
        return static_cast<int>(Data().GetLevelScore() - before);
    }
    const TVec2 at{200, 300};
};

TEST_F(ScoreSysTest, PricesComeFromTheRestaurantsScoresFile)
{
    EXPECT_EQ(Score().GetPrice(TBWScoreSys::kDish), 80);
    EXPECT_EQ(Score().GetPrice(TBWScoreSys::kFoodLoss), -10);
    // Ids without a price, including the wrapped -1, cost nothing.
    EXPECT_EQ(Score().GetPrice(17), 0);
    EXPECT_EQ(Score().GetPrice(static_cast<uint32_t>(-1)), 0);
    Data().SetCurrLevelNum(21);
    // Level 21 belongs to another restaurant, and Load rereads the prices from its file.
    Score().Load();
    EXPECT_EQ(Score().GetPrice(TBWScoreSys::kDish), 120);
}

TEST_F(ScoreSysTest, DeliveriesChainUpToSixAndAnotherTaskRestartsTheChain)
{
    const int deliver = Score().GetPrice(TBWScoreSys::kDeliver);
    auto deliverOnce = [&] { return Earned([&] { Score().OnDeliver(at, false, false); }); };
    EXPECT_EQ(deliverOnce(), deliver);
    EXPECT_EQ(deliverOnce(), 2 * deliver);
    EXPECT_EQ(deliverOnce(), 3 * deliver);
    // A payment breaks the delivery chain, so the next delivery pays its price once; the delivery
    // multiplier stops growing at six.
    Score().OnPay(at, 0, 0);
    EXPECT_EQ(Score().GetPayChain(), 2);
    EXPECT_EQ(deliverOnce(), deliver);
    EXPECT_EQ(Score().GetPayChain(), 1);
    for (int n = 2; n <= 6; ++n)
        EXPECT_EQ(deliverOnce(), n * deliver);
    EXPECT_EQ(deliverOnce(), 6 * deliver);
    EXPECT_EQ(deliverOnce(), 6 * deliver);
}

TEST_F(ScoreSysTest, ADeliveryPaysTheCookingAndDessertBonuses)
{
    const int deliver = Score().GetPrice(TBWScoreSys::kDeliver);
    EXPECT_EQ(Earned([&] { Score().OnDeliver(at, true, false); }), deliver + Score().GetPrice(TBWScoreSys::kGoodCooking));
    EXPECT_EQ(Earned([&] { Score().OnDeliver(at, false, true); }), 2 * deliver + Score().GetPrice(TBWScoreSys::kDessert));
}

TEST_F(ScoreSysTest, PaymentsPayTheChainAndTipsOrTheBestMoodBonus)
{
    // Restaurant 1: tips_min 10, tips_max 60, max_mood 50.
    struct Case {
        int mood;
        int tips;
    } cases[] = {{7, 35}, {1, 10}, {0, 10}, {9, 45}, {10, 50}};
    for (const Case& c : cases) {
        // Reloading restarts the pay chain, so each case pays 100 once plus its tips.
        Score().Load();
        EXPECT_EQ(Earned([&] { Score().OnPay(at, 100, c.mood); }), 100 + c.tips) << c.mood;
    }
    EXPECT_EQ(Score().ComputeTips(7), 35);
    // Without a reload the chain left by the last case doubles the payment: 2 * 100 plus 25 tips
    // for mood 5.
    EXPECT_EQ(Earned([&] { Score().OnPay(at, 100, 5); }), 200 + 25);
}

TEST_F(ScoreSysTest, EveryAmountShowsAsAFlyingText)
{
    Score().OnPay(at, 100, 5);
    Score().OnDeliver(at, true, true);
    Score().OnTrash(at, 0);
    EXPECT_EQ(TBWFlyText::GetLiveCount(), 5u);
}

TEST_F(ScoreSysTest, ChainsAndColourBonusesAreCountedInTheLevelStatistics)
{
    TStatistics::Get()->Reset();
    for (int i = 0; i < 3; ++i)
        Score().OnClear(at);
    // The test expects this match counted one below each argument, at [2][1].
    Score().OnColourMatch(3, 2, at);
    EXPECT_EQ(TStatistics::Get()->mClearCombos[0], 1);
    EXPECT_EQ(TStatistics::Get()->mClearCombos[1], 1);
    EXPECT_EQ(TStatistics::Get()->mColorCombos[2][1], 1);
}

TEST_F(ScoreSysTest, ClearedTablesAndColourMatches)
{
    const int clear = Score().GetPrice(TBWScoreSys::kClear);
    const int color = Score().GetPrice(TBWScoreSys::kColor);
    EXPECT_EQ(Earned([&] { Score().OnClear(at); }), clear);
    EXPECT_EQ(Earned([&] { Score().OnClear(at); }), 2 * clear);
    EXPECT_EQ(Earned([&] { Score().OnColourMatch(2, 3, at); }), 3 * color);
    EXPECT_EQ(Earned([&] { Score().OnColourMatch(9, 0, at); }), 0);
    // The chain getter gives the next clear's multiplier: two clears leave it at 3.
    EXPECT_EQ(Score().GetClearChain(), 3) << "a colour match is not a task of the chains";
}

TEST_F(ScoreSysTest, PenaltiesNeverTakeTheScoreBelowZero)
{
    Data().GetWorkingRecord().mLevelScore = 30;
    Score().OnCustomerLeft(at);
    EXPECT_EQ(Data().GetLevelScore(), 0u);
    Data().GetWorkingRecord().mLevelScore = 100;
    Score().OnTrash(at, 0);
    EXPECT_EQ(Data().GetLevelScore(), 100u);
    Score().OnTrash(at, 2);
    // Two trashed foods at 10 each take 20 off the 100.
    EXPECT_EQ(Data().GetLevelScore(), 80u);
    Score().AddMoney(-1000);
    EXPECT_EQ(Data().GetLevelScore(), 0u);
}

}  // namespace
