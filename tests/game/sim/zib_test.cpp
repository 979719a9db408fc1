// The heroine: her queue, her walks and what lands in which hand, against small stand-in objects,
// and once through the real level.
#include <gtest/gtest.h>

#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/sprite.h"
#include "game/sim/bwitem.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwzib.h"
#include "tests/game/sim/herotest.h"

namespace {

// Its centre, (19 × 16 + 8, 14 × 16 + 8) = (312, 232), is where she starts, so a control point
// here needs no walk.
const TPoint kHerCell(19, 14);

// A counter that offers an item and declines whatever is brought, or, told to accept, takes the
// right hand's item; a test use rewrites the records as a real use would, as they are copies.
struct Counter : TBWGameObject {
    Counter(int type, int offered, TPoint cell = kHerCell) : type(type)
    {
        mItem.code = offered;
        SetControlPoint(cell);
    }
    int GetType() override { return type; }
    // Uses are counted only on real calls; an accepting counter empties the hand 0 record even on
    // a test call.
    bool Interact(TItemInfo* hand0, TItemInfo*, bool testOnly) override
    {
        uses += testOnly ? 0 : 1;
        if (accepts)
            *hand0 = TItemInfo();
        return accepts;
    }
    int type;
    bool accepts = false;
    int uses = 0;
};

// A place whose customer wishes a dish and takes it from either hand.
struct Place : TBWGameObject, TBWPlaceRole {
    explicit Place(int wish)
    {
        mItem.code = wish;
        SetControlPoint(kHerCell);
    }
    int GetType() override { return 3; }
    bool Interact(TItemInfo* hand0, TItemInfo* hand1, bool testOnly) override
    {
        for (TItemInfo* hand : {hand0, hand1}) {
            // A wish of 0 matches nothing, so an empty hand never satisfies a place; hand 0 is
            // tried first.
            if (hand->code == mItem.code && mItem.code != 0) {
                *hand = TItemInfo();
                // A test call empties the hand record but keeps the wish, so only a real use
                // serves the customer.
                if (!testOnly)
                    mItem = TItemInfo();
                return true;
            }
        }
        return false;
    }
    void SetCloudBlink(bool on) override { blink = on; }
    bool blink = false;
};

class ZibTest : public herotest::HeroTest {
protected:
    // Frames until she is idle again; -1 when she is not within the limit.
    int RunUntilIdle(TBWZib& zib, int limit = 2000)
    {
        // Frames count from 1; idle needs no target, nothing queued and no waypoints, all three at
        // once.
        for (int frame = 1; frame <= limit; ++frame) {
            zib.Update(0.02f);
            if (!zib.GetTarget() && zib.GetActions().empty() && zib.GetWaypoints().empty())
                return frame;
        }
        return -1;
    }
    static void Hold(TBWZib& zib, int hand, int code, int chili = 0)
    {
        // The item goes straight onto the hand; the braces give chili first and the code last,
        // matching how tests read them back.
        zib.GetHand(hand).SetItem(TItemInfo{chili, false, code});
    }
    static int Code(TBWZib& zib, int hand) { return zib.GetHandItem(hand).code; }
};

TEST_F(ZibTest, SheStartsStandingAtHerCellWithHerHandsAtTheStandOffsets)
{
    TBWZib zib;
    EXPECT_EQ(zib.GetType(), 9);
    EXPECT_EQ(zib.GetPosition(), TVec2(312, 232));
    EXPECT_EQ(zib.GetPose(), TBWZib::kStand);
    // Placed before her first pose: c_zib.xml stands the hands at (+-18, -34).
    EXPECT_EQ(zib.GetHand(0).GetPosition(), TVec2(330, 198));
    EXPECT_EQ(zib.GetHand(1).GetPosition(), TVec2(294, 198));
    EXPECT_EQ(zib.GetSpeed(), 170.0f);
    EXPECT_EQ(zib.GetHandItem(2).code, 0);
}

TEST_F(ZibTest, TheSpeedUpgradeReplacesTheSpeed)
{
    // Upgrade level 2 gives 250 at construction; level 1 keeps 170 until ApplySpeedUpgrade lifts
    // it to 250.
    Data().GetWorkingRecord().mUpgrades[TBWLevel::kZib] = 2;
    EXPECT_EQ(TBWZib().GetSpeed(), 250.0f);
    Data().GetWorkingRecord().mUpgrades[TBWLevel::kZib] = 1;
    TBWZib zib;
    EXPECT_EQ(zib.GetSpeed(), 170.0f);
    zib.ApplySpeedUpgrade();
    EXPECT_EQ(zib.GetSpeed(), 250.0f);
}

TEST_F(ZibTest, AStationQueuedThreeTimesLosesItsMarkersAtTheFirstVisit)
{
    TBWZib zib;
    Counter donut(18, 3);
    for (int i = 0; i < 3; ++i)
        zib.QueueAction(&donut);
    // A null target is not queued, so the size stays 3.
    zib.QueueAction(nullptr);
    ASSERT_EQ(zib.GetActions().size(), 3u);
    EXPECT_TRUE(donut.GetPointer(0)->IsVisible() && donut.GetPointer(1)->IsVisible());
    // Her own cell: one frame to take the target, one to notice she is there, one to act.
    zib.Update(0.02f);
    zib.Update(0.02f);
    EXPECT_EQ(donut.uses, 0);
    zib.Update(0.02f);
    EXPECT_EQ(donut.uses, 1);
    EXPECT_EQ(zib.GetActions().size(), 2u);
    // One visit hides every marker of that station, although two visits remain queued.
    EXPECT_FALSE(donut.GetPointer(0)->IsVisible() || donut.GetPointer(1)->IsVisible());
    EXPECT_EQ(Code(zib, 0), 3);
}

TEST_F(ZibTest, FullHandsFailAtTheDonutCounterAndDropTheQueue)
{
    TBWZib zib;
    Hold(zib, 0, 6);
    Hold(zib, 1, 9);
    Counter donut(18, 3);
    Counter coffee(14, 6);
    zib.QueueAction(&donut);
    zib.QueueAction(&coffee);
    ASSERT_GT(RunUntilIdle(zib), 0);
    // The donut fails with both hands full and the queue is dropped: the coffee is never used, its
    // marker is hidden, and the donut and both hands keep their items.
    EXPECT_EQ(coffee.uses, 0);
    EXPECT_FALSE(coffee.GetPointer(0)->IsVisible());
    EXPECT_EQ(donut.GetItem().code, 3);
    EXPECT_EQ(Code(zib, 0), 6);
    EXPECT_EQ(Code(zib, 1), 9);
}

TEST_F(ZibTest, TheRawItemAnOrderNeedsGoesIntoTheStationAndTheProductComesOnAPlate)
{
    TBWZib zib;
    Place place(1100);
    zib.QueuePlace(&place);
    Hold(zib, 1, 12);
    Counter stove(19, 1000);
    zib.QueueAction(&stove);
    ASSERT_GT(RunUntilIdle(zib), 0);
    EXPECT_EQ(Code(zib, 0), 1100);
    EXPECT_EQ(Code(zib, 1), 0);
    EXPECT_EQ(stove.GetItem().code, 12);
}

TEST_F(ZibTest, APartAvoidsTheWantedDishWhileACustomerWaitsForIt)
{
    for (bool waiting : {true, false}) {
        TBWZib zib;
        Place place(1100);
        if (waiting)
            zib.QueuePlace(&place);
        Hold(zib, 0, 1100);
        Counter stove(19, 10000);
        zib.QueueAction(&stove);
        ASSERT_GT(RunUntilIdle(zib), 0);
        // With the customer waiting, hand 0 keeps 1100 and the stove's part goes to hand 1 as
        // 10100; without one, hand 0 becomes 11100 and hand 1 stays empty.
        EXPECT_EQ(Code(zib, 0), waiting ? 1100 : 11100) << waiting;
        EXPECT_EQ(Code(zib, 1), waiting ? 10100 : 0) << waiting;
        EXPECT_EQ(stove.GetItem().code, 0);
    }
}

TEST_F(ZibTest, ChiliGoesOnceOntoADishWithAPartOrACookDish)
{
    struct Case { int held, heldChili; bool taken; };
    // Only 10, 11 and 11100 take the chili; empty hands, 3, 6, 100100, 200100 and a 1100 already
    // holding chili are refused.
    for (Case c : {Case{0, 0, false}, Case{100100, 0, false}, Case{200100, 0, false}, Case{1100, 1, false},
             Case{3, 0, false}, Case{6, 0, false}, Case{10, 0, true}, Case{11, 0, true}, Case{11100, 0, true}}) {
        TBWZib zib;
        Hold(zib, 0, c.held, c.heldChili);
        Counter chili(21, 0);
        chili.SetItem(TItemInfo{2, false, 0});
        zib.QueueAction(&chili);
        Counter after(18, 3);
        zib.QueueAction(&after);
        RunUntilIdle(zib);
        // A taken chili sets the hand's chili to the counter's 2 and leaves the code unchanged.
        EXPECT_EQ(zib.GetHandItem(0).chili, c.taken ? 2 : c.heldChili) << c.held;
        EXPECT_EQ(Code(zib, 0), c.held) << c.held;
        EXPECT_EQ(after.uses, c.taken ? 1 : 0) << c.held;  // a refusal drops the rest of the queue
    }
}

TEST_F(ZibTest, ADishStaysWellCookedOnlyWhileEveryCookedPartWasTakenReady)
{
    TBWZib zib;
    Counter left(19, 1000);
    left.SetItem(TItemInfo{0, true, 1000});
    zib.QueueAction(&left);
    RunUntilIdle(zib);
    EXPECT_TRUE(zib.GetHandItem(0).wellCooked);
    // Taking the flagged item keeps the flag and shows hand 0's plate effect.
    EXPECT_TRUE(zib.GetHand(0).GetPlateEffect()->IsVisible());
    Counter right(19, 10000);
    zib.QueueAction(&right);
    RunUntilIdle(zib);
    // The second stove's item lacks the flag, so the combined 11100 loses it.
    EXPECT_EQ(Code(zib, 0), 11100);
    EXPECT_FALSE(zib.GetHandItem(0).wellCooked);
}

TEST_F(ZibTest, SheClearsATableAndCollectsAPayment)
{
    TBWZib zib;
    Place table(2);
    zib.QueueAction(&table);
    RunUntilIdle(zib);
    // Clearing moves the table's 2 into hand 0 and empties the place's item.
    EXPECT_EQ(Code(zib, 0), 2);
    EXPECT_EQ(table.GetItem().code, 0);

    Place paying(1);
    zib.QueueAction(&paying);
    Counter after(18, 3);
    zib.QueueAction(&after);
    RunUntilIdle(zib);
    EXPECT_EQ(paying.GetItem().code, 0);
    EXPECT_EQ(after.uses, 1);
    // The donut's 3 lands in hand 1, so a hand was still free after the payment and the visit was
    // not dropped.
    EXPECT_EQ(Code(zib, 1), 3);
}

TEST_F(ZibTest, WhileTuningHerHandsReadEmptyAndComeBackAfterwards)
{
    TBWZib zib;
    Hold(zib, 0, 1100);
    Hold(zib, 1, 3);
    Counter jukebox(22, 0);
    jukebox.accepts = true;
    zib.QueueAction(&jukebox);
    RunUntilIdle(zib);
    // After the jukebox accepts she stays in kTune: her hands read empty, CountHeldItems gives 0,
    // and hand 0's first layer is hidden.
    EXPECT_EQ(zib.GetPose(), TBWZib::kTune);
    EXPECT_EQ(Code(zib, 0), 0);
    EXPECT_EQ(zib.CountHeldItems(), 0);
    EXPECT_FALSE(zib.GetHand(0).GetLayerSprite(0)->IsVisible());
    zib.SetPose(TBWZib::kStand);
    // Leaving kTune brings both items and the layer back, so tuning hides them without discarding
    // them.
    EXPECT_EQ(Code(zib, 0), 1100);
    EXPECT_EQ(Code(zib, 1), 3);
    EXPECT_TRUE(zib.GetHand(0).GetLayerSprite(0)->IsVisible());
}

TEST_F(ZibTest, SheWalksToTheControlPointBeforeActing)
{
    TBWZib zib;
    Counter far(18, 3, TPoint(19, 12));
    zib.QueueAction(&far);
    zib.Update(0.02f);
    // The control point (19, 12) is two cells above her, so the first update already has
    // waypoints.
    ASSERT_FALSE(zib.GetWaypoints().empty());
    ASSERT_GT(RunUntilIdle(zib), 0);
    EXPECT_EQ(zib.GetPosition(), GridToPixel(TPoint(19, 12)));
    EXPECT_EQ(far.uses, 1);
    EXPECT_EQ(zib.GetPose(), TBWZib::kStand);
}

TEST_F(ZibTest, ATargetSheCannotReachIsWorkedFromWhereSheStands)
{
    // Each control point is off the grid, from one cell past the left edge to far beyond it.
    for (TPoint cell : {TPoint(-1, 14), TPoint(19, 500), TPoint(70000, 70000)}) {
        TBWZib zib;
        Counter far(18, 3, cell);
        zib.QueueAction(&far);
        // One frame takes the target and finds no way; the next acts on it.
        EXPECT_EQ(RunUntilIdle(zib), 2);
        // No walk happens: she stays on (312, 232) and still takes the donut's 3.
        EXPECT_EQ(zib.GetPosition(), GridToPixel(kHerCell));
        EXPECT_EQ(far.uses, 1);
        EXPECT_EQ(Code(zib, 0), 3);
    }
}

TEST_F(ZibTest, AnOrderIsMarkedWhileSheWillBringItUnlessTheTrashComesFirst)
{
    TBWZib zib;
    Place place(1100);
    zib.QueuePlace(&place);
    Hold(zib, 0, 1100);
    zib.Update(0.02f);
    // She holds the 1100 the customer wishes, so the place blinks after one update.
    EXPECT_TRUE(place.blink);

    Counter trash(17, 0);
    trash.accepts = true;
    zib.QueueAction(&trash);
    zib.Update(0.02f);  // the trash is now her target
    // The trash would take hand 0's dish before the customer, so the blink goes off.
    EXPECT_FALSE(place.blink);
    zib.ClearActions();

    TBWZib other;
    other.QueuePlace(&place);
    Hold(other, 0, 1100);
    // Here the customer is queued before the trash, so the dish reaches it first and the blink
    // stays on.
    other.QueueAction(&place);
    other.QueueAction(&trash);
    other.Update(0.02f);
    other.Update(0.02f);
    EXPECT_TRUE(place.blink);  // she reaches the customer first
}

TEST_F(ZibTest, AReplacedStationTakesOverEveryQueuedVisit)
{
    TBWZib zib;
    Counter old(19, 1000);
    Counter replacement(19, 1000);
    zib.QueueAction(&old);
    zib.QueueAction(&old);
    // Both queued entries point at old, and each one is swapped, not only the first.
    zib.ReplaceTarget(&old, &replacement);
    ASSERT_EQ(zib.GetActions().size(), 2u);
    EXPECT_EQ(zib.GetActions()[0], &replacement);
    EXPECT_EQ(zib.GetActions()[1], &replacement);
    EXPECT_TRUE(replacement.GetPointer(1)->IsVisible());
}

TEST_F(ZibTest, TheLevelBuildsHerAndHerQueueTakesItsClicks)
{
    TBWLevel level;
    // The object covers (0, 0)–(100, 100), so the mouse at (10, 10) is over it when clicked.
    auto* donut = new simtest::FakeObject(18, TRect(0, 0, 100, 100));
    donut->SetControlPoint(kHerCell);
    level.AddObject(donut);
    level.OnMouseMove(TPoint(10, 10));
    level.OnMouseDown();
    EXPECT_TRUE(donut->GetPointer(0)->IsVisible());
    // Taking the target, noticing she stands at it, acting.
    for (int frame = 0; frame < 3; ++frame)
        level.Update(0.02f);
    ASSERT_EQ(donut->interactions.size(), 1u);
    EXPECT_FALSE(donut->interactions[0]);  // her two hands, not one empty record
    EXPECT_FALSE(donut->GetPointer(0)->IsVisible());
}

TEST_F(ZibTest, TheLevelCountsHerHandsAndItsLockKeepsHerOnHerTask)
{
    TBWLevel level;
    TBWZib* zib = nullptr;
    for (TBWGameObject* object : level.GetObjects())
        zib = zib ? zib : dynamic_cast<TBWZib*>(object);
    ASSERT_NE(zib, nullptr);
    Hold(*zib, 0, 3);
    Hold(*zib, 1, 4);
    EXPECT_EQ(level.GetHeldItemCount(), 2);
    auto* counter = new simtest::FakeObject(18, TRect(0, 0, 100, 100));
    counter->SetControlPoint(TPoint(19, 12));
    level.AddObject(counter);
    level.OnMouseMove(TPoint(10, 10));
    // The lock is set before this click, yet the click is taken because she is idle; only the next
    // one, made while she walks, is dropped.
    level.SetZibDisabled(true);
    level.OnMouseDown();
    level.Update(0.02f);  // she takes it as her target and walks
    level.OnMouseDown();
    EXPECT_TRUE(zib->GetActions().empty()) << "locked while busy: the click is dropped";
    level.SetZibDisabled(false);
    level.OnMouseDown();
    EXPECT_EQ(zib->GetActions().size(), 1u);
}

TEST_F(ZibTest, TheEndlessSpeedUpgradeSpeedsUpTheLevelsHeroine)
{
    TBWLevel level;
    auto* heroine = new simtest::FakeHeroine();
    level.AddObject(heroine);
    // Index 0 calls the heroine's speed upgrade exactly once.
    level.ApplyEndlessUpgrade(0);
    EXPECT_EQ(heroine->speedUpgrades, 1);
}

}  // namespace
