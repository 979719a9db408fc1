/*
 * Tests the kitchen stations (cook, item places, order counters and dispensers, chili, coffee and
 * jukebox) against small XML configs served from an in-memory asset index. The fixture registers
 * those configs, reloads them into the resource manager and rebuilds level 1, so every station
 * built afterwards reads these numbers. Each test drives objects by calling Update with chosen
 * times and then checks states, countdowns and items. Cook tests link item places to the cook by
 * hand. Level tests set upgrade flags in the working record before constructing a TBWLevel, and
 * use ApplyEndlessUpgrade to replace stations part-way through a cycle.
 */
#include <cstring>

#include "engine/graphics/animatedsprite.h"
#include "game/sim/bwchilist.h"
#include "game/sim/bwcoffeest.h"
#include "game/sim/bwcook.h"
#include "game/sim/bwfxnote.h"
#include "game/sim/bwitem.h"
#include "game/sim/bwitemplace.h"
#include "game/sim/bwitemst.h"
#include "game/sim/bwjukebox.h"
#include "game/sim/bwlevel.h"
#include "tests/game/sim/simtest.h"

namespace {

using simtest::FakeHeroine;
using simtest::FakeQueue;

// Most cook expectations below come from these figures. Dish 10 cooks in 3 s and dish 11 in 4 s;
// an upgrade takes 2.5 s off, so 3 − 2.5 = 0.5. At most 3 orders queue. Order icon n stands at x =
// −30 + 20·n, y = −60. Place 101 has control point (17,16). Unready item 101 sits at (100,100)
// with a 20 by 20 box and control point (6,9), and item 201 sits at x = 200.
constexpr const char* kMainCenter = R"(<main_center>
  <cook pos_x="300" pos_y="200" control_pnt_x="18" control_pnt_y="12" layer="40" order_queue_pos_x="-30"
      order_queue_pos_y="-60" order_off_x="20" order_off_y="5" max_num_orders="3" cook_time_item01="3"
      cook_time_item02="4" upg_time_decrease="2.5"/>
  <bbox_item_place a="0" b="0" c="40" d="0" e="40" f="30" g="0" h="30"/>
  <item_place101 pos_x="280" pos_y="260" control_pnt_x="17" control_pnt_y="16" layer="30"/>
  <item_place201 pos_x="260" pos_y="260" layer="30"/>
  <item_place202 pos_x="320" pos_y="260" layer="30"/>
  <bbox_unready_item a="0" b="0" c="20" d="0" e="20" f="20" g="0" h="20"/>
  <unready_item101 pos_x="100" pos_y="100" control_pnt_x="6" control_pnt_y="9" layer="31"/>
  <unready_item201 pos_x="200" pos_y="100" layer="31"/>
  <unready_item202 pos_x="230" pos_y="100" layer="31"/>
</main_center>)";

// Recharge time of 5 s: the chili tests and the 5 − 2 = 3 carry-over rely on it.
constexpr const char* kChili = R"(<chili_st pos_x="50" pos_y="60" control_pnt_x="3" control_pnt_y="4" layer="20"
    time_recharge="5"><bbox a="0" b="0" c="10" d="0" e="10" f="10"/></chili_st>)";
// Fill time of 4 s: the coffee countdowns of 4.0 and 4 − 1.5 = 2.5 rely on it.
constexpr const char* kCoffee = R"(<coffee_st pos_x="70" pos_y="60" layer="20" fill_time="4">
    <bbox a="0" b="0" c="10" d="0" e="10" f="10"/></coffee_st>)";
// The jukebox rests 3 s before it is ready, and a tuning takes 1 s.
constexpr const char* kJukebox = R"(<jukebox pos_x="500" pos_y="100" progress_off_x="0" progress_off_y="-40"
    layer="25" tune_time="1" rest_time="3"><bbox a="0" b="0" c="30" d="0" e="30" f="50" g="0" h="50"/></jukebox>)";

class KitchenTest : public simtest::SimTest {
protected:
    KitchenTest()
    {
        // Each pair is an asset path and the XML text registered under it.
        const char* const files[][2] = {{"config/1/o_main_center.xml", kMainCenter},
            {"config/1/o_chili_st.xml", kChili}, {"config/1/o_coffee_st.xml", kCoffee},
            {"config/1/o_jukebox.xml", kJukebox}};
        for (const auto& file : files)
            AssetIndexAdd(file[0], file[1], static_cast<int>(std::strlen(file[1])));
        // Clearing the cache makes the loads below read these texts from the index, not copies
        // cached earlier under the same paths.
        TResourceManager::Get()->ClearXmlCache();
        for (const auto& file : files)
            TResourceManager::Get()->LoadXml(file[0]);
        Data().SetCurrLevelNum(1);  // the level's elements again, from the new cache
    }
    // Returns a reference into the working record's upgrade table, so a test can set a station
    // flag before a level or station reads it.
    int32_t& Flag(int station) { return Data().GetWorkingRecord().mUpgrades[station]; }
    static void Run(TBWGameObject& object, float seconds, float step = 0.1f)
    {
        // The 1e-4 tolerance absorbs float drift in t. With seconds 3.2 and step 0.1, a sum of
        // 3.1999998 stops the loop at 32 updates instead of running a 33rd.
        for (float t = 0; t < seconds - 1e-4f; t += step)
            object.Update(step);
    }
};

// Builds an item whose code is the given value, with the first two members 0 and false.
TItemInfo Dish(int code) { return TItemInfo{0, false, code}; }

// ---- Cook

TEST_F(KitchenTest, CookQueuesThreeOrdersAsIconsAndRefusesAFourthUntilADelivery)
{
    TBWCook cook;
    TBWItemPlace place(101);
    cook.AddLinkedObject(&place);
    // Three orders fill the queue set by max_num_orders, so the fourth is refused.
    EXPECT_TRUE(cook.SetItem(Dish(10)));
    EXPECT_TRUE(cook.SetItem(Dish(11)));
    EXPECT_TRUE(cook.SetItem(Dish(10)));
    EXPECT_FALSE(cook.SetItem(Dish(11)));
    const SpriteList& icons = cook.GetOrderDisplay()->GetChildren();
    ASSERT_EQ(icons.size(), 3u);
    // The first order stands leftmost and on top.
    for (const auto& icon : icons) {
        // Each later order sits one layer below the cook's layer, so n is the order's index in the
        // queue.
        int n = cook.GetBody()->GetLayer() - icon->GetLayer();
        TVec3 at = icon->params.transform[2];
        // Order 0 stands at −30, order 1 at −10 and order 2 at 10, matching order_queue_pos_x and
        // order_off_x.
        EXPECT_FLOAT_EQ(at.x, -30.0f + 20.0f * n);
        EXPECT_FLOAT_EQ(at.y, -60.0f);
    }
    // The first update takes the oldest order, dish 10, into the pan.
    cook.Update(0.1f);
    EXPECT_EQ(cook.GetState(), TBWCook::kCooking);
    EXPECT_EQ(cook.GetItem().code, 10);
    // The order in the pan still counts against the limit of three until it is delivered.
    EXPECT_FALSE(cook.SetItem(Dish(11)));
    // 0.1 + 3.05 s passes the 3 s cook time of dish 10, so the dish lands on the place and the
    // queue drops to 2.
    cook.Update(3.05f);
    EXPECT_EQ(cook.GetState(), TBWCook::kStanding);
    EXPECT_EQ(place.GetItem().code, 10);
    EXPECT_EQ(cook.GetOrders().size(), 2u);
    EXPECT_TRUE(cook.SetItem(Dish(11)));
    cook.Update(0.1f);
    EXPECT_EQ(cook.GetItem().code, 11);
}

TEST_F(KitchenTest, FinishedDishPushesTheOlderOnesAlongThePlatePlaces)
{
    struct Case {
        int places;
        int before[2];
        int after[2];
    } cases[] = {
        {1, {11, 0}, {10, 0}},    // an uncollected dish is replaced
        {2, {0, 11}, {10, 11}},   // an empty first place takes it
        {2, {11, 10}, {10, 11}},  // both full: the second place's dish is lost
    };
    for (const Case& c : cases) {
        // The trace key is places·100 + the first dish, giving 111, 200 and 211 for the three
        // cases.
        SCOPED_TRACE(c.places * 100 + c.before[0]);
        TBWCook cook;
        // A lone place uses config 101; two places use 201 and 202.
        TBWItemPlace a(c.places == 1 ? 101 : 201), b(202);
        TBWItemPlace* places[] = {&a, &b};
        for (int k = 0; k < c.places; ++k) {
            cook.AddLinkedObject(places[k]);
            places[k]->SetItem(Dish(c.before[k]));
        }
        cook.SetItem(Dish(10));
        // 3.2 s covers the 3 s cook time of dish 10.
        Run(cook, 3.2f);
        for (int k = 0; k < c.places; ++k)
            EXPECT_EQ(places[k]->GetItem().code, c.after[k]);
    }
}

TEST_F(KitchenTest, FinishedDishWaitsWhileTheHeroineIsOnHerWayToTheFullPlace)
{
    TBWCook cook;
    TBWItemPlace place(101);
    cook.AddLinkedObject(&place);
    place.SetItem(Dish(11));
    // While the full place is highlighted, the cook keeps the finished dish in the kCooking state
    // with its timer at or below 0.
    place.SetHighlight(true);
    cook.SetItem(Dish(10));
    Run(cook, 5.0f);
    EXPECT_EQ(cook.GetState(), TBWCook::kCooking);
    EXPECT_LE(cook.GetTimer(), 0.0f);
    EXPECT_EQ(place.GetItem().code, 11);
    place.SetItem(TItemInfo());
    place.SetHighlight(false);
    // Once the place is empty and no longer highlighted, a single update delivers the waiting
    // dish.
    cook.Update(0.1f);
    EXPECT_EQ(place.GetItem().code, 10);
    EXPECT_EQ(cook.GetState(), TBWCook::kStanding);
}

TEST_F(KitchenTest, CookCoughsOnlyWhenIdleAndCooksFromCoughing)
{
    TBWCook cook;
    TBWItemPlace place(101);
    cook.AddLinkedObject(&place);
    // Coughing starts only from standing. When started during cooking it has no effect, and
    // StopCoughing leaves the cooking state alone.
    cook.StartCoughing();
    EXPECT_EQ(cook.GetState(), TBWCook::kCoughing);
    cook.SetItem(Dish(10));
    // An order pulls the cook out of coughing straight into cooking.
    cook.Update(0.1f);
    EXPECT_EQ(cook.GetState(), TBWCook::kCooking);
    cook.StartCoughing();
    cook.StopCoughing();
    EXPECT_EQ(cook.GetState(), TBWCook::kCooking);
    cook.Update(3.05f);
    EXPECT_EQ(cook.GetState(), TBWCook::kStanding);
    cook.StartCoughing();
    EXPECT_EQ(cook.GetState(), TBWCook::kCoughing);
    cook.StopCoughing();
    EXPECT_EQ(cook.GetState(), TBWCook::kStanding);
}

TEST_F(KitchenTest, CodeWithoutCookTimeIsDeliveredAtOnce)
{
    TBWCook cook;
    TBWItemPlace place(101);
    cook.AddLinkedObject(&place);
    // Dish 12 has no cook time in the config: the first update sets the timer to 0 and the second
    // delivers the dish.
    cook.SetItem(Dish(12));
    cook.Update(0.01f);
    EXPECT_EQ(cook.GetTimer(), 0.0f);
    cook.Update(0.01f);
    EXPECT_EQ(place.GetItem().code, 12);
}

// Bought twice in an endless level, the speed upgrade takes its decrease off twice; a cook time
// never drops below one frame.
TEST_F(KitchenTest, SpeedUpgradeBoughtTwiceKeepsEveryCookTimeAtLeastOneFrame)
{
    StartEndless(1);
    TBWLevel level;
    TBWCook* cook = level.GetCook();
    ASSERT_NE(cook, nullptr);
    // The first purchase takes 2.5 s off both cook times: 3 → 0.5 and 4 → 1.5.
    level.ApplyEndlessUpgrade(1);
    EXPECT_FLOAT_EQ(cook->GetCookTime(10), 0.5f);
    EXPECT_FLOAT_EQ(cook->GetCookTime(11), 1.5f);
    // A second purchase would give 3 − 5 = −2. The time is kept above 0 yet below 0.02, which is
    // one frame.
    level.ApplyEndlessUpgrade(1);
    EXPECT_EQ(Flag(TBWLevel::kVelka), 2);
    EXPECT_GT(cook->GetCookTime(10), 0.0f);
    EXPECT_LT(cook->GetCookTime(10), 0.02f);
    EXPECT_GT(cook->GetCookTime(11), 0.0f);
    EXPECT_LT(cook->GetCookTime(11), 0.02f);
    // A cook built with the upgrade owned starts with it applied once.
    TBWCook owned;
    EXPECT_FLOAT_EQ(owned.GetCookTime(10), 0.5f);
}

// ---- Dispensers and plate places

TEST_F(KitchenTest, OrderCounterOrdersFromTheCookAndSucceedsWhenHisQueueIsFull)
{
    TBWCook cook;
    // Counter 201 serves dish 10 and, once linked, passes its orders to the cook.
    TBWItemSt counter(201, 10);
    counter.AddLinkedObject(&cook);
    TItemInfo hands[2];
    // Called with true, the counter answers true without queuing any order.
    EXPECT_TRUE(counter.Interact(&hands[0], &hands[1], true));
    EXPECT_TRUE(cook.GetOrders().empty());
    // All four calls return true, but only three orders queue, since the cook's limit is 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(counter.Interact(&hands[0], &hands[1], false));
    EXPECT_EQ(cook.GetOrders().size(), 3u);
    // The counter refuses to take an empty item and keeps its dish, and the hands stay untouched.
    EXPECT_FALSE(counter.SetItem(TItemInfo()));
    EXPECT_EQ(counter.GetItem().code, 10);
    EXPECT_EQ(hands[0].code, 0);
    // The position is taken from unready_item201's pos_x.
    EXPECT_FLOAT_EQ(counter.GetPosition().x, 200.0f);
}

TEST_F(KitchenTest, PlainDispenserOffersItsItemAndLocksAgainstClicks)
{
    TBWItemSt counter(101, 11);
    TBWItemSt donut(0, 3);
    TItemInfo hands[2];
    // The dispenser built with number 0 refuses interaction, yet accepts an empty item and keeps
    // offering code 3.
    EXPECT_FALSE(donut.Interact(&hands[0], &hands[1], false));
    EXPECT_TRUE(donut.SetItem(TItemInfo()));
    EXPECT_EQ(donut.GetItem().code, 3);
    EXPECT_EQ(counter.GetControlPoint(), TPoint(6, 9));
    TDrawParams params;
    // The box spans 100 to 120 from unready_item101's position, so x = 110 hits and x = 130
    // misses.
    EXPECT_TRUE(counter.HitTest(TPoint(110, 110), params));
    EXPECT_FALSE(counter.HitTest(TPoint(130, 110), params));
    // A disabled counter fails every hit test.
    counter.SetDisabled(true);
    EXPECT_FALSE(counter.HitTest(TPoint(110, 110), params));
}

TEST_F(KitchenTest, PlatePlaceShowsOneDishAndPassesItOn)
{
    TBWItemPlace place(101), other(201);
    EXPECT_EQ(place.GetControlPoint(), TPoint(17, 16));
    EXPECT_TRUE(place.SetItem(Dish(10)));
    EXPECT_EQ(place.GetShownItem().GetItem().code, 10);
    // A place holds one dish, so a second SetItem is refused until the place is cleared with an
    // empty item.
    EXPECT_FALSE(place.SetItem(Dish(11)));
    EXPECT_EQ(place.GetItem().code, 10);
    place.CopyItemTo(&other);
    EXPECT_EQ(other.GetItem().code, 10);
    EXPECT_TRUE(place.SetItem(TItemInfo()));
    EXPECT_EQ(place.GetShownItem().GetItem().code, 0);
}

TEST_F(KitchenTest, LevelBuildsAndLinksTheKitchenByItsFlags)
{
    UseLevelElement("<level1/>");
    // These flags are read when the level is built, so they must be set before its construction.
    Flag(TBWLevel::kItemPlace) = 1;
    Flag(TBWLevel::kCookProduct1) = 0;
    Flag(TBWLevel::kCookProduct2) = 1;
    Flag(TBWLevel::kChili) = 2;
    TBWLevel level;
    ASSERT_NE(level.GetItemPlace(0), nullptr);
    // An item place flag of 1 builds places 201 and 202 instead of 101, and both link to the cook.
    EXPECT_EQ(level.GetItemPlace(0)->GetPlaceNumber(), 201);
    EXPECT_EQ(level.GetItemPlace(1)->GetPlaceNumber(), 202);
    EXPECT_EQ(level.GetCook()->GetLinkedObjects().size(), 2u);
    // Product 1 is off, so counter slot 0 is empty. Product 2 builds counter 102, which links back
    // to the cook.
    EXPECT_EQ(level.GetCookCounter(0), nullptr);
    ASSERT_NE(level.GetCookCounter(1), nullptr);
    EXPECT_EQ(level.GetCookCounter(1)->GetStationNumber(), 102);
    EXPECT_EQ(level.GetCookCounter(1)->GetLinkedObjects().front(), level.GetCook());
    ASSERT_NE(level.GetChili(), nullptr);
    EXPECT_FALSE(level.IsCookCooking());
}

TEST_F(KitchenTest, SecondPlatePlaceTakesOverTheDishAndTheCookFillsBothNewPlaces)
{
    StartEndless(1);
    TBWLevel level;
    level.GetItemPlace(0)->SetItem(Dish(11));
    for (int bought = 0; bought < 2; ++bought) {
        // Buying upgrade 4 twice leaves the flag at 1. Place 0 becomes 201 but keeps dish 11.
        level.ApplyEndlessUpgrade(4);
        EXPECT_EQ(Flag(TBWLevel::kItemPlace), 1);
        ASSERT_NE(level.GetItemPlace(1), nullptr);
        EXPECT_EQ(level.GetItemPlace(0)->GetPlaceNumber(), 201);
        EXPECT_EQ(level.GetItemPlace(0)->GetItem().code, 11);
        EXPECT_EQ(level.GetItemPlace(1)->GetPlaceNumber(), 202);
    }
    const std::vector<TBWGameObject*>& linked = level.GetCook()->GetLinkedObjects();
    ASSERT_EQ(linked.size(), 2u);
    EXPECT_EQ(linked[0], level.GetItemPlace(0));
    EXPECT_EQ(linked[1], level.GetItemPlace(1));
    int places = 0;
    for (TBWGameObject* object : level.GetObjects())
        places += object->GetType() == 20;
    EXPECT_EQ(places, 2);
}

TEST_F(KitchenTest, TutorialLocksReachTheFirstKitchenObjects)
{
    UseLevelElement(R"(<level1 is_mc_prod1="1" is_ml_prod2="1" is_mr_prod1="1" is_fruit1="1"/>)");
    TBWLevel level;
    // Five locks are requested but only four objects exist to take them.
    level.SetItemPlace1Disabled(true);
    level.SetCookCounter1Disabled(true);
    level.SetLeftRawSt1Disabled(true);  // only the second left raw item stands: no first to lock
    level.SetRightRawSt1Disabled(true);
    level.SetFruit1Disabled(true);
    int locked = 0;
    for (TBWGameObject* object : level.GetObjects())
        locked += object->IsDisabled();
    EXPECT_EQ(locked, 4);
    EXPECT_TRUE(level.GetItemPlace(0)->IsDisabled());
    EXPECT_TRUE(level.GetCookCounter(0)->IsDisabled());
    // IsItemPlace1Busy follows whether place 0 holds a dish.
    EXPECT_FALSE(level.IsItemPlace1Busy());
    level.GetItemPlace(0)->SetItem(Dish(10));
    EXPECT_TRUE(level.IsItemPlace1Busy());
}

// ---- Chili and coffee

TEST_F(KitchenTest, ChiliStationRechargesBeforeItsFirstChiliAndAfterEachUse)
{
    // The argument becomes the item's chili value once the station is charged.
    TBWChiliSt chili(2);
    EXPECT_EQ(chili.GetState(), TBWChiliSt::kRecharging);
    EXPECT_EQ(chili.GetItem().chili, 0);
    chili.Update(5.0f);
    EXPECT_EQ(chili.GetState(), TBWChiliSt::kRecharging);  // charged only below 0
    chili.Update(0.01f);
    EXPECT_EQ(chili.GetState(), TBWChiliSt::kCharged);
    EXPECT_TRUE(chili.GetGlow()->IsVisible());
    EXPECT_EQ(chili.GetItem().chili, 2);
    EXPECT_EQ(chili.GetItem().code, 0);
    // Taking the chili restarts the full 5 s recharge.
    EXPECT_TRUE(chili.SetItem(TItemInfo()));
    EXPECT_EQ(chili.GetState(), TBWChiliSt::kRecharging);
    EXPECT_FLOAT_EQ(chili.GetCountdown(), 5.0f);
    chili.Update(1.0f);
    // Taking while recharging is accepted but does not restart the countdown: 4 s remain after 1
    // s.
    EXPECT_TRUE(chili.SetItem(TItemInfo()));
    EXPECT_FLOAT_EQ(chili.GetCountdown(), 4.0f);
}

TEST_F(KitchenTest, CoffeeMachineFillsThenOffersACupAndRefillsWhenTaken)
{
    TBWCoffeeSt coffee;
    EXPECT_EQ(coffee.GetState(), TBWCoffeeSt::kFilling);
    // Taking during filling is accepted and changes nothing.
    EXPECT_TRUE(coffee.SetItem(TItemInfo()));
    EXPECT_EQ(coffee.GetState(), TBWCoffeeSt::kFilling);
    // Exactly 4 s makes the coffee ready, unlike the chili, which needs its countdown below 0.
    coffee.Update(4.0f);
    EXPECT_EQ(coffee.GetState(), TBWCoffeeSt::kReady);
    EXPECT_EQ(coffee.GetItem().code, 6);
    EXPECT_TRUE(coffee.GetGlow()->IsVisible());
    EXPECT_EQ(coffee.GetCountdown(), 0.0f);
    // Taking the cup empties the machine and restarts the 4 s fill.
    coffee.SetItem(TItemInfo());
    EXPECT_EQ(coffee.GetState(), TBWCoffeeSt::kFilling);
    EXPECT_EQ(coffee.GetItem().code, 0);
    EXPECT_FLOAT_EQ(coffee.GetCountdown(), 4.0f);
}

TEST_F(KitchenTest, PowerUpsBoughtMidCycleCarryTheStationsOn)
{
    StartEndless(1);
    // Flags of 1 build the chili and coffee stations for the level below.
    Flag(TBWLevel::kChili) = 1;
    Flag(TBWLevel::kCoffee) = 1;
    // The fake heroine records each replaced object, so the test can check that she was told of
    // the new station.
    FakeHeroine* heroine = new FakeHeroine();
    TBWLevel level;
    level.AddObject(heroine);
    TBWChiliSt* oldChili = level.GetChili();
    oldChili->Update(2.0f);
    level.ApplyEndlessUpgrade(21);
    TBWChiliSt* chili = level.GetChili();
    EXPECT_NE(chili, oldChili);
    EXPECT_EQ(chili->GetState(), TBWChiliSt::kRecharging);
    // The new chili carries the elapsed time over: 5 − 2 = 3 s left.
    EXPECT_FLOAT_EQ(chili->GetCountdown(), 3.0f);
    ASSERT_EQ(heroine->replaced.size(), 1u);
    EXPECT_EQ(heroine->replaced[0].second, chili);
    chili->Update(3.1f);
    // The replacement yields chili value 2 after charging.
    EXPECT_EQ(chili->GetItem().chili, 2);
    // Bought again while charged, the new station is charged at once.
    level.ApplyEndlessUpgrade(21);
    EXPECT_EQ(level.GetChili()->GetState(), TBWChiliSt::kCharged);

    level.GetCoffee()->Update(1.5f);
    // Upgrade 2 raises the coffee flag to 2 and carries the fill over: 4 − 1.5 = 2.5.
    level.ApplyEndlessUpgrade(2);
    EXPECT_EQ(Flag(TBWLevel::kCoffee), 2);
    EXPECT_FLOAT_EQ(level.GetCoffee()->GetCountdown(), 2.5f);
    level.GetCoffee()->Update(1.5f);
    level.ApplyEndlessUpgrade(13);  // a new machine starts from scratch
    EXPECT_FLOAT_EQ(level.GetCoffee()->GetCountdown(), 4.0f);
    int coffees = 0;
    for (TBWGameObject* object : level.GetObjects())
        coffees += object->GetType() == 14;
    EXPECT_EQ(coffees, 1);
}

// ---- Jukebox

TEST_F(KitchenTest, JukeboxRestsSilentlyFirstAndRefusesFullHandsAndRests)
{
    TBWJukeBox jukebox;
    // This count is compared later to show that resting and becoming ready spawn no notes.
    size_t notes = TBWFXNote::GetLiveCount();
    TItemInfo empty, full = Dish(3);
    EXPECT_EQ(jukebox.GetState(), TBWJukeBox::kResting);
    // A resting jukebox refuses interaction.
    EXPECT_FALSE(jukebox.Interact(&empty, &empty, false));
    // After exactly 3 s it still rests; 0.1 s more makes it ready.
    jukebox.Update(3.0f);
    EXPECT_EQ(jukebox.GetState(), TBWJukeBox::kResting);
    jukebox.Update(0.1f);
    EXPECT_EQ(jukebox.GetState(), TBWJukeBox::kReady);
    EXPECT_EQ(TBWFXNote::GetLiveCount(), notes);
    EXPECT_TRUE(jukebox.GetGlow()->IsVisible());
    // With both hands full, interaction is refused.
    EXPECT_FALSE(jukebox.Interact(&full, &full, false));
    // With one empty hand, a call with true answers yes but does not start tuning.
    EXPECT_TRUE(jukebox.Interact(&full, &empty, true));
    EXPECT_EQ(jukebox.GetState(), TBWJukeBox::kReady);
    EXPECT_TRUE(jukebox.Interact(&full, &empty, false));
    EXPECT_EQ(jukebox.GetState(), TBWJukeBox::kTuning);
    EXPECT_TRUE(jukebox.GetBar()->IsVisible());
    EXPECT_TRUE(jukebox.Interact(&full, &full, false));  // already tuning: she takes her pose again
    // Interaction never changes what the hands hold.
    EXPECT_EQ(full.code, 3);
}

// A bar of one frame has no steps between its frames: it fills in one step of the tune time.
TEST_F(KitchenTest, OneFrameBarFillsInOneStep)
{
    TBWJukeBox jukebox;
    jukebox.Update(3.1f);
    TItemInfo empty;
    ASSERT_EQ(jukebox.GetBar()->GetFrameCount(), 1);
    jukebox.Interact(&empty, &empty, false);
    // With tune_time 1, 0.6 s leaves the single-frame bar at frame 0, and 1.2 s fills it and
    // tunes.
    jukebox.Update(0.6f);
    EXPECT_EQ(jukebox.GetProgressFrame(), 0);
    jukebox.Update(0.6f);
    EXPECT_EQ(jukebox.GetProgressFrame(), 1);
    EXPECT_EQ(jukebox.GetState(), TBWJukeBox::kTuned);
}

TEST_F(KitchenTest, LevelCheersTheQueueUpWhenTunedAndDropsAnAbandonedTuning)
{
    Flag(TBWLevel::kJukebox) = 1;
    FakeHeroine* heroine = new FakeHeroine();
    FakeQueue* queue = new FakeQueue(TRect(0, 0, 0, 0));
    TBWLevel level;
    level.AddObject(heroine);
    level.AddObject(queue);
    TBWJukeBox* jukebox = level.GetJukeBox();
    ASSERT_NE(jukebox, nullptr);
    level.Update(3.1f);
    TItemInfo empty;
    jukebox->Interact(&empty, &empty, false);
    // Pose 6 keeps the tuning going, and pose 0 makes the level drop it.
    heroine->pose = 6;
    level.Update(0.6f);
    heroine->pose = 0;  // she walked off
    level.Update(0.01f);
    EXPECT_EQ(jukebox->GetState(), TBWJukeBox::kReady);
    EXPECT_EQ(jukebox->GetProgressFrame(), 0);
    // An abandoned tuning returns to ready at frame 0 with the full 1 s to go again.
    EXPECT_FLOAT_EQ(jukebox->GetPhaseCountdown(), 1.0f);

    size_t notes = TBWFXNote::GetLiveCount();
    jukebox->Interact(&empty, &empty, false);
    heroine->pose = 6;
    level.Update(0.6f);
    level.Update(0.6f);
    // Finishing the tuning calls the queue's jukebox hook once and resets the heroine's pose to 0.
    EXPECT_EQ(queue->jukeboxMoods, 1);
    EXPECT_EQ(heroine->pose, 0);
    EXPECT_EQ(jukebox->GetState(), TBWJukeBox::kResting);
    // The jukebox then rests with 5 notes to emit, and 1.2 s of updates releases all of them as
    // live notes.
    EXPECT_EQ(jukebox->GetNotesLeft(), 5);
    for (int i = 0; i < 12; ++i)
        jukebox->Update(0.1f);
    EXPECT_EQ(jukebox->GetNotesLeft(), 0);
    EXPECT_EQ(TBWFXNote::GetLiveCount(), notes + 5);
}

TEST_F(KitchenTest, PoweredJukeboxTakesOverTheTuning)
{
    StartEndless(1);
    Flag(TBWLevel::kJukebox) = 1;
    TBWLevel level;
    TBWJukeBox* old = level.GetJukeBox();
    old->Update(3.1f);
    TItemInfo empty;
    old->Interact(&empty, &empty, false);
    // 0.7 s of the 1 s tuning has passed.
    old->Update(0.7f);
    level.ApplyEndlessUpgrade(22);
    TBWJukeBox* jukebox = level.GetJukeBox();
    EXPECT_NE(jukebox, old);
    EXPECT_EQ(jukebox->GetState(), TBWJukeBox::kTuning);
    EXPECT_EQ(jukebox->GetProgressFrame(), 0);
    // The replacement keeps tuning with 1 − 0.7 = 0.3 s left, restarts at frame 0 and shows its
    // bar background.
    EXPECT_NEAR(jukebox->GetPhaseCountdown(), 0.3f, 1e-5f);
    EXPECT_TRUE(jukebox->GetBarBack()->IsVisible());
}

}  // namespace
