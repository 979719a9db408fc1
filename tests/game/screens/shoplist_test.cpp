// The shop's offer, scene objects and strip, built from the sample shop files on the real
// resource manager and user data.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/graphics/sprite.h"
#include "game/app/spriteholder.h"
#include "game/app/spritetext.h"
#include "game/screens/shbuttonspanel.h"
#include "game/screens/shccafenamebadge.h"
#include "game/screens/shlevel.h"
#include "game/screens/shopupgrades.h"
#include "game/screens/shroom.h"
#include "game/screens/shshopbutton.h"
#include "game/screens/shtwopartobject.h"
#include "game/screens/shupgradeslist.h"
#include "game/sim/bwitemst.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwtrashst.h"
#include "game/sim/bwyoghurtst.h"
#include "tests/game/screens/screenstest.h"

namespace {

using L = TBWLevel;

// Positions in the shop's upgrade list as the tests use them. Values 8, 17 and 18 are not named
// here.
enum { kZib = 0, kVelka = 1, kCoffeePower = 2, kSmoothie2 = 3, kTwoPlaces = 4, kMlDouble = 5, kMlSpeed = 6,
    kMrDouble = 7, kCounters = 9, kJukebox = 10, kInterior01 = 11, kChili = 12, kCoffee = 13, kFloor = 14, kWall = 15,
    kMlFlame = 16, kInterior02 = 19, kInterior03 = 20, kChiliPower = 21 };

// Builds a TSHUpgradesList with no parent after EnterLevel has set the current level. The shop
// reads its cash and offer from the level records at that moment, so the records must be set up
// before the list is constructed.
class ShopListTest : public screenstest::ScreensTest {
protected:
    ShopListTest() { TSpriteHolder::Create(); }
    ~ShopListTest() override { TSpriteHolder::Destroy(); }

    // Enters a story level with the best scores of the levels before it in its restaurant.
    void EnterLevel(int level, std::vector<uint32_t> bestScores = {})
    {
        // Finds the restaurant's first level in blocks of ten: level 3 gives 1, and level 13 gives
        // 11. So {5000, 3000} for level 3 fills the best scores of levels 1 and 2.
        int first = (level - 1) / 10 * 10 + 1;
        for (size_t k = 0; k < bestScores.size(); ++k)
            Data().mLevels[first + k].mBestScore = bestScores[k];
        Data().SetCurrLevelNum(level);
    }
    // The previous level's record, from which the shop starts.
    TLevelData& Previous(int level) { return Data().mLevels[level - 1]; }

    // The upgrade indices of the strip's buttons, in display order.
    static std::vector<int> Strip(const TSHUpgradesList& list)
    {
        std::vector<int> strip;
        for (TSHShopButton* button : list.GetButtons())
            strip.push_back(button->GetUpgradeIndex());
        return strip;
    }
    // Finds the strip's button for an upgrade index, or returns null when that upgrade is not
    // offered.
    static TSHShopButton* Button(const TSHUpgradesList& list, int index)
    {
        for (TSHShopButton* button : list.GetButtons())
            if (button->GetUpgradeIndex() == index)
                return button;
        return nullptr;
    }
    static bool Offered(const TSHUpgradesList& list, int index) { return Button(list, index) != nullptr; }
};

TEST_F(ShopListTest, AFirstVisitOffersTheBasicUpgradesWithTheEarlierScoresAsCash)
{
    EnterLevel(3, {5000, 3000});
    TSHUpgradesList list(nullptr);
    // 8000 is the sum of the two earlier best scores, 5000 + 3000.
    EXPECT_EQ(list.GetCash(), 8000);
    EXPECT_FALSE(list.HasNewUpgrades());
    EXPECT_EQ(list.GetMaxButtons(), 6);
    // Fixed order; stations without their first stage offer it, nothing second-stage yet.
    // (Restaurant 1 does not sell the coffee machine: its second level brings one.)
    EXPECT_EQ(Strip(list), (std::vector<int>{kInterior01, kInterior02, kInterior03, kCounters, kWall, kFloor, kZib,
                               kVelka, kChili, kJukebox, kTwoPlaces, kMlDouble, kMrDouble}));
    for (int index : {kInterior01, kZib, kChili})
        EXPECT_EQ(list.GetObject(index)->GetState(), TSHShopObject::kStateOld) << index;
    // Index 21 is the chili's second stage, and it has no scene object until the first stage is
    // owned.
    EXPECT_EQ(list.GetObject(kChiliPower), nullptr);  // the second stage shows nothing before the first
    EXPECT_EQ(list.GetObject(18), nullptr);
    // The working record restarts from the previous level's.
    EXPECT_EQ(Data().mStoryRecord.mUpgrades[L::kChili], Previous(3).mUpgrades[L::kChili]);
}

TEST_F(ShopListTest, AStationBoughtLastVisitIsChargedAndItsSecondStageLeadsTheStripAsNew)
{
    // The chili was bought in the shop before level 3 and lives in level 3's record.
    Data().mLevels[3].mUpgrades[L::kChili] = 1;
    EnterLevel(4, {5000, 3000, 2000});
    TSHUpgradesList list(nullptr);
    // Cash is the sum of levels 1 to 3 (5000 + 3000 + 2000 = 10000), minus the chili bought from
    // level 3's record.
    int chiliCost = 1300;
    EXPECT_EQ(list.GetCash(), 10000 - chiliCost);
    EXPECT_EQ(list.GetObject(kChili), nullptr);
    ASSERT_FALSE(list.GetButtons().empty());
    // The newly reachable second stage moves to the front of the strip and is flagged new.
    EXPECT_EQ(list.GetButtons().front()->GetUpgradeIndex(), kChiliPower);
    EXPECT_TRUE(list.GetButtons().front()->IsNew());
    EXPECT_TRUE(list.HasNewUpgrades());
    EXPECT_FALSE(Offered(list, kChili));
}

TEST_F(ShopListTest, OwnershipChargesUnlessTheRestaurantStartedWithItOrItIsNotSold)
{
    struct Case {
        const char* what;
        int field, value, referenceValue;
        int charged;
    };
    // Restaurant 1 does not sell super flames (99999): owning one charges nothing.
    for (const Case& c : {Case{"owned flame not sold here", L::kFlamesLeft, 1, 0, 0},
             Case{"both stages of the left stove", L::kMainLeft2, 2, 0, 2400 + 2600},
             Case{"second stage owned from the start", L::kMainLeft2, 2, 2, 0},
             Case{"first stage owned from the start", L::kMainLeft2, 2, 1, 2600}}) {
        // The records are reset on each pass, so one case's ownership does not leak into the next.
        SCOPED_TRACE(c.what);
        for (TLevelData& record : Data().mLevels)
            record = TLevelData();
        Data().mLevels[2].mUpgrades[c.field] = c.value;
        // mLevels[1] is the reference record, meaning what the restaurant started with. Only
        // stages owned beyond it are charged.
        Data().mLevels[1].mUpgrades[c.field] = c.referenceValue;
        EnterLevel(3, {4000, 4000});
        TSHUpgradesList list(nullptr);
        // The left stove's first stage costs 2400 and its second 2600. Owning both from nothing
        // charges 5000, while starting with the first stage charges only 2600.
        EXPECT_EQ(list.GetCash(), 8000 - c.charged);
    }
}

// The story played level by level, each won at its goal, nothing bought: at every shop the cash is
// what the restaurant's earlier levels earned, since a station a level brings (the coffee machine,
// the jukebox, the chili) is never charged; and the first shop, whose tutorial asks for a purchase
// with its arrow on the first button of the strip, can sell that upgrade.
TEST_F(ShopListTest, AtTheGoalsEveryStoryShopChargesNothingAndTheFirstSellsWhatItsTutorialShows)
{
    std::string report;
    int earned = 0;
    for (int level = 1; level <= TUserData::kLevelCount; ++level) {
        Data().SetCurrLevelNum(level);
        // Cash is earned per restaurant, so the running total restarts at each restaurant's first
        // level.
        if (Data().mRestaurantLevel == 1)
            earned = 0;
        // A shop is built only from level 3 on and never before a restaurant's first level.
        if (level >= 3 && Data().mRestaurantLevel > 1) {
            TSHUpgradesList shop(nullptr);
            if (shop.GetCash() != earned)
                report += "before level " + std::to_string(level) + " the cash is " + std::to_string(shop.GetCash()) +
                    ", not the " + std::to_string(earned) + " earned\n";
            if (level == 3) {
                ASSERT_FALSE(shop.GetButtons().empty());
                // The tutorial's arrow points at the strip's first button, so that upgrade must
                // cost less than the cash on hand.
                EXPECT_LT(shop.GetButtons().front()->GetCost(), shop.GetCash());
            }
            // Nothing was bought, so committing should change no ownership, and the next shop's
            // cash stays equal to the earnings.
            shop.CommitPurchases();
        }
        {
            // Constructed only for its side effect, then destroyed at once.
            TBWLevel played;  // the stations the level brings join the working record
        }
        // The score equals the goal exactly, so the expected cash grows by the goal each level.
        Data().GetWorkingRecord().mLevelScore = static_cast<uint32_t>(Data().GetLevelGoal());
        Data().CommitLevelResult();
        earned += Data().GetLevelGoal();
    }
    EXPECT_TRUE(report.empty()) << report;
}

TEST_F(ShopListTest, FlamesNeedBothStagesAndAnUnsoldOneNeverShows)
{
    // Both the previous record and the reference record hold the left stove's second stage. With
    // both stages present, the flame upgrade can be offered.
    Data().mLevels[12].mUpgrades[L::kMainLeft2] = 2;
    Data().mLevels[2].mUpgrades[L::kMainLeft2] = 2;
    EnterLevel(13, {9000, 9000});  // restaurant 2 sells them
    {
        TSHUpgradesList list(nullptr);
        EXPECT_TRUE(Offered(list, kMlFlame));
        // Index 17 is expected to stay off the strip in this setup.
        EXPECT_FALSE(Offered(list, 17));
        EXPECT_EQ(list.GetObject(kMlSpeed)->GetState(), TSHShopObject::kStateBought);
    }
    // The same setup in restaurant 1 hides the flame, because its price there is 99999.
    EnterLevel(3, {9000, 9000});  // restaurant 1 prices them at 99999
    TSHUpgradesList list(nullptr);
    EXPECT_FALSE(Offered(list, kMlFlame));
}

TEST_F(ShopListTest, RestaurantTwoShowsTreesAndABadgeButNeverOffersInterior02)
{
    EnterLevel(13, {1000, 1000});
    TSHUpgradesList list(nullptr);
    // Restaurant 2 neither offers this slot nor shows a scene object for it until it is owned.
    EXPECT_FALSE(Offered(list, kInterior02));
    EXPECT_EQ(list.GetObject(kInterior02), nullptr);
    // The scene object's class depends on the restaurant. Here slot 11 builds trees, slot 20 a
    // name badge, and slot 9 counters.
    EXPECT_NE(dynamic_cast<TSHTrees*>(list.GetObject(kInterior01)), nullptr);
    EXPECT_NE(dynamic_cast<TSHCCafeNameBadge*>(list.GetObject(kInterior03)), nullptr);
    EXPECT_NE(dynamic_cast<TSHCounters*>(list.GetObject(kCounters)), nullptr);

    // Owned, it stays as a bought picture.
    Data().mLevels[12].mUpgrades[29] = 1;
    EnterLevel(13);
    TSHUpgradesList owned(nullptr);
    ASSERT_NE(owned.GetObject(kInterior02), nullptr);
    EXPECT_EQ(owned.GetObject(kInterior02)->GetState(), TSHShopObject::kStateBought);
}

TEST_F(ShopListTest, CashAgainstCostComparesSigned)
{
    struct Case {
        const char* what;
        uint32_t best;
        int owned;  // fields of the previous record set to make the cash negative
        bool floorAfterLayout, floorAfterEnable;
    };
    // The floor costs 800 in restaurant 1.
    for (const Case& c : {Case{"cash equal to the cost", 800, 0, true, false},
             Case{"cash above the cost", 801, 0, true, true}, Case{"cash below the cost", 799, 0, false, false},
             Case{"negative cash", 0, 1, false, false}}) {
        SCOPED_TRACE(c.what);
        for (TLevelData& record : Data().mLevels)
            record = TLevelData();
        if (c.owned)
            Data().mLevels[2].mUpgrades[L::kJukebox] = 2;
        EnterLevel(3, {c.best, 0});
        TSHUpgradesList list(nullptr);
        // Owning the jukebox's second stage with no earnings charges more than was earned, so the
        // cash must go negative.
        EXPECT_EQ(list.GetCash() < 0, c.owned != 0);
        TSHShopButton* floor = Button(list, kFloor);
        ASSERT_NE(floor, nullptr);
        // After layout the floor (cost 800) is enabled when cash is at least the cost. After
        // SetButtonsEnabled(true) it needs cash strictly above the cost, so 800 passes the first
        // check but not the second. If the comparison were unsigned, negative cash would look huge
        // and enable the floor.
        EXPECT_EQ(floor->IsDisabled(), !c.floorAfterLayout);
        list.SetButtonsEnabled(true);
        EXPECT_EQ(floor->IsDisabled(), !c.floorAfterEnable);
        list.SetButtonsEnabled(false);
        // Disabling applies to every button, whatever the cash.
        EXPECT_TRUE(floor->IsDisabled());
    }
}

TEST_F(ShopListTest, RollingRotatesTheStripAndLaysItOut)
{
    EnterLevel(3, {9000, 9000});
    TSHUpgradesList list(nullptr);
    const std::vector<int> start = Strip(list);
    ASSERT_GT(start.size(), 2u);
    list.RollLeft();
    std::vector<int> left = start;
    // RollLeft moves the first upgrade to the end, the same as a one-step left rotation.
    std::rotate(left.begin(), left.begin() + 1, left.end());
    EXPECT_EQ(Strip(list), left);
    // Laid out from the first place with the file's step: 50, 160, 270, ...
    EXPECT_FLOAT_EQ(list.GetButtons()[0]->GetPosition().x, 50);
    EXPECT_FLOAT_EQ(list.GetButtons()[2]->GetPosition().x, 270);
    EXPECT_FLOAT_EQ(list.GetButtons()[2]->GetPosition().y, 50);
    list.RollRight();
    EXPECT_EQ(Strip(list), start);
    // Rolling right once per button brings the strip back to where it started.
    for (size_t i = 0; i < start.size(); ++i)
        list.RollRight();
    EXPECT_EQ(Strip(list), start);
}

TEST_F(ShopListTest, BuyingTheSelectionPaysMarksAndRecordsIt)
{
    EnterLevel(3, {5000, 0});
    TSHUpgradesList list(nullptr);
    size_t before = list.GetButtons().size();

    // With no hovered upgrade, Upgrade leaves the strip and the bought flag unchanged.
    ShopSelection().upgradeIndex = kNoShopUpgrade;  // nothing hovered: nothing happens
    list.Upgrade();
    EXPECT_EQ(list.GetButtons().size(), before);
    EXPECT_FALSE(list.IsBought());

    ShopSelection().upgradeIndex = kWall;
    list.Upgrade();
    // The wall's 800 is taken from the 5000 cash, leaving 4200.
    EXPECT_EQ(list.GetCash(), 5000 - 800);
    EXPECT_FALSE(Offered(list, kWall));
    EXPECT_EQ(list.GetButtons().size(), before - 1);
    EXPECT_EQ(list.GetObject(kWall)->GetState(), TSHShopObject::kStateBought);
    // The purchase is written into the working story record under upgrade field 32, and the
    // selection is then cleared.
    EXPECT_EQ(Data().mStoryRecord.mUpgrades[32], 1);  // upgwall
    EXPECT_EQ(ShopSelection().upgradeIndex, kNoShopUpgrade);
    EXPECT_TRUE(list.IsBought());
}

TEST_F(ShopListTest, ObjectsGreyWhenNotBoughtAndKeepTheirTintOnceBought)
{
    EnterLevel(3);
    TSHShopObject wall(kWall);
    wall.Load();
    struct Step {
        int state;
        TColor tint;
    };
    // A clear tint has alpha 0, while grey is half intensity with full alpha.
    const TColor grey(0.5f, 0.5f, 0.5f, 1), clear(1, 1, 1, 0);
    // Owned at the build: bought but greyed; previewed then bought: lit.
    for (const Step& s : {Step{0, grey}, Step{2, grey}, Step{1, clear}, Step{2, clear}}) {
        // The tint depends on the state history. State 2 reached straight from 0 (owned when the
        // shop was built) stays grey. State 2 reached after the preview state 1 stays lit.
        wall.SetState(s.state);
        const TColor& tint = wall.GetSprite()->params.color;
        EXPECT_EQ(tint.r, s.tint.r) << s.state;
        EXPECT_EQ(tint.a, s.tint.a) << s.state;
    }
    // The position (x 400) and layer 2 come from the shop file, not from the state.
    EXPECT_FLOAT_EQ(wall.GetSprite()->params.transform[2].x, 400);
    EXPECT_EQ(wall.GetSprite()->GetLayer(), 2);
}

TEST_F(ShopListTest, TwoPartObjectsMoveTheirSecondPieceOnlyByTheFile)
{
    EnterLevel(13);
    TSHTrees trees(kInterior01);
    trees.Load();
    trees.SetState(1);
    TVec2 elsewhere(5, 5);
    // Moving the object moves only its first sprite. The second sprite keeps the file's position
    // (110, 150).
    trees.SetPosition(&elsewhere);
    EXPECT_FLOAT_EQ(trees.GetSprite()->params.transform[2].x, 5);
    EXPECT_FLOAT_EQ(trees.GetSecondSprite()->params.transform[2].x, 110);
    EXPECT_FLOAT_EQ(trees.GetSecondSprite()->params.transform[2].y, 150);
    // A layer change also leaves the second sprite on its file layer 5, but a colour change
    // reaches both sprites.
    trees.SetLayer(99);
    EXPECT_EQ(trees.GetSecondSprite()->GetLayer(), 5);
    trees.SetColor(0.25f, 0.25f, 0.25f, 1);
    EXPECT_FLOAT_EQ(trees.GetSecondSprite()->params.color.g, 0.25f);
}

TEST_F(ShopListTest, ANameBadgeShowsItsNameOnlyPreviewedOrBought)
{
    EnterLevel(43);
    TSHCCafeNameBadge badge(kInterior01);
    badge.Load();
    ASSERT_NE(badge.GetText(), nullptr);
    for (int state : {0, 1, 0, 2}) {
        badge.SetState(state);
        // The name text is visible only in states 1 and 2 and is hidden again on a return to 0.
        EXPECT_EQ(badge.GetText()->IsVisible(), state != 0) << state;
    }
    // The expected text rectangle has left 640 and bottom 110.
    EXPECT_EQ(badge.GetText()->mTextRect.left, 720 - 80);
    EXPECT_EQ(badge.GetText()->mTextRect.bottom, 90 + 20);
}

TEST_F(ShopListTest, TheSceneBuildsSideStationsByTheirFieldsAndGreysEverything)
{
    // The side stations and the fruit bowl are set in level 2's record, which is the previous
    // record for level 3.
    Data().mLevels[2].mUpgrades[L::kCookProduct1 + 1] = 1;
    Data().mLevels[2].mUpgrades[L::kFruit1] = 1;
    Data().mLevels[2].mUpgrades[L::kSnackTop1 + 1] = 1;
    EnterLevel(3);
    Data().mStoryRecord.mLevelScore = 777;
    TSHLevel scene;
    // Building the scene resets the working record's score from 777 to 0.
    EXPECT_EQ(Data().mStoryRecord.mLevelScore, 0u);
    std::vector<std::pair<int, int>> stations;  // number, item code
    for (TBWGameObject* object : scene.GetObjects())
        if (auto* station = dynamic_cast<TBWItemSt*>(object))
            stations.emplace_back(station->GetStationNumber(), station->GetItem().code);
    // Both item stations carry number 101, listed with the item codes the test expects, in the
    // scene's object order.
    EXPECT_EQ(stations, (std::vector<std::pair<int, int>>{{101, 24}, {101, 11}}));
    std::vector<int> yoghurts;
    for (TBWGameObject* object : scene.GetObjects())
        if (auto* machine = dynamic_cast<TBWYoghurtSt*>(object))
            yoghurts.push_back(machine->GetProduct());
    EXPECT_EQ(yoghurts, std::vector<int>{5});
    // The room is the scene's first object and the trash station its second.
    ASSERT_NE(dynamic_cast<TSHRoom01*>(scene.GetObjects().front()), nullptr);
    EXPECT_NE(dynamic_cast<TBWTrashSt*>(scene.GetObjects().at(1)), nullptr);
    EXPECT_FALSE(scene.GetPlaces().empty());
    auto* room = static_cast<TSHRoom*>(scene.GetObjects().front());
    // Every room sprite is greyed to half intensity.
    for (const auto& sprite : room->GetSprites())
        EXPECT_FLOAT_EQ(sprite->params.color.r, 0.5f);
    // The fruit bowl is the room's last sprite, shown because the previous record holds the fruit
    // upgrade.
    EXPECT_TRUE(room->GetSprites().back()->IsVisible());  // the fruit bowl, from the previous record
}

TEST_F(ShopListTest, RoomsDimAllButTheTelevisionAndHideAnEmptyFruitBowl)
{
    struct Case {
        int level;
        size_t sprites;
        bool firstDimmed;
    };
    // Restaurant 1's room has 6 sprites and the others 7. Only level 43 leaves its first sprite
    // undimmed.
    for (const Case& c : {Case{3, 6, true}, Case{13, 7, true}, Case{33, 7, true}, Case{43, 7, false}}) {
        SCOPED_TRACE(c.level);
        EnterLevel(c.level);
        // The fruit upgrade is set only on the active record, which the room ignores, so the bowl
        // stays hidden.
        Data().mStoryRecord.mUpgrades[L::kFruit1] = 1;  // the active record does not count
        TSHLevel scene;
        auto* room = dynamic_cast<TSHRoom*>(scene.GetObjects().front());
        ASSERT_NE(room, nullptr);
        ASSERT_EQ(room->GetSprites().size(), c.sprites);
        EXPECT_EQ(room->GetSprites().front()->params.color.r == 0.5f, c.firstDimmed);
        // The sprite before the fruit bowl is dimmed in every restaurant.
        EXPECT_FLOAT_EQ(room->GetSprites()[c.sprites - 2]->params.color.r, 0.5f);
        EXPECT_FALSE(room->GetSprites().back()->IsVisible());
    }
}

}  // namespace
