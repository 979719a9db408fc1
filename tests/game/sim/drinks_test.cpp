// The smoothie and yoghurt machines and the trash bin over restaurant 1's sample configuration and
// pictures, with their animations running on the game timer; and once through the real level and
// heroine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/xmlnode.h"
#include "engine/graphics/animatedsprite.h"
#include "engine/os/messagesource.h"
#include "engine/platform/platformwin32.h"
#include "engine/system/tasklist.h"
#include "game/app/utils.h"
#include "game/sim/bwfxsnowflake.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwscoresys.h"
#include "game/sim/bwsmoothiesst.h"
#include "game/sim/bwtrashst.h"
#include "game/sim/bwyoghurtst.h"
#include "game/sim/bwzib.h"
#include "tests/game/sim/herotest.h"

namespace {

constexpr float kFillTime = 7.0f;         // config/1/o_smoothies_st.xml
// Machines numbered 200 or above blend this much faster: 7 - 2 = 5 s.
constexpr float kFasterBy = 2.0f;
constexpr float kWorkTime = 6.0f;         // config/1/o_yoghurt_st.xml
constexpr int kFoodLoss = -10;            // config/1/scores.xml
// Each throw moves the bin one frame on; a throw at the last frame plays its emptying.
constexpr int kBinFrames = 4;

// An item with only its code set; the other two fields are 0 and false.
TItemInfo DrinkItem(int code)
{
    return TItemInfo{0, false, code};
}

class DrinksTest : public herotest::HeroTest {
protected:
    // The lent platform gives the task list that runs the animations. The restaurant 1 pictures
    // are loaded so the machines and bin find their sprites. The score system is loaded so the
    // bin's penalty applies, and the score starts at 100 so a loss shows as a difference.
    DrinksTest()
    {
        win32 = gametest::LendPlatformObject(platform, dir);
        utils = TUtils::Create(nullptr);
        TResourceManager* resources = TResourceManager::Get();
        for (const char* name : {"restaurants/1/objects/smoothie_st/smoothie_st101",
                 "restaurants/1/objects/smoothie_st/smoothie_st201", "restaurants/1/objects/smoothie_st/smoothie_st202",
                 "restaurants/1/objects/yoghurt_st/yoghurt01", "restaurants/1/objects/yoghurt_st/yoghurt02",
                 "restaurants/common/objects/trashbin/trashbin"})
            resources->LoadAnimation(name, false);
        TBWScoreSys::Create()->Load();
        Data().GetWorkingRecord().mLevelScore = 100;
    }
    // Live snowflakes are deleted before the score system and utilities go; then the queued tasks
    // are cleared and the platform is detached.
    ~DrinksTest() override
    {
        TBWFXSnowflake::DeleteAll();
        TBWScoreSys::Destroy();
        win32->GetTaskList().Clear();
        TUtils::Destroy();
        platform.SetPlatformWin32(nullptr);
    }

    // The game timer and the animations move on by the time; the objects are not updated.
    void Animate(uint32_t ms)
    {
        // Time moves first, then the timers tick, then the queued animation tasks run, so they see
        // the elapsed milliseconds.
        os::AdvanceManualTime(ms);
        utils->TickTimers();
        win32->GetTaskList().RunAll(0);
    }
    // Update is called in steps of 0.1 s. The 1e-4 margin stops float drift from adding a step:
    // 0.2 s gives two steps and 6.9 s about 69.
    static void Work(TBWGameObject& object, float seconds, float step = 0.1f)
    {
        for (float t = 0; t < seconds - 1e-4f; t += step)
            object.Update(step);
    }
    // The level score is truncated to an int.
    int Score() { return static_cast<int>(Data().GetLevelScore()); }

    std::unique_ptr<TPlatformWin32> win32;
    TUtils* utils = nullptr;
};

// ---- Smoothie machine

TEST_F(DrinksTest, SmoothieMachineBlendsEitherFruitAndIgnoresEverythingElse)
{
    struct Case {
        int code;
        bool taken;
        int product;
        int workFrame;  // the first frame of the working animation
    };
    // Fruit 24 makes product 7 and starts at work frame 1; fruit 25 makes 8 and starts at frame 3.
    // Every other code is refused, including the product 7 itself.
    const Case cases[] = {{24, true, 7, 1}, {25, true, 8, 3}, {0, false, 0, 0}, {3, false, 0, 0}, {7, false, 0, 0},
        {100100, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TBWSmoothiesSt machine(101);
        EXPECT_EQ(machine.GetSprite()->GetCurrentFrame(), 0);
        EXPECT_EQ(machine.SetItem(DrinkItem(c.code)), c.taken);
        EXPECT_EQ(machine.GetProduct(), c.product);
        // While working, GetItem stays empty; only the product tells what is coming.
        EXPECT_EQ(machine.GetItem().code, 0);
        if (!c.taken) {
            EXPECT_EQ(machine.GetState(), TBWSmoothiesSt::kEmpty);
            continue;
        }
        EXPECT_EQ(machine.GetState(), TBWSmoothiesSt::kWorking);
        EXPECT_EQ(machine.GetSprite()->GetCurrentFrame(), c.workFrame);
        // 49 - code swaps 24 and 25, so the other fruit is offered.
        EXPECT_FALSE(machine.SetItem(DrinkItem(49 - c.code)));  // working: not even the other fruit
        // After 6.9 of the 7 seconds the machine is still working; 0.2 more passes the fill time.
        Work(machine, kFillTime - 0.1f);
        EXPECT_EQ(machine.GetState(), TBWSmoothiesSt::kWorking);
        Work(machine, 0.2f);
        EXPECT_EQ(machine.GetState(), TBWSmoothiesSt::kReady);
        EXPECT_EQ(machine.GetCountdown(), 0.0f);
        EXPECT_EQ(machine.GetItem().code, c.product);
        // The ready frame is 5 for product 7 and 6 for product 8.
        EXPECT_EQ(machine.GetSprite()->GetCurrentFrame(), c.product == 7 ? 5 : 6);
        EXPECT_FALSE(machine.Interact(nullptr, nullptr, false));  // ready: the heroine takes it
        // On a ready machine, SetItem means the heroine took the drink: it empties whatever code
        // is passed.
        EXPECT_TRUE(machine.SetItem(DrinkItem(3)));                    // taken: empty, whatever came
        EXPECT_EQ(machine.GetState(), TBWSmoothiesSt::kEmpty);
        EXPECT_EQ(machine.GetItem().code, 0);
        EXPECT_EQ(machine.GetProduct(), 0);
    }
}

TEST_F(DrinksTest, SmoothieMachineTakesTheFirstHandsFruit)
{
    struct Case {
        int hand1, hand2;
        bool testOnly;
        bool acted;
        int after1, after2;
        int state;
    };
    // The first hand's fruit is taken if it has one, otherwise the second hand's. With no fruit in
    // either hand nothing happens. In a test-only call the hands change but the machine stays
    // empty.
    const Case cases[] = {
        {24, 25, false, true, 0, 25, TBWSmoothiesSt::kWorking},
        {3, 25, false, true, 3, 0, TBWSmoothiesSt::kWorking},
        {3, 1100, false, false, 3, 1100, TBWSmoothiesSt::kEmpty},
        {0, 0, false, false, 0, 0, TBWSmoothiesSt::kEmpty},
        {25, 24, true, true, 0, 24, TBWSmoothiesSt::kEmpty},  // a test: the copies change only
    };
    for (const Case& c : cases) {
        // The trace key is hand1 * 1000 + hand2; for example, 3 and 25 give 3025.
        SCOPED_TRACE(c.hand1 * 1000 + c.hand2);
        TBWSmoothiesSt machine(101);
        TItemInfo a = DrinkItem(c.hand1), b = DrinkItem(c.hand2);
        EXPECT_EQ(machine.Interact(&a, &b, c.testOnly), c.acted);
        EXPECT_EQ(a.code, c.after1);
        EXPECT_EQ(b.code, c.after2);
        EXPECT_EQ(machine.GetState(), c.state);
        // A working machine refuses even fruit in both hands, and the hands keep it.
        if (c.state == TBWSmoothiesSt::kWorking) {
            TItemInfo fruit = DrinkItem(24);
            EXPECT_FALSE(machine.Interact(&fruit, &fruit, false));
            EXPECT_EQ(fruit.code, 24);
        }
    }
}

TEST_F(DrinksTest, OnlyADoubledPairBlendsFaster)
{
    // 201 and 202 get 5 s; 101 and 102 get 7 s.
    for (int number : {101, 102, 201, 202}) {
        TBWSmoothiesSt machine(number);
        EXPECT_EQ(machine.GetFillTime(), number >= 200 ? kFillTime - kFasterBy : kFillTime) << number;
    }
}

// ---- Yoghurt machine

TEST_F(DrinksTest, YoghurtMachineStartsOnAVisitAndIsReadyInASnowBurst)
{
    // The second argument is the product: the ready machine shows item 5.
    TBWYoghurtSt machine(101, 5);
    TItemInfo a, b = DrinkItem(24);
    // A test-only visit answers true but does not start the machine.
    EXPECT_TRUE(machine.Interact(&a, &b, true));
    EXPECT_EQ(machine.GetState(), TBWYoghurtSt::kEmpty);
    EXPECT_TRUE(machine.Interact(&a, &b, false));
    EXPECT_EQ(b.code, 24);  // nothing is taken from the hands
    EXPECT_EQ(machine.GetState(), TBWYoghurtSt::kWorking);
    EXPECT_EQ(machine.GetSprite()->GetCurrentFrame(), 1);
    // While working, both a visit and SetItem are refused.
    EXPECT_FALSE(machine.Interact(&a, &b, false));
    EXPECT_FALSE(machine.SetItem(DrinkItem(0)));
    EXPECT_EQ(machine.GetItem().code, 0);
    Work(machine, kWorkTime - 0.1f);
    // No flakes exist before the machine is ready; the burst comes when work ends.
    EXPECT_EQ(TBWFXSnowflake::GetLiveCount(), 0u);
    Work(machine, 0.2f);
    EXPECT_EQ(machine.GetState(), TBWYoghurtSt::kReady);
    EXPECT_EQ(machine.GetItem().code, 5);
    EXPECT_EQ(machine.GetSprite()->GetCurrentFrame(), 3);
    EXPECT_FALSE(machine.Interact(&a, &b, false));

    // Six flakes from the machine, a sixth of a turn apart: a ring around it.
    ASSERT_EQ(TBWFXSnowflake::GetLiveCount(), 6u);
    // The animation runs 200 ms, then each flake updates and its offset is read from the
    // translation row of its transform.
    Animate(200);
    std::vector<TVec2> offsets;
    TBWFXSnowflake::ForEach([&](TBWFXSnowflake* flake) {
        flake->Update();
        const TMat3& t = flake->GetSprite()->params.transform;
        offsets.emplace_back(t[2].x - machine.GetPosition().x, t[2].y - machine.GetPosition().y);
    });
    // All six offsets share the first flake's radius. Each flake's nearest neighbour stands one
    // radius away, as in a regular hexagon whose side equals its radius, and the offsets cancel to
    // zero.
    const float radius = std::hypot(offsets[0].x, offsets[0].y);
    EXPECT_GT(radius, 0.5f);
    TVec2 sum(0, 0);
    for (const TVec2& offset : offsets) {
        EXPECT_NEAR(std::hypot(offset.x, offset.y), radius, 0.01f);
        sum += offset;
        float nearest = 1e9f;
        for (const TVec2& other : offsets) {
            if (&other != &offset)
                nearest = std::min(nearest, std::hypot(other.x - offset.x, other.y - offset.y));
        }
        EXPECT_NEAR(nearest, radius, 0.01f) << "neighbours of a hexagon stand a radius apart";
    }
    EXPECT_NEAR(sum.x, 0.0f, 0.01f);
    EXPECT_NEAR(sum.y, 0.0f, 0.01f);

    // On a ready machine, SetItem empties it.
    EXPECT_TRUE(machine.SetItem(DrinkItem(0)));
    EXPECT_EQ(machine.GetState(), TBWYoghurtSt::kEmpty);
    EXPECT_EQ(machine.GetItem().code, 0);
}

// ---- Trash bin

TEST_F(DrinksTest, TheBinThrowsWasteAloneElseEverythingAndChargesForFood)
{
    struct Case {
        int hand1, hand2;
        bool thrown;
        int after1, after2;
        int charged;  // items the food-loss penalty counts
    };
    // A waste item goes alone and the other hand keeps its item. Otherwise both hands are emptied,
    // and each emptied item that counts costs kFoodLoss; a dirty plate (code 2) costs nothing.
    const Case cases[] = {
        {18, 5, true, 0, 5, 1},     // a burnt product goes alone
        {5, 22, true, 5, 0, 1},
        {2, 1100, true, 0, 1100, 0},  // a dirty plate costs nothing
        {2, 19, true, 0, 0, 1},
        {21, 18, true, 0, 0, 2},
        {20, 23, true, 0, 0, 2},    // not on the waste list: thrown with everything
        {20, 5, true, 0, 0, 2},
        {0, 7, true, 0, 0, 1},
        {1100, 0, true, 0, 0, 1},
        {0, 0, false, 0, 0, 0},     // nothing to throw
    };
    for (const Case& c : cases) {
        // For example, hands 18 and 5 give a trace key of 18005.
        SCOPED_TRACE(c.hand1 * 1000 + c.hand2);
        TBWTrashSt bin;
        // The score is reset for each case so the penalty can be compared to 100.
        Data().GetWorkingRecord().mLevelScore = 100;
        TItemInfo a = DrinkItem(c.hand1), b = DrinkItem(c.hand2);
        // A test-only throw changes the copies but neither the score nor the bin's frame.
        EXPECT_EQ(bin.Interact(&a, &b, true), c.thrown);
        EXPECT_EQ(a.code, c.after1);
        EXPECT_EQ(b.code, c.after2);
        EXPECT_EQ(Score(), 100);
        EXPECT_EQ(bin.GetSprite()->GetCurrentFrame(), 0);
        // The hands are filled again before the real throw.
        a = DrinkItem(c.hand1), b = DrinkItem(c.hand2);
        EXPECT_EQ(bin.Interact(&a, &b, false), c.thrown);
        EXPECT_EQ(a.code, c.after1);
        EXPECT_EQ(b.code, c.after2);
        // For example, two charged items give 100 + 2 * -10 = 80.
        EXPECT_EQ(Score(), 100 + kFoodLoss * c.charged);
        EXPECT_EQ(bin.GetSprite()->GetCurrentFrame(), c.thrown ? 1 : 0);
    }
}

TEST_F(DrinksTest, EachThrowFillsTheBinAFrameAndAFullBinEmptiesItself)
{
    // Three throws move the bin through frames 1 to 3. The fourth plays animation 0, and two
    // seconds in 50 ms steps let it finish back at frame 0, so the next throw shows frame 1 again.
    TBWTrashSt bin;
    ASSERT_EQ(bin.GetSprite()->GetFrameCount(), kBinFrames);
    for (int frame = 1; frame < kBinFrames; ++frame) {
        EXPECT_TRUE(bin.SetItem(DrinkItem(0)));
        EXPECT_EQ(bin.GetSprite()->GetCurrentFrame(), frame);
    }
    EXPECT_TRUE(bin.SetItem(DrinkItem(0)));
    EXPECT_TRUE(bin.GetSprite()->IsPlaying(0));
    for (int ms = 0; ms < 2000; ms += 50)
        Animate(50);
    EXPECT_FALSE(bin.GetSprite()->IsPlaying(0));
    EXPECT_EQ(bin.GetSprite()->GetCurrentFrame(), 0);
    bin.SetItem(DrinkItem(0));
    EXPECT_EQ(bin.GetSprite()->GetCurrentFrame(), 1);
}

// ---- In the level

class DrinksLevelTest : public DrinksTest {
protected:
    // The level sets the mouse cursor, which takes a whole platform; the level runs without the
    // animations' task list instead.
    DrinksLevelTest() { platform.SetPlatformWin32(nullptr); }

    // A reference into the working record, so writes change the flags the level reads when it is
    // built.
    int32_t& Flag(int station) { return Data().GetWorkingRecord().mUpgrades[station]; }
    // The first object in the level that is a TBWZib, or null if there is none.
    static TBWZib* Heroine(TBWLevel& level)
    {
        for (TBWGameObject* object : level.GetObjects()) {
            if (auto* zib = dynamic_cast<TBWZib*>(object))
                return zib;
        }
        return nullptr;
    }
    // A click in the middle of the object's hit area, found around its position.
    static void Click(TBWLevel& level, TBWGameObject* object)
    {
        // The hitting points in a 121 by 121 square around the position are averaged. The mouse
        // must hover the object there before the press and release.
        const TVec2 around = object->GetPosition();
        int sx = 0, sy = 0, n = 0;
        for (int y = int(around.y) - 60; y <= int(around.y) + 60; ++y)
            for (int x = int(around.x) - 60; x <= int(around.x) + 60; ++x)
                if (object->HitTest(TPoint(x, y), TDrawParams()))
                    sx += x, sy += y, ++n;
        ASSERT_GT(n, 0);
        level.OnMouseMove(TPoint(sx / n, sy / n));
        ASSERT_EQ(level.GetHovered(), object);
        level.OnMouseDown();
        level.OnMouseUp();
    }
    // 3000 frames of 20 ms give 60 s of game time. The heroine is idle once she has no target,
    // actions or waypoints; false means she never got there.
    static bool RunUntilIdle(TBWLevel& level, TBWZib& zib)
    {
        for (int frame = 0; frame < 3000; ++frame) {
            level.Update(0.02f);
            if (!zib.GetTarget() && zib.GetActions().empty() && zib.GetWaypoints().empty())
                return true;
        }
        return false;
    }
};

TEST_F(DrinksLevelTest, TheFlagsBuildTheMachinesNumberedByTheirGroup)
{
    struct Case {
        int top1, top2, smoothie1, smoothie2;
        int yoghurts;       // built
        int firstProduct;   // of the first yoghurt machine built
        int smoothieNumbers[2];
    };
    // The top flags build yoghurt machines: the first makes product 4, the second alone makes 5.
    // Two smoothie machines are numbered 201 and 202; a single one is 101 or 102.
    const Case cases[] = {
        {1, 1, 1, 1, 2, 4, {201, 202}},
        {0, 1, 0, 1, 1, 5, {0, 102}},
        {1, 0, 1, 0, 1, 4, {101, 0}},
        {0, 0, 0, 0, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top1 * 1000 + c.top2 * 100 + c.smoothie1 * 10 + c.smoothie2);
        Flag(TBWLevel::kSnackTop1) = c.top1;
        Flag(TBWLevel::kSnackTop2) = c.top2;
        Flag(TBWLevel::kSmoothie1) = c.smoothie1;
        Flag(TBWLevel::kSmoothie2) = c.smoothie2;
        // An empty level1 element, so only the flags set above decide what is built.
        UseLevelElement("<level1/>");
        TBWLevel level;
        std::vector<int> products;
        int trashBins = 0;
        for (TBWGameObject* object : level.GetObjects()) {
            if (auto* yoghurt = dynamic_cast<TBWYoghurtSt*>(object))
                products.push_back(yoghurt->GetProduct());
            // Every case must build exactly one object of type 17.
            trashBins += object->GetType() == 17;
        }
        EXPECT_EQ(trashBins, 1);
        EXPECT_EQ(static_cast<int>(products.size()), c.yoghurts);
        if (c.top1) {
            ASSERT_NE(level.GetYoghurt1(), nullptr);
            EXPECT_EQ(level.GetYoghurt1()->GetProduct(), 4);
        } else {
            EXPECT_EQ(level.GetYoghurt1(), nullptr);
        }
        if (!products.empty()) {
            EXPECT_EQ(products[0], c.firstProduct);
        }
        for (int k = 0; k < 2; ++k) {
            TBWSmoothiesSt* machine = level.GetSmoothies(k);
            // A machine that is missing reads as 0.
            EXPECT_EQ(machine ? machine->GetStationNumber() : 0, c.smoothieNumbers[k]) << k;
        }
    }
}

TEST_F(DrinksLevelTest, TheSecondSmoothieMachineTakesOverTheBlendingOne)
{
    UseLevelElement("<level1 is_smoothie1=\"1\"/>");
    TBWLevel level;
    auto* heroine = new simtest::FakeHeroine();
    level.AddObject(heroine);
    TBWSmoothiesSt* old = level.GetSmoothies(0);
    ASSERT_NE(old, nullptr);
    // Fruit 25 is blending toward product 8 with 3 of its 7 seconds gone when endless upgrade 3
    // sets the Smoothie2 flag.
    ASSERT_TRUE(old->SetItem(DrinkItem(25)));
    Work(*old, 3.0f);
    level.ApplyEndlessUpgrade(3);
    EXPECT_EQ(Flag(TBWLevel::kSmoothie2), 1);
    TBWSmoothiesSt* first = level.GetSmoothies(0);
    TBWSmoothiesSt* second = level.GetSmoothies(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetStationNumber(), 201);
    EXPECT_EQ(second->GetStationNumber(), 202);
    EXPECT_EQ(first->GetState(), TBWSmoothiesSt::kWorking);
    EXPECT_EQ(first->GetProduct(), 8);
    // The replacement keeps the remaining time: 7 - 3 = 4 s.
    EXPECT_NEAR(first->GetCountdown(), kFillTime - 3.0f, 1e-4f);
    EXPECT_EQ(second->GetState(), TBWSmoothiesSt::kEmpty);
    // The fake heroine records one replacement, ending at the new first machine.
    ASSERT_EQ(heroine->replaced.size(), 1u);
    EXPECT_EQ(heroine->replaced[0].second, first);
    const auto& objects = level.GetObjects();
    // Neither machine is listed twice among the level's objects.
    EXPECT_EQ(std::count(objects.begin(), objects.end(), first), 1);
    EXPECT_EQ(std::count(objects.begin(), objects.end(), second), 1);
}

TEST_F(DrinksLevelTest, TutorialQueriesFollowTheFirstMachinesAndLocksKeepClicksOff)
{
    // Both flags are set, so GetYoghurt1 and GetSmoothies(0) exist.
    UseLevelElement("<level1 is_smoothie1=\"1\" is_snack_top1=\"1\"/>");
    TBWLevel level;
    EXPECT_TRUE(level.IsYoghurt1Empty());
    EXPECT_TRUE(level.IsSmoothies1NotReady());
    level.GetYoghurt1()->SetItem(DrinkItem(0));
    level.GetSmoothies(0)->SetItem(DrinkItem(24));
    EXPECT_TRUE(level.IsYoghurt1Working());
    EXPECT_TRUE(level.IsSmoothies1Working());
    // Each machine works a little past its time.
    Work(*level.GetYoghurt1(), kWorkTime + 0.1f);
    Work(*level.GetSmoothies(0), kFillTime + 0.1f);
    EXPECT_TRUE(level.IsYoghurt1Ready());
    EXPECT_TRUE(level.IsSmoothies1Ready());
    EXPECT_FALSE(level.IsSmoothies1NotReady());

    level.SetYoghurt1Disabled(true);
    level.SetSmoothies1Disabled(true);
    level.SetTrashDisabled(true);
    // Each locked object is probed 15 pixels right of and below its position, and nothing may be
    // hovered.
    for (TBWGameObject* object : {static_cast<TBWGameObject*>(level.GetYoghurt1()),
             static_cast<TBWGameObject*>(level.GetSmoothies(0)), static_cast<TBWGameObject*>(level.GetTrash())}) {
        const TVec2 at = object->GetPosition() + TVec2(15, 15);
        level.OnMouseMove(TPoint(static_cast<int>(at.x), static_cast<int>(at.y)));
        EXPECT_EQ(level.GetHovered(), nullptr);
    }
}

// Fruit from its dispenser into the machine, the smoothie out of it while the next fruit goes in,
// and the smoothie into the bin.
TEST_F(DrinksLevelTest, SheBlendsASmoothieAndThrowsItAway)
{
    // An empty places element, so the level has no tables.
    UseLevelElement("<level1 is_smoothie1=\"1\" is_fruit1=\"1\"><places/></level1>");
    TBWLevel level;
    TBWZib* zib = Heroine(level);
    ASSERT_NE(zib, nullptr);
    TBWGameObject* fruit = nullptr;
    // The type 18 object holding code 24 is the fruit the heroine fetches.
    for (TBWGameObject* object : level.GetObjects()) {
        if (object->GetType() == 18 && object->GetItem().code == 24)
            fruit = object;
    }
    ASSERT_NE(fruit, nullptr);
    TBWSmoothiesSt* machine = level.GetSmoothies(0);
    // The clicks queue her visits; RunUntilIdle lets her walk and act.
    Click(level, fruit);
    Click(level, machine);
    ASSERT_TRUE(RunUntilIdle(level, *zib));
    EXPECT_EQ(zib->CountHeldItems(), 0);
    EXPECT_EQ(machine->GetState(), TBWSmoothiesSt::kWorking);

    Click(level, machine);  // too early: nothing to take, the visit fails
    ASSERT_TRUE(RunUntilIdle(level, *zib));
    EXPECT_EQ(zib->CountHeldItems(), 0);
    // Up to 8 s in 20 ms steps, stopping once the machine is ready.
    for (int frame = 0; frame < 400 && machine->GetState() != TBWSmoothiesSt::kReady; ++frame)
        level.Update(0.02f);
    // With the next fruit in hand she takes the smoothie and the fruit goes in at once.
    Click(level, fruit);
    Click(level, machine);
    ASSERT_TRUE(RunUntilIdle(level, *zib));
    // Hand 0 now holds smoothie 7.
    EXPECT_EQ(zib->GetHandItem(0).code, 7);
    EXPECT_EQ(zib->CountHeldItems(), 1);
    EXPECT_EQ(machine->GetState(), TBWSmoothiesSt::kWorking);
    EXPECT_EQ(machine->GetProduct(), 7);

    // The score is reset before the throw so the single penalty shows as 100 - 10.
    Data().GetWorkingRecord().mLevelScore = 100;
    Click(level, level.GetTrash());
    ASSERT_TRUE(RunUntilIdle(level, *zib));
    EXPECT_EQ(zib->CountHeldItems(), 0);
    EXPECT_EQ(Score(), 100 + kFoodLoss);
    EXPECT_EQ(level.GetTrash()->GetSprite()->GetCurrentFrame(), 1);
}

// ---- Sample pictures

// Every restaurant's machines and the bin carry the script functions their objects play, and the
// pictures of the drinks and of the small effects, birds, cars and audience are in the sample set.
TEST_F(DrinksTest, SamplePicturesExistAndDefineTheFunctionsTheirObjectsPlay)
{
    const std::string assets = OSTRAND_SOURCE_DIR "/assets/";
    struct Case {
        std::string animation;
        std::vector<std::string> functions;
    };
    std::vector<Case> cases = {{"restaurants/common/objects/trashbin/trashbin", {"DoAnim"}}};
    // The bin plus, for each of restaurants 1 to 5, three smoothie and two yoghurt pictures: 26
    // animations.
    for (int r = 1; r <= 5; ++r) {
        const std::string folder = "restaurants/" + std::to_string(r) + "/objects/";
        for (const char* number : {"101", "201", "202"})
            cases.push_back({folder + "smoothie_st/smoothie_st" + number,
                {"Empty", "Work01", "Work02", "Smoothie01", "Smoothie02"}});
        for (const char* name : {"yoghurt01", "yoghurt02"})
            cases.push_back({folder + "yoghurt_st/" + name, {"Empty", "Work", "Ready"}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animation);
        TXmlNode file;
        // Each animation file's sequence/script element carries a luascript attribute, which is
        // run in the test's Lua state.
        file.ParseString(ostrand::test::ReadFileText(assets + c.animation + ".xml").c_str());
        TXmlNode* sequence = file.FindChild("sequence");
        TXmlNode* script = sequence ? sequence->FindChild("script") : nullptr;
        ASSERT_NE(script, nullptr);
        ASSERT_TRUE(Run(script->GetAttribute("luascript").CStr()));
        for (const std::string& function : c.functions) {
            EXPECT_EQ(Eval("type(" + function + ")"), "function") << function;
            // The function is cleared so the next file must define its own.
            Run(function + " = nil");
        }
    }
    // These pictures are only checked for existence.
    for (const char* picture : {"restaurants/note.png", "restaurants/snow.png", "customers/hippie_heart.png",
             "customers/noise.png", "restaurants/2/interior/bird.xml", "restaurants/2/interior/car.png",
             "restaurants/2/interior/car_mask.png", "restaurants/5/interior/crowd.xml",
             "restaurants/5/interior/hat_1.png", "restaurants/5/interior/hat_2.png"})
        EXPECT_TRUE(std::filesystem::exists(assets + picture)) << picture;
}

}  // namespace
