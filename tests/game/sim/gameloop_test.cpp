#include "game/sim/bwgameloop.h"

#include "engine/system/settings.h"
#include "game/app/resourcemanager.h"
#include "game/app/utils.h"
#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomergroup.h"
#include "game/sim/bwcustomerqueue.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwtrashst.h"
#include "tests/game/sim/simtest.h"

namespace {

// The game loop outside a window tree: the script functions, the leaving operations and the
// developer keys.
class GameLoopTest : public simtest::SimTest {
protected:
    GameLoopTest() { TUtils::Create(script.GetState()); }
    ~GameLoopTest() override
    {
        delete loop;
        TUtils::Destroy();
    }

    TBWGameLoop* loop = new TBWGameLoop();
};

TEST_F(GameLoopTest, AfterALevelTheNextLevelTheShopOrAComicFollows)
{
    struct Case {
        int level;
        int nextStep;
        int currentAfter;
    } cases[] = {
        {1, TBWGameLoop::kStartLevel, 2}, {2, TBWGameLoop::kShop, 3}, {9, TBWGameLoop::kShop, 10},
        {10, 2, 11}, {20, 3, 21}, {30, 4, 31}, {40, 5, 41}, {45, TBWGameLoop::kShop, 46}, {50, 6, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Data().SetCurrLevelNum(c.level);
        loop->NextLevel();
        EXPECT_EQ(loop->GetNextStep(), c.nextStep);
        EXPECT_EQ(Data().GetCurrLevelNum(), c.currentAfter);
        EXPECT_GE(Data().mHighLevel, static_cast<uint32_t>(c.level + 1));
        EXPECT_EQ(loop->GetFadeAlpha(), 0.0f);
    }
    EXPECT_EQ(GetGameState()->GetState("LatestLevelStory"), "51");
}

TEST_F(GameLoopTest, NextLevelKeepsTheNextLevelsStoredRecordAndSavesTheProgress)
{
    // Level 3 was played before.
    Data().SetCurrLevelNum(3);
    Data().mLevels[3].mCustomersTotal = 7;
    Data().mLevels[3].mCustomersLostOnTable = 2;
    Data().mLevels[3].mBestScore = 900;
    Data().SaveProfile();
    Data().SetCurrLevelNum(2);
    loop->NextLevel();
    EXPECT_EQ(Data().mLevels[3].mCustomersTotal, 7);
    EXPECT_EQ(Data().mLevels[3].mCustomersLostOnTable, 2);
    EXPECT_EQ(StoredInt("3customerstotal", 0), 7);
    EXPECT_EQ(StoredInt("3customerslostontable", 0), 2);
    EXPECT_EQ(StoredInt("curlevel", 0), 3);
    EXPECT_EQ(StoredInt("highlevel", 0), 3);
    EXPECT_EQ(Data().mTotalScore, 900u);
}

TEST_F(GameLoopTest, ResetLevelReloadsTheLevelOnlyWhenCommitted)
{
    Data().SetCurrLevelNum(4);
    Data().SetLevelTime(5);
    loop->ResetLevel(false);
    EXPECT_EQ(Data().GetLevelTime(), 5.0f);
    EXPECT_EQ(loop->GetNextStep(), TBWGameLoop::kStartLevel);
    loop->ResetLevel(true);
    EXPECT_EQ(Data().GetLevelTime(), Data().mLevelTime);
    EXPECT_EQ(Data().GetCurrLevelNum(), 4);
}

TEST_F(GameLoopTest, TheScriptFunctionsSteerTheLoopAndLeaveWithIt)
{
    EXPECT_TRUE(Run("ToMainMenu()"));
    EXPECT_EQ(loop->GetNextStep(), TBWGameLoop::kMainMenu);
    EXPECT_TRUE(Run("ToHighscore()"));
    EXPECT_EQ(loop->GetNextStep(), TBWGameLoop::kHiscores);
    delete loop;
    loop = nullptr;
    EXPECT_EQ(Eval("NextLevel"), "nil");
    EXPECT_EQ(Eval("EndlessUpgrade"), "nil");
}

TEST_F(GameLoopTest, APressActsOnWhatIsUnderItsOwnPoint)
{
    loop->StartLevel();
    TBWLevel& level = *loop->GetLevel();
    TBWTrashSt* bin = level.GetTrash();
    const TPoint at(static_cast<int>(bin->GetPosition().x) + 18, static_cast<int>(bin->GetPosition().y) + 22);
    // The pointer came over the bin while a tutorial locked it; the lock is lifted, and the press
    // comes without a move.
    level.SetTrashDisabled(true);
    loop->OnMouseMove(at);
    level.SetTrashDisabled(false);
    loop->OnMouseDown(at);
    EXPECT_EQ(level.GetHovered(), bin);
    EXPECT_TRUE(bin->GetPointer(0)->IsVisible()) << "the heroine goes to the bin";
    // A press elsewhere, again without a move, acts there.
    loop->OnMouseUp(at);
    loop->OnMouseDown(TPoint(-50, -50));
    EXPECT_EQ(level.GetHovered(), nullptr);
}

TEST_F(GameLoopTest, DeveloperKeysActOnlyInCheatMode)
{
    loop->StartLevel();
    Data().SetLevelTime(100);
    EXPECT_TRUE(loop->OnKeyDown('X', 0));
    EXPECT_TRUE(loop->OnKeyDown('T', 0));
    EXPECT_EQ(Data().GetLevelScore(), 0u);
    EXPECT_EQ(Data().GetLevelTime(), 100.0f);
    simtest::GrantCheats();
    loop->OnKeyDown('G', 0);
    EXPECT_EQ(Data().GetLevelScore(), static_cast<uint32_t>(Data().GetLevelGoal()));
    loop->OnKeyDown('X', 0);
    EXPECT_EQ(Data().GetLevelScore(), 1000000u);
    EXPECT_EQ(Data().mStoryRecord.mBestScore, 1000000u);
    loop->OnKeyDown('E', 0);
    EXPECT_EQ(Data().mStoryRecord.mBestScore, 1000000u) << "the best score is only raised";
    loop->OnKeyDown('T', 0);
    EXPECT_EQ(Data().GetLevelTime(), 0.0f);
}

// The developer key 1 takes a mood point from every guest, the ones waiting at the door too: ten
// presses send a newly arrived guest out angry, and in an endless game that costs one of the
// guests that may still be lost.
TEST_F(GameLoopTest, TheMoodKeyDrivesAWaitingGuestOutOfAnEndlessGame)
{
    StartEndless(1);
    loop->StartLevel();
    simtest::GrantCheats();
    TBWLevel& level = *loop->GetLevel();
    auto* queue = dynamic_cast<TBWCustomerQueue*>(level.GetObjects().back());
    ASSERT_NE(queue, nullptr);
    const int allowance = Data().GetWorkingRecord().mEndlessAllowance;
    queue->ForceArrivals(1);
    TBWCustomer* guest = queue->GetSlots()[0]->GetMembers()[0];
    for (int frame = 0; frame < 10 && guest->GetState() == 0; ++frame)
        level.Update(0.05f);  // it fades in through the door; a guest still fading in keeps its mood
    ASSERT_NE(guest->GetState(), 0);
    for (int press = 1; press < 10; ++press)
        loop->OnKeyDown('1', 0);
    EXPECT_EQ(guest->GetMood(), 1);
    loop->OnKeyDown('1', 0);
    EXPECT_EQ(guest->GetState(), 1) << "it walks out";
    for (int frame = 0; frame < 200 && Data().GetWorkingRecord().mEndlessAllowance == allowance; ++frame)
        level.Update(0.05f);
    EXPECT_EQ(Data().GetWorkingRecord().mEndlessAllowance, allowance - 1);
}

// R reloads the configuration; the walk path the player data keeps for the next level start lives
// in it.
TEST_F(GameLoopTest, ReloadingTheConfigurationInAnEndlessLevelKeepsThePathTheNextStartReads)
{
    StartEndless(2);
    loop->StartLevel();
    simtest::GrantCheats();
    Data().mEndlessUpgradeCredits = 2;
    loop->OnKeyDown('R', 0);
    EXPECT_EQ(Data().mEndlessUpgradeCredits, 2) << "the endless game goes on";
    TXmlNode* path = FindRootChild(TResourceManager::Get()->GetXml("config/levels/path.xml"), "path");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(Data().mPathElement, path);
    EXPECT_EQ(Data().GetCurrGameMode(), 2);
    delete loop;
    loop = new TBWGameLoop();
    loop->StartLevel();  // builds the heroine's walk grid from the kept path
}

TEST_F(GameLoopTest, ANewSuperFlameOnALaterLevelOfARestaurantAsksForItsTutorialOnce)
{
    struct Case {
        int level;
        int left, right;
        int previousLeft, previousRight;
        int shown;
    } cases[] = {{12, 1, 0, 0, 0, 1}, {12, 0, 0, 0, 0, 0}, {11, 1, 1, 0, 0, 0},
        {12, 1, 1, 0, 1, 0}};  // a new left flame beside an old right one chooses no tutorial
    for (const Case& c : cases) {
        Data().mFlamesTutorialShown = 0;
        Data().SetCurrLevelNum(c.level);
        Data().mLevels[c.level].mUpgrades[TBWLevel::kFlamesLeft] = c.left;
        Data().mLevels[c.level].mUpgrades[TBWLevel::kFlamesRight] = c.right;
        Data().mPreviousRecord.mUpgrades[TBWLevel::kFlamesLeft] = c.previousLeft;
        Data().mPreviousRecord.mUpgrades[TBWLevel::kFlamesRight] = c.previousRight;
        delete loop;
        loop = new TBWGameLoop();
        loop->StartLevel();
        EXPECT_EQ(Data().mFlamesTutorialShown, c.shown) << c.level;
    }
}

TEST_F(GameLoopTest, TheTwoFadesRunOnTheirOwnAndClampAtTheEnds)
{
    loop->BeginLevelScreen();
    EXPECT_FALSE(loop->FadeOutStep(0.3f));
    EXPECT_FLOAT_EQ(loop->GetFadeAlpha(), 0.4f);
    EXPECT_TRUE(loop->FadeOutStep(0.3f));
    EXPECT_EQ(loop->GetFadeAlpha(), 0.0f);
    EXPECT_FALSE(loop->FadeInStep(0.25f));
    EXPECT_TRUE(loop->FadeInStep(0.25f));
    EXPECT_EQ(loop->GetFadeAlpha(), 1.0f);
}

}  // namespace
