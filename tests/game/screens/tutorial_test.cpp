// The tutorial data, the panels' frame display and the step machines' timing, on a real level.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "engine/files/assetindex.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/sprite.h"
#include "engine/os/time.h"
#include "game/app/resourcemanager.h"
#include "game/app/utils.h"
#include "game/screens/bwpaneltutorial.h"
#include "game/screens/shpaneltutorial.h"
#include "game/screens/shupgradeslist.h"
#include "game/screens/tutorialcollection.h"
#include "game/screens/tutorialblender.h"
#include "game/screens/tutorialdessert.h"
#include "game/screens/tutorialflames.h"
#include "game/screens/tutorialgeneral.h"
#include "game/screens/tutorialshop.h"
#include "game/screens/tutorialyoghurt.h"
#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomergroup.h"
#include "game/sim/bwcustomerplace.h"
#include "game/sim/bwcustomerqueue.h"
#include "game/sim/bwgameobject.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwsmoothiesst.h"
#include "game/sim/bwsuperflame.h"
#include "game/sim/bwyoghurtst.h"
#include "tests/engine/ui/uitest.h"
#include "tests/game/sim/simtest.h"

namespace {

const char* const kTutorials = R"(<tutorials>
  <levels level1="general" shop="shop"/>
  <shop framescount="3">
    <frame1 text="t1" panel_x="10" panel_y="20"/>
    <frame2 text="t2" panel_x="30" panel_y="40">
      <arrow1 end_x="100" end_y="200" direction="UP"/>
      <arrow2 end_x="5" end_y="6" direction="SIDEWAYS"/>
    </frame2>
    <frame3 text="t3" panel_x="50" panel_y="60"><arrow1 end_x="110" end_y="210" direction="UP"/></frame3>
    <frame4 text="t4" panel_x="70" panel_y="80"/>
  </shop>
  <general framescount="0"/>
  <cooking framescount="2"/>
</tutorials>)";

const char* const kLevel = R"(<level1 level_time="300" is_mc_prod1="1">
  <places><place1 x="8" y="20" type="1"/><place2 x="14" y="20" type="1"/></places>
  <line1>
    <customer1 type="1" color="-1" count="1" time="1" abs_time="1" order_1="1"/>
    <customer2 type="1" color="-1" count="1" time="1" abs_time="2" order_1="1"/>
    <customer3 type="1" color="-1" count="1" time="1" abs_time="3" order_1="1"/>
  </line1>
</level1>)";

class TutorialTest : public simtest::SimTest {
protected:
    TutorialTest()
    {
        // The platform's timer counts from the real clock's reading when the platform was made.
        uint32_t now = os::GetMilliseconds();
        os::UseManualClock(true);
        os::SetManualTime(now);
        TUtils::Create(nullptr);
        // The test's tutorials in place of the sample file, in a cache made again.
        AssetIndexAdd("config/levels/tutorial.xml", kTutorials, static_cast<int>(std::strlen(kTutorials)));
        TResourceManager::Create();
        Data().SetCurrLevelNum(1);  // the level's elements from the new cache
        UseLevelElement(kLevel);
        Data().SetLevelTime(100);
    }
    ~TutorialTest() override
    {
        TUtils::Destroy();
        os::UseManualClock(false);
    }
    // One frame of the game's timers.
    static void Tick(int ms)
    {
        os::AdvanceManualTime(ms);
        TUtils::Get()->TickTimers();
    }
    // The panels' place in the screen scripts.
    static uitest::MapStyle OffScreen() { return uitest::MapStyle({{"x", -1000}, {"y", -1000}}); }
    static int LockedCount(TBWLevel& level)
    {
        int locked = 0;
        for (TBWGameObject* object : level.GetObjects())
            locked += object->IsDisabled();
        return locked;
    }
};

TEST_F(TutorialTest, FindBindsOnlyAKnownKeyThatHasItsElement)
{
    struct Case {
        const char* key;
        bool found;
    } cases[] = {{"shop", true}, {"general", true}, {"", false}, {"cooking", false}, {"dessert", false}};
    TTutorialCollection collection;
    for (const Case& c : cases) {
        TTutorial* tutorial = collection.Find(c.key);
        EXPECT_EQ(tutorial != nullptr, c.found) << c.key;
        if (tutorial) {
            EXPECT_EQ(tutorial->GetFrame(), 0) << c.key;
        }
    }
    EXPECT_EQ(collection.Find("shop")->GetFrameCount(), 3);
}

// The shop's timed frames through the panel: frame 0 is never shown, arrows come and go, two UP
// arrows in a row keep one half turn, and the panel closes after the file's last frame to show.
TEST_F(TutorialTest, ShopPanelShowsEachFrameWithItsArrowsAndClosesAfterTheLastToShow)
{
    TSHPanelTutorial panel;
    panel.Init(OffScreen());
    auto* hint = new TWindow();
    hint->SetName("hintsh");
    panel.AddChild(hint, false);
    TSHUpgradesList list(nullptr);
    panel.StartTutorial("shop", &list);
    EXPECT_FALSE(list.AreButtonsEnabled());
    EXPECT_EQ(panel.GetRect().left, -1000);

    Tick(20);
    panel.Animate();
    ASSERT_TRUE(panel.IsShown());
    EXPECT_EQ(panel.GetTutorial()->GetFrame(), 1);
    EXPECT_EQ(panel.GetRect().left, 0);
    EXPECT_EQ(hint->GetRect().left, 10);
    EXPECT_FALSE(panel.GetArrow(0)->IsVisible());
    EXPECT_FALSE(panel.GetArrow(1)->IsVisible());

    auto untilFrame = [&](int frame) {
        for (int i = 0; i < 200 && panel.GetTutorial() && panel.GetTutorial()->GetFrame() < frame; ++i) {
            Tick(60);
            panel.Animate();
        }
    };
    untilFrame(2);
    EXPECT_EQ(hint->GetRect().top, 40);
    ASSERT_TRUE(panel.GetArrow(0)->IsVisible());
    ASSERT_TRUE(panel.GetArrow(1)->IsVisible());
    EXPECT_FLOAT_EQ(panel.GetArrowAngle(0), 3.1415927f);
    EXPECT_FLOAT_EQ(panel.GetArrowAngle(1), 0.0f) << "an unknown word points down";
    EXPECT_FLOAT_EQ(panel.GetArrow(0)->params.transform[2].x, 100.0f);
    EXPECT_TRUE(panel.GetArrow(0)->params.flags & kDrawPivot);

    untilFrame(3);
    EXPECT_FALSE(panel.GetArrow(1)->IsVisible());
    const TMat3& turned = panel.GetArrow(0)->params.transform;
    EXPECT_NEAR(turned[0].x, -1.0f, 1e-5f) << "still half a turn, not a whole one";
    EXPECT_NEAR(turned[1].y, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(turned[2].y, 210.0f);

    // Frame 4 lies beyond "framescount": the panel closes without showing it and the shop's
    // buttons come back.
    untilFrame(4);
    EXPECT_TRUE(panel.IsShown()) << "closing comes on the next frame";
    panel.Animate();
    EXPECT_FALSE(panel.IsShown());
    EXPECT_EQ(panel.GetRect().left, -1000);
    EXPECT_EQ(hint->GetRect().left, 50);
    EXPECT_FALSE(panel.GetArrow(0)->IsVisible());
    EXPECT_TRUE(list.AreButtonsEnabled());
    EXPECT_EQ(panel.GetTutorial(), nullptr);
}

// A "framescount" of 0 shows nothing, yet what Begin locked is released once the machine moves on.
TEST_F(TutorialTest, ATutorialWithNoFrameToShowStillReleasesItsLocks)
{
    TBWLevel level;
    TBWPanelTutorial panel;
    panel.Init(OffScreen());
    panel.StartTutorial("general", &level);
    int locked = LockedCount(level);
    EXPECT_EQ(locked, static_cast<int>(level.GetObjects().size()) - 1) << "all but the queue";
    level.ForceArrivals(1);
    for (int i = 0; i < 3; ++i)
        panel.Animate();
    EXPECT_FALSE(panel.IsShown());
    EXPECT_EQ(panel.GetTutorial(), nullptr);
    EXPECT_EQ(LockedCount(level), 0);
}

// The skip button's script function ends the run as its last frame would: every object, the
// heroine and the queue usable again and every customer's patience running.
TEST_F(TutorialTest, SkippingTheLevelTutorialReleasesTheWholeRestaurant)
{
    TBWLevel level;
    TBWPanelTutorial panel;
    panel.Init(OffScreen());
    panel.StartTutorial("general", &level);
    level.ForceArrivals(2);
    TBWCustomerPlace* place = level.GetPlaces().at(0);
    place->Seat(new TBWCustomer());
    level.SetQueueDisabled(true);  // as its first frames hold the first group
    level.SetCustomersPatienceFrozen(true);
    panel.Show();
    ASSERT_EQ(LockedCount(level), static_cast<int>(level.GetObjects().size()));
    ASSERT_TRUE(Run("SkipTutorial()"));
    EXPECT_EQ(LockedCount(level), 0);
    auto* queue = dynamic_cast<TBWCustomerQueue*>(level.GetObjects().back());
    ASSERT_NE(queue, nullptr);
    for (TBWCustomerGroup* group : queue->GetSlots()) {
        if (!group)
            continue;
        EXPECT_FALSE(group->IsDisabled());
        for (TBWCustomer* customer : group->GetMembers())
            EXPECT_FALSE(customer->mFrozen);
    }
    EXPECT_FALSE(place->GetCustomer()->mFrozen);
    EXPECT_FALSE(panel.IsShown());
    EXPECT_EQ(panel.GetRect().left, -1000);
    EXPECT_EQ(Data().mTutorial, 1);
    panel.Animate();  // a skipped run stays over
    EXPECT_FALSE(panel.IsShown());
}

// Leaving the level before the first frame shows drops the run, so nothing points at the level
// the game loop deletes next.
TEST_F(TutorialTest, HidingAWaitingRunForgetsTheLevel)
{
    TBWPanelTutorial panel;
    panel.Init(OffScreen());
    {
        TBWLevel level;
        panel.StartTutorial("general", &level);
        ASSERT_NE(panel.GetTutorial(), nullptr);
        panel.Hide();
    }
    EXPECT_EQ(panel.GetTutorial(), nullptr);
    panel.Animate();
    EXPECT_FALSE(panel.IsShown());
}

// Probes put a machine on a frame with a countdown.
template <class T>
struct Probe : T {
    void Put(int frame, float countdown)
    {
        T::mFrame = frame;
        T::mCountdown = countdown;
    }
};

// The general machine counts on the game timer, which the pause stops; the others on the first
// timer, which nothing pauses. Most countdowns end below 0, the dessert's last one at 0 itself.
TEST_F(TutorialTest, CountdownsRunOnTheirTimersAndEndAsEachMachineSays)
{
    TBWLevel level;
    TSHUpgradesList list(nullptr);
    Probe<TTutorial_General> general;
    Probe<TTutorial_Dessert> dessert;
    Probe<TTutorial_Flames> flames;
    Probe<TTutorial_Shop> shop;
    struct Case {
        const char* name;
        TTutorial* machine;
        std::function<void(float)> put;
        int frame;
        float countdown;
        bool gamePaused;
        bool firstPaused;
        bool moves;
    } cases[] = {
        {"general paused", &general, [&](float c) { general.Put(24, c); }, 24, 0.01f, true, false, false},
        {"general running", &general, [&](float c) { general.Put(24, c); }, 24, 0.01f, false, false, true},
        {"dessert in pause", &dessert, [&](float c) { dessert.Put(1, c); }, 1, 0.01f, true, false, true},
        {"dessert at 0", &dessert, [&](float c) { dessert.Put(4, c); }, 4, 0.0f, false, true, true},
        {"dessert above 0", &dessert, [&](float c) { dessert.Put(4, c); }, 4, 0.01f, false, true, false},
        {"flames at 0", &flames, [&](float c) { flames.Put(1, c); }, 1, 0.0f, false, true, false},
        {"shop at 0", &shop, [&](float c) { shop.Put(1, c); }, 1, 0.0f, false, true, false},
    };
    for (Case& c : cases) {
        c.machine->SetLevel(&level);
        c.machine->SetUpgradesList(&list);
        c.put(c.countdown);
        TUtils::Get()->SetGamePause(c.gamePaused);
        TUtils::Get()->mTimers[0].SetPaused(c.firstPaused);
        Tick(20);
        c.machine->Step();
        EXPECT_EQ(c.machine->GetFrame(), c.frame + (c.moves ? 1 : 0)) << c.name;
    }
}

// On a frame with no countdown of its own.
template <class T>
struct AtFrame : T {
    void Go(int frame) { T::mFrame = frame; }
};

// On the level's own flames: once charged, the machine waits at frame 3 until a flame it watches
// is used, and only then ends; its end is remembered for the player.
TEST_F(TutorialTest, AFlameTutorialEndsAsSoonAsAWatchedFlameIsUsed)
{
    Data().GetWorkingRecord().mUpgrades[TBWLevel::kFlamesLeft] = 1;
    Data().GetWorkingRecord().mUpgrades[TBWLevel::kFlamesRight] = 1;
    Probe<TTutorial_Flames> both;
    Probe<TTutorial_FlameLeft> left;
    Probe<TTutorial_FlameRight> right;
    struct Case {
        const char* name;
        TTutorial* machine;
        std::function<void()> toFrame2;
        bool useLeft;
        bool ends;
    } cases[] = {
        {"both, left used", &both, [&] { both.Put(2, 0); }, true, true},
        {"both, right used", &both, [&] { both.Put(2, 0); }, false, true},
        {"left, right used", &left, [&] { left.Put(2, 0); }, false, false},
        {"left, left used", &left, [&] { left.Put(2, 0); }, true, true},
        {"right, left used", &right, [&] { right.Put(2, 0); }, true, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBWLevel level;
        ASSERT_TRUE(level.GetSuperFlame(true) && level.GetSuperFlame(false));
        Data().mFlamesTutorialShown = 0;
        c.machine->SetLevel(&level);
        c.machine->Begin();
        EXPECT_TRUE(level.mClockStopped);
        c.toFrame2();
        Tick(20);
        c.machine->Step();
        EXPECT_EQ(c.machine->GetFrame(), 2) << "not charged yet";
        for (int i = 0; i < 2000 && !(level.IsSuperFlameLeftReady() && level.IsSuperFlameRightReady()); ++i)
            level.Update(0.05f);
        c.machine->Step();
        Tick(20);
        c.machine->Step();
        EXPECT_EQ(c.machine->GetFrame(), 3);
        TItemInfo empty;
        level.GetSuperFlame(c.useLeft)->Interact(&empty, &empty, false);
        Tick(20);
        c.machine->Step();
        EXPECT_EQ(c.machine->GetFrame(), c.ends ? 4 : 3);
        c.machine->End();
        EXPECT_EQ(Data().mFlamesTutorialShown, 1);
        EXPECT_FALSE(level.mClockStopped);
    }
}

// The yoghurt and smoothie machines of the level move their tutorials on: started, ready, taken.
TEST_F(TutorialTest, DrinkTutorialsFollowTheLevelsMachines)
{
    Data().GetWorkingRecord().mUpgrades[TBWLevel::kSnackTop1] = 1;
    Data().GetWorkingRecord().mUpgrades[TBWLevel::kSmoothie1] = 1;
    TBWLevel level;
    ASSERT_TRUE(level.GetYoghurt1() && level.GetSmoothies(0));
    AtFrame<TTutorial_Yoghurt> yoghurt;
    AtFrame<TTutorial_Blender> blender;
    for (TTutorial* machine : {static_cast<TTutorial*>(&yoghurt), static_cast<TTutorial*>(&blender)}) {
        machine->SetLevel(&level);
        machine->Begin();
    }
    yoghurt.Go(3);
    blender.Go(4);
    auto stepTo = [&](int yoghurtFrame, int blenderFrame) {
        yoghurt.Step();
        blender.Step();
        EXPECT_EQ(yoghurt.GetFrame(), yoghurtFrame);
        EXPECT_EQ(blender.GetFrame(), blenderFrame);
    };
    stepTo(3, 4);
    TItemInfo empty;
    ASSERT_TRUE(level.GetYoghurt1()->Interact(&empty, &empty, false));
    ASSERT_TRUE(level.GetSmoothies(0)->SetItem(TItemInfo{0, false, 24}));
    stepTo(4, 5);
    stepTo(4, 5);
    for (int i = 0; i < 2000 && !(level.IsYoghurt1Ready() && level.IsSmoothies1Ready()); ++i)
        level.Update(0.05f);
    stepTo(5, 6);
    stepTo(5, 6);
    level.GetYoghurt1()->SetItem(TItemInfo());
    level.GetSmoothies(0)->SetItem(TItemInfo());
    stepTo(6, 7);
    yoghurt.End();
    blender.End();
    EXPECT_FALSE(level.mClockStopped);
    EXPECT_FALSE(level.GetYoghurt1()->IsDisabled());
    EXPECT_FALSE(level.GetSmoothies(0)->IsDisabled());
}

// The shop: frame 0 goes on at once, the buttons unlock between frames 5 and 6, frame 6 waits for
// a purchase however long it takes, and frame 7 lasts a single step.
TEST_F(TutorialTest, ShopMachineUnlocksTheButtonsAndWaitsForAPurchase)
{
    TSHUpgradesList list(nullptr);
    TTutorial_Shop shop;
    shop.SetUpgradesList(&list);
    shop.Begin();
    EXPECT_FALSE(list.AreButtonsEnabled());
    Tick(20);
    shop.Step();
    EXPECT_EQ(shop.GetFrame(), 1);
    int steps = 0;
    for (; shop.GetFrame() < 6 && steps < 1000; ++steps) {
        EXPECT_FALSE(list.AreButtonsEnabled()) << shop.GetFrame();
        Tick(60);
        shop.Step();
    }
    EXPECT_TRUE(list.AreButtonsEnabled());
    EXPECT_NEAR(steps * 0.06f, 25.0f, 0.2f) << "five frames of five seconds";
    for (int i = 0; i < 200; ++i) {
        Tick(60);
        shop.Step();
    }
    EXPECT_EQ(shop.GetFrame(), 6);
    list.mBought = true;
    shop.Step();
    EXPECT_EQ(shop.GetFrame(), 7);
    shop.Step();
    EXPECT_EQ(shop.GetFrame(), 8);
    list.SetButtonsEnabled(false);
    shop.End();
    EXPECT_TRUE(list.AreButtonsEnabled());
}

// With less than 10 seconds left one group is let in at once, whatever the frame, with the queue
// and its first group locked again; frame 12 then lets nobody else in.
TEST_F(TutorialTest, GeneralLetsOneGroupInBeforeClosingOnce)
{
    TBWLevel level;
    auto* queue = dynamic_cast<TBWCustomerQueue*>(level.GetObjects().back());
    ASSERT_NE(queue, nullptr);
    auto groups = [&] {
        int count = 0;
        for (auto* group : queue->GetSlots())
            count += group != nullptr;
        return count;
    };
    Probe<TTutorial_General> general;
    general.SetLevel(&level);
    general.Begin();
    Data().SetLevelTime(9.5f);
    general.Put(5, 0);
    general.Step();
    EXPECT_EQ(groups(), 1);
    EXPECT_TRUE(queue->IsDisabled());
    EXPECT_TRUE(queue->GetSlots()[0]->IsDisabled());
    EXPECT_EQ(general.GetFrame(), 5) << "the item place is still empty";
    general.Put(12, 0);
    general.Step();
    EXPECT_EQ(general.GetFrame(), 13);
    EXPECT_EQ(groups(), 1);
    general.End();
    EXPECT_FALSE(queue->IsDisabled());
    EXPECT_FALSE(queue->GetSlots()[0]->IsDisabled());
    EXPECT_EQ(LockedCount(level), 0);
}

}  // namespace

namespace {

// The shop starts its tutorial before level 3 of the story only, and says so in the tutorial state.
TEST_F(TutorialTest, TheShopTutorialStartsBeforeTheThirdStoryLevelOnly)
{
    struct Case {
        int mode;
        int level;
        bool starts;
    } cases[] = {{0, 3, true}, {0, 4, false}, {0, 2, false}, {1, 3, false}};
    for (const Case& c : cases) {
        TUserProfileManager::Get()->SetCurrentGameMode(c.mode);
        Data().SetCurrLevelNum(c.level);
        Data().mTutorial = 7;
        TSHPanelTutorial panel;
        panel.Init(OffScreen());
        TSHUpgradesList list(nullptr);
        EXPECT_EQ(panel.StartShopTutorial(&list), c.starts) << c.mode << " " << c.level;
        EXPECT_EQ(panel.GetTutorial() != nullptr, c.starts);
        EXPECT_EQ(Data().mTutorial, c.starts ? 0 : -1);
        EXPECT_EQ(list.AreButtonsEnabled(), !c.starts);
    }
}

}  // namespace
