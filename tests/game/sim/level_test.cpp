/*
 * Tests how TBWLevel is built from level XML, how it routes mouse input, and how it handles its
 * clock, goals, end conditions and endless-mode upgrades. Each test first sets the shared user
 * data (level element, working-record flags, scores and endless settings) and only then constructs
 * a level, because construction reads that data. The test then drives the level with Update or
 * mouse calls. Results are read back from Data(), from the log, or from simtest's fake objects,
 * which record the calls they receive.
 */
#include "game/sim/bwlevel.h"

#include <iterator>
#include <string>

#include "engine/os/time.h"
#include "engine/system/log.h"
#include "game/app/utils.h"
#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomerplace.h"
#include "game/sim/bwflytext.h"
#include "game/sim/bwplate.h"

#include "tests/game/sim/simtest.h"

namespace {

using simtest::FakeHeroine;
using simtest::FakeObject;
using simtest::FakeQueue;

class LevelTest : public simtest::SimTest {
protected:
    // Returns a copy of the flag, unlike the kitchen fixture's writable reference.
    int32_t Flag(int station) { return Data().GetWorkingRecord().mUpgrades[station]; }
};

// ---- Construction

TEST_F(LevelTest, StationAttributesOnlyRaiseFlagsWithinTheirRange)
{
    // The story record already holds coffee 2, and the attribute's 1 does not lower it: station
    // attributes only raise flags.
    Data().mStoryRecord.mUpgrades[TBWLevel::kCoffee] = 2;
    UseLevelElement(R"(<level1 is_main_left_st2="1" is_coffee="1" is_snack_bottom="2" is_chili="2" is_jukebox="-1"
        is_smoothie1="1"/>)");
    TBWLevel level;
    // Only is_main_left_st2 is given, so kMainLeft2 rises and kMainLeft1 stays 0.
    EXPECT_EQ(Flag(TBWLevel::kMainLeft1), 0);
    EXPECT_EQ(Flag(TBWLevel::kMainLeft2), 1);
    EXPECT_EQ(Flag(TBWLevel::kCoffee), 2);
    // is_snack_bottom 2 and is_jukebox −1 fall outside their ranges and leave 0. is_chili 2 is
    // within range.
    EXPECT_EQ(Flag(TBWLevel::kSnackBottom), 0);
    EXPECT_EQ(Flag(TBWLevel::kChili), 2);
    EXPECT_EQ(Flag(TBWLevel::kJukebox), 0);
    EXPECT_EQ(Flag(TBWLevel::kSmoothie1), 1);
}

// A station flag, place or schedule value out of its range is logged once with the level file and
// the element and replaced; absent values read as 0 without a word. The level is built and run
// twice on each: the second start logs nothing new.
TEST_F(LevelTest, LevelValuesOutOfRangeAreLoggedOnceWithTheFileAndReplaced)
{
    // Each case gives attributes for the level, its first place and its first customer, the
    // expected log line, and the resulting coffee flag, place colour and control point.
    // Replacements differ by value: coffee 3 becomes 0, while y 2000000000 becomes 36.
    struct Case {
        const char* levelAttributes;
        const char* placeAttributes;
        const char* customerAttributes;
        const char* logged;  // null: nothing
        int coffee, colour, x, y;
    } cases[] = {
        {"is_coffee=\"2\"", "type=\"4\" x=\"49\" y=\"36\"", "", nullptr, 2, 3, 49, 36},
        {"", "", "", nullptr, 0, 0, 0, 0},
        {"is_coffee=\"3\"", "", "", "level1 \"is_coffee\" (\"3\") is not a whole number from 0 to 2; 0 is used", 0, 0, 0, 0},
        {"is_coffee=\"-1\"", "", "", "level1 \"is_coffee\" (\"-1\") is not a whole number from 0 to 2; 0 is used", 0, 0, 0, 0},
        {"is_coffee=\"yes\"", "", "", "level1 \"is_coffee\" (\"yes\") is not a whole number from 0 to 2; 0 is used", 0, 0, 0, 0},
        {"", "type=\"99\"", "", "level1 places/place1 \"type\" (\"99\") is not a whole number from 0 to 7; 0 is used", 0, 0, 0, 0},
        {"", "type=\"-2\"", "", "level1 places/place1 \"type\" (\"-2\") is not a whole number from 0 to 7; 0 is used", 0, 0, 0, 0},
        {"", "x=\"-5\" y=\"3\"", "", "level1 places/place1 \"x\" (\"-5\") is not a whole number from 0 to 49; 0 is used", 0, 0, 0, 3},
        {"", "x=\"7\" y=\"2000000000\"", "", "level1 places/place1 \"y\" (\"2000000000\") is not a whole number from 0 to 36; 36 is used", 0, 0, 7, 36},
        {"", "x=\"1.5\" y=\"3\"", "", "level1 places/place1 \"x\" (\"1.5\") is not a whole number from 0 to 49; 0 is used", 0, 0, 0, 3},
        {"", "", "type=\"99\"", "level1 line1/customer1 \"type\" (\"99\") is not a whole number from 1 to 5; kind 0 is used", 0, 0, 0, 0},
    };
    TXmlNode documents[std::size(cases)];  // each level element in a document of its own
    TXmlNode* document = documents;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.levelAttributes) + " / " + c.placeAttributes + " / " + c.customerAttributes);
        Data().SetCurrLevelNum(1);
        // The story flag is reset so an earlier case's coffee value cannot be carried up by the
        // raise-only rule.
        Data().mStoryRecord.mUpgrades[TBWLevel::kCoffee] = 0;
        std::string xml = std::string("<level1 ") + c.levelAttributes + "><places><place1 " + c.placeAttributes +
                          "/></places><line1><customer1 " + c.customerAttributes + "/></line1></level1>";
        document->ParseString(xml.c_str());
        Data().mLevelElement = (document++)->FindChild("level1");
        LogInit(dir.Path().c_str());  // a log of this case alone, short of its wrapping
        // The level is built and run twice; a second start must add no log line.
        for (int start = 0; start < 2; ++start) {
            TBWLevel level;
            level.Update(0.5f);
            EXPECT_EQ(Flag(TBWLevel::kCoffee), c.coffee);
            ASSERT_EQ(level.GetPlaces().size(), 1u);
            EXPECT_EQ(level.GetPlaces()[0]->GetColour(), c.colour);
            EXPECT_EQ(level.GetPlaces()[0]->GetControlPoint(), TPoint(c.x, c.y));
        }
        std::string log = LogText();
        // A case without an expected line must log no error at all.
        if (!c.logged) {
            EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
            continue;
        }
        std::string line = std::string("ERROR: config/levels/pack1.xml: ") + c.logged + "\n";
        size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << log;
        // Searching again from just past the first hit finds no second copy, so the line was
        // logged once across both starts.
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
    }
    Data().SetCurrLevelNum(1);  // off the documents of the cases
}

// The sample levels keep to the ranges their values are checked against: not one is logged.
TEST_F(LevelTest, EverySampleStoryLevelRaisesStationsAndHasPlaces)
{
    // Every story level is checked on a fresh log.
    for (int n = 1; n <= TUserData::kLevelCount; ++n) {
        SCOPED_TRACE(n);
        LogInit(dir.Path().c_str());  // each level's log alone, short of its wrapping
        Data().SetCurrLevelNum(n);
        TBWLevel level;
        EXPECT_FALSE(Logged("ERROR")) << LogText();
        EXPECT_EQ(Flag(TBWLevel::kMainLeft1), 1);
        EXPECT_EQ(Flag(TBWLevel::kCookProduct1), 1);
        TXmlNode* places = Data().mLevelElement->FindChild("places");
        ASSERT_NE(places, nullptr);
        EXPECT_NE(places->FindChild("place4"), nullptr);
    }
}

TEST_F(LevelTest, TheLevelStartsAtScoreZeroAndTheEndlessAllowanceFollowsTheDifficulty)
{
    for (int mode = 0; mode <= 3; ++mode) {
        StartEndless(mode);
        // The score is seeded at 700 to show that construction resets it.
        Data().GetWorkingRecord().mLevelScore = 700;
        TBWLevel level;
        EXPECT_EQ(Data().GetLevelScore(), 0u);
        if (mode > 0) {
            // Modes 1 to 3 give allowances of 5, 4 and 3.
            EXPECT_EQ(Data().GetWorkingRecord().mEndlessAllowance, 6 - mode);
        }
    }
}

// ---- Input

class LevelInputTest : public LevelTest {
protected:
    LevelInputTest()
    {
        // Objects added earlier win the hover where they overlap, so this order decides the tests
        // below.
        level.AddObject(station);
        level.AddObject(place);
        level.AddObject(flame);
        level.AddObject(heroine);
        level.AddObject(queue);
    }
    // A level without stations of its own, which would stand under the fake objects.
    bool bare = (UseLevelElement("<level1/>"), true);
    // Members initialise in declaration order, so bare runs UseLevelElement before this level is
    // built.
    TBWLevel level;
    FakeObject* station = new FakeObject(19, TRect(0, 0, 100, 100));
    FakeObject* place = new FakeObject(3, TRect(50, 50, 150, 150));
    FakeObject* flame = new FakeObject(23, TRect(300, 0, 350, 50));
    FakeHeroine* heroine = new FakeHeroine();
    FakeQueue* queue = new FakeQueue(TRect(500, 0, 600, 100));
};

TEST_F(LevelInputTest, TheFirstObjectCreatedWinsTheHoverAndAClickQueuesIt)
{
    // (75,75) lies in both the station and the place; the station was added first and wins.
    level.OnMouseMove(TPoint(75, 75));
    EXPECT_EQ(level.GetHovered(), station);
    level.OnMouseDown();
    level.OnMouseUp();
    ASSERT_EQ(heroine->queued.size(), 1u);
    EXPECT_EQ(heroine->queued[0], station);
    level.OnMouseMove(TPoint(120, 120));
    EXPECT_EQ(level.GetHovered(), place);
    level.OnMouseMove(TPoint(250, 250));
    EXPECT_EQ(level.GetHovered(), nullptr);
    // A press with nothing hovered queues nothing.
    level.OnMouseDown();
    EXPECT_EQ(heroine->queued.size(), 1u);
}

TEST_F(LevelInputTest, LockedObjectsAreNotHoveredAndAnObjectLockedAfterTheMoveIsNotQueued)
{
    station->SetDisabled(true);
    level.OnMouseMove(TPoint(75, 75));
    // The locked station is skipped, so the place is hovered instead.
    EXPECT_EQ(level.GetHovered(), place);
    place->SetDisabled(true);
    // The place is checked again on the press, after its lock, and is not queued.
    level.OnMouseDown();
    EXPECT_TRUE(heroine->queued.empty());
}

TEST_F(LevelInputTest, ASuperFlameIsUsedAtOnceWithOneEmptyHand)
{
    level.OnMouseMove(TPoint(320, 20));
    level.OnMouseDown();
    // The flame's Interact runs once with true, and nothing goes to the heroine's queue.
    EXPECT_EQ(flame->interactions, std::vector<bool>{true});
    EXPECT_TRUE(heroine->queued.empty());
}

TEST_F(LevelInputTest, TheQueuePicksUpAndWhileDraggingTheHoverStays)
{
    level.OnMouseMove(TPoint(550, 50));
    EXPECT_EQ(level.GetHovered(), queue);
    level.OnMouseDown();
    EXPECT_TRUE(queue->dragged);
    EXPECT_TRUE(heroine->queued.empty());
    // While dragging, moves go to the queue as drag targets, and the hover stays on it even over
    // the station.
    level.OnMouseMove(TPoint(75, 75));
    EXPECT_EQ(queue->dragTo, TPoint(75, 75));
    EXPECT_EQ(level.GetHovered(), queue);
    level.OnMouseUp();
    EXPECT_EQ(queue->drops, 1);
    // After the drop, moving re-hovers the station.
    level.OnMouseMove(TPoint(75, 75));
    EXPECT_EQ(level.GetHovered(), station);
}

// ---- Time, goals and the end

class LevelUpdateTest : public LevelTest {
protected:
    void SetScore(uint32_t score) { Data().GetWorkingRecord().mLevelScore = score; }
};

TEST_F(LevelUpdateTest, TheClockStopsAtExactlyZeroAndOnlyWhenNotStopped)
{
    TBWLevel level;
    auto* object = new FakeObject(19, TRect(0, 0, 0, 0));
    level.AddObject(object);
    Data().SetLevelTime(0.05f);
    level.mClockStopped = true;
    // A stopped clock still updates objects by 0.04 s but leaves the level time at 0.05.
    level.Update(0.04f);
    EXPECT_EQ(Data().GetLevelTime(), 0.05f);
    EXPECT_FLOAT_EQ(object->updated, 0.04f);
    level.mClockStopped = false;
    // 0.05 − 0.06 is clamped to exactly 0 rather than going negative.
    level.Update(0.06f);
    EXPECT_EQ(Data().GetLevelTime(), 0.0f);
    EXPECT_TRUE(level.IsTimeAlmostUp());
}

TEST_F(LevelUpdateTest, GoalThenExpertOrBothAtOnce)
{
    Data().mGoal = 100;
    Data().mExpert = 200;
    TBWLevel level;
    SetScore(150);
    // Score 150 passes goal 100 only; 250 passes expert 200.
    level.Update(0);
    EXPECT_TRUE(level.IsGoalReached());
    EXPECT_FALSE(level.IsExpertReached());
    SetScore(250);
    level.Update(0);
    EXPECT_TRUE(level.IsExpertReached());

    TBWLevel jump;
    SetScore(250);
    // A fresh level that sees 250 at once marks both goals in one update.
    jump.Update(0);
    EXPECT_TRUE(jump.IsGoalReached());
    EXPECT_TRUE(jump.IsExpertReached());
}

TEST_F(LevelUpdateTest, AStoryLevelEndsWhenTimeIsUpAndTheQueueIsEmpty)
{
    TBWLevel level;
    auto* queue = new FakeQueue(TRect(0, 0, 0, 0));
    level.AddObject(queue);
    Data().SetLevelTime(1);
    EXPECT_FALSE(level.IsFinished());
    Data().SetLevelTime(0);
    // Time at 0 is not enough: the queue must also be empty.
    queue->empty = false;
    EXPECT_FALSE(level.IsFinished());
    queue->empty = true;
    EXPECT_TRUE(level.IsFinished());
}

// Guests still eating or waiting to pay bring money the level would lose by ending.
TEST_F(LevelUpdateTest, AStoryLevelWaitsForItsSeatedCustomersToLeave)
{
    TBWLevel level;  // the sample level: its places, its queue with nobody arrived yet
    Data().SetLevelTime(0);
    TBWCustomerPlace* place = level.GetPlaces().at(0);
    place->Seat(new TBWCustomer());
    // A customer in state 21 holds the end. After the place updates, state 25 releases it.
    place->GetCustomer()->SetState(21);
    EXPECT_FALSE(level.IsFinished());
    place->GetCustomer()->SetState(25);
    place->Update(0);
    EXPECT_TRUE(level.IsFinished());
}

TEST_F(LevelUpdateTest, AFlyingTextHoldsTheEndAndAFinishedOneLeavesInTheSameFrame)
{
    // TUtils is created on the script state so its timers can drive the fly texts, and it is
    // destroyed at the end.
    TUtils::Create(script.GetState());
    TBWLevel level;
    Data().SetLevelTime(0);
    new TBWFlyText(900, "+5", TVec2(0, 0), "config/curves/fx_message.xml", TVec2(100, 100));
    new TBWFlyText(900, "+5", TVec2(0, 0), "config/curves/never_loaded.xml", TVec2(100, 100));
    EXPECT_FALSE(level.IsFinished());
    level.Update(0);
    // The text whose curve was never loaded is gone after one update; the other still holds the
    // end.
    EXPECT_EQ(TBWFlyText::GetLiveCount(), 1u);
    EXPECT_FALSE(level.IsFinished());
    for (int i = 0; i < 40; ++i) {
        // Forty ticks of 60 on the manual clock let the remaining text run out.
        os::AdvanceManualTime(60);
        TUtils::Get()->TickTimers();
        level.Update(0);
    }
    EXPECT_EQ(TBWFlyText::GetLiveCount(), 0u);
    EXPECT_TRUE(level.IsFinished());
    TUtils::Destroy();
}

TEST_F(LevelUpdateTest, LeavingTheLevelDeletesItsEffects)
{
    {
        TBWLevel level;
        // The text outlives nothing: the level's destruction at the end of the scope deletes it.
        new TBWFlyText(900, "+5", TVec2(0, 0), "config/curves/fx_message.xml", TVec2(100, 100));
    }
    EXPECT_EQ(TBWFlyText::GetLiveCount(), 0u);
}

TEST_F(LevelUpdateTest, ADirtyPlateInHandDelaysTheEndByTenSecondsAtMost)
{
    TBWLevel level;
    auto* heroine = new FakeHeroine();
    level.AddObject(heroine);
    // Code 2 in the second hand holds the end. Nine 1 s updates are not enough; the tenth ends the
    // level.
    heroine->hands[1].code = 2;
    Data().SetLevelTime(0);
    EXPECT_FALSE(level.IsFinished());
    for (int i = 0; i < 9; ++i)
        level.Update(1);
    EXPECT_FALSE(level.IsFinished());
    level.Update(1);
    EXPECT_TRUE(level.IsFinished());
}

// Guests who have gone and left their dirty plate on the table hold the end as a plate in hand does,
// even while both hands are full and the heroine cannot take it.
TEST_F(LevelUpdateTest, APlateLeftOnATableDelaysTheEndByTenSecondsAtMost)
{
    TBWLevel level;  // the sample level: its places, its queue with nobody arrived yet
    auto* heroine = new FakeHeroine();
    level.AddObject(heroine);
    heroine->hands[0].code = heroine->hands[1].code = 3;  // a dish in each hand
    TBWCustomerPlace* place = level.GetPlaces().at(0);
    place->Seat(new TBWCustomer());
    // Code 2 on the plate of a customer in state 24 holds the end for the same ten seconds.
    place->GetCustomer()->GetPlate()->PutItem(2, false);
    place->GetCustomer()->SetState(24);
    Data().SetLevelTime(0);
    EXPECT_FALSE(level.IsFinished());
    for (int i = 0; i < 9; ++i)
        level.Update(1);
    EXPECT_FALSE(level.IsFinished());
    level.Update(1);
    EXPECT_TRUE(level.IsFinished());
}

TEST_F(LevelUpdateTest, EndlessGoalsGrowByTheStepsAndTheLastStepRepeats)
{
    static const char kSettings[] = R"(<endless><easy delay_speed_up="5" koef_speed_up="0.5" max_koef_speed="2"
        dgoal_0="100" dgoal_1="200" dgoal_3="999"/></endless>)";
    UseEndlessSettings(kSettings);
    StartEndless(1);
    auto* queue = new FakeQueue(TRect(0, 0, 0, 0));
    TBWLevel level;
    level.AddObject(queue);
    // The first goal is dgoal_0, and expert is always twice the goal.
    EXPECT_EQ(Data().GetLevelGoal(), 100);
    EXPECT_EQ(Data().GetLevelExpert(), 200);
    const int goals[] = {300, 500, 700};
    for (int goal : goals) {
        // Reaching each goal adds a step: 100 + 200 = 300, then 200 repeats to 500 and 700.
        // dgoal_3 never applies because dgoal_2 is missing.
        SetScore(static_cast<uint32_t>(Data().GetLevelGoal()));
        level.Update(0);
        EXPECT_EQ(Data().GetLevelGoal(), goal);
        EXPECT_EQ(Data().GetLevelExpert(), 2 * goal);
    }
    // Each of the three goals reached gives one upgrade credit and one ease to the queue.
    EXPECT_EQ(Data().mEndlessUpgradeCredits, 3);
    EXPECT_EQ(queue->eases, 3);
}

TEST_F(LevelUpdateTest, EndlessSettingsWithoutAUsableStepGrowByTheFirstGoal)
{
    // kNone has no dgoal at all. kZero's dgoal_0 of 0 is refused. Both fall back to a single step
    // of 1.
    static const char kNone[] = R"(<endless><medium delay_speed_up="5"/></endless>)";
    static const char kZero[] = R"(<endless><medium dgoal_0="0" dgoal_1="100"/></endless>)";
    for (const char* settings : {kNone, kZero}) {
        UseEndlessSettings(settings);
        StartEndless(2);
        TBWLevel level;
        EXPECT_EQ(level.GetEndlessGoalSteps(), std::vector<int32_t>{1});
        EXPECT_EQ(Data().GetLevelGoal(), 1);
        level.Update(0);
        level.Update(0);
        EXPECT_EQ(Data().mEndlessUpgradeCredits, 0) << "a score of 0 earns no credit";
    }
    EXPECT_TRUE(Logged("have no goal step"));
    EXPECT_TRUE(Logged("dgoal_0 = 0 refused"));
}

TEST_F(LevelUpdateTest, TheSpeedFactorStepsBetweenOneAndTheMaximum)
{
    struct Case {
        const char* settings;
        // The factor rises by koef_speed_up at each 5 s mark and is capped at max_koef_speed.
        std::vector<float> factors;  // after each 5-second step
    };
    static const char kUp[] = R"(<endless><hard delay_speed_up="5" koef_speed_up="0.4" max_koef_speed="2" dgoal_0="9"/></endless>)";
    static const char kDown[] = R"(<endless><hard delay_speed_up="5" koef_speed_up="-0.5" max_koef_speed="2" dgoal_0="9"/></endless>)";
    static const char kLowMax[] = R"(<endless><hard delay_speed_up="5" koef_speed_up="0.4" max_koef_speed="0.5" dgoal_0="9"/></endless>)";
    // kUp reaches 1.4 and 1.8, then caps at 2. A negative koef, or a maximum below 1, keeps the
    // factor at 1.
    const Case cases[] = {{kUp, {1.4f, 1.8f, 2.0f, 2.0f}}, {kDown, {1, 1, 1}}, {kLowMax, {1, 1}}};
    for (const Case& c : cases) {
        UseEndlessSettings(c.settings);
        StartEndless(3);
        TBWLevel level;
        // 4.9 s is short of the first mark; each 0.2 s update then crosses the next mark.
        level.Update(4.9f);
        EXPECT_EQ(Data().mPaceFactor, 1.0f);
        for (float factor : c.factors) {
            level.Update(0.2f);
            EXPECT_FLOAT_EQ(Data().mPaceFactor, factor);
            level.Update(4.8f);
        }
    }
}

TEST_F(LevelUpdateTest, AnEndlessLevelEndsWhenNoMoreCustomersMayBeLost)
{
    StartEndless(1);
    TBWLevel level;
    auto* queue = new FakeQueue(TRect(0, 0, 0, 0));
    queue->empty = false;
    level.AddObject(queue);
    EXPECT_FALSE(level.IsFinished());
    // An allowance of 0 ends the level even with customers still queued.
    Data().GetWorkingRecord().mEndlessAllowance = 0;
    EXPECT_TRUE(level.IsFinished());
}

TEST_F(LevelUpdateTest, EndlessUpgradesSpendACreditRaiseFlagsAndCountWhatIsLeft)
{
    StartEndless(1);
    TBWLevel level;
    auto* room = new FakeObject(5, TRect(0, 0, 0, 0));
    level.AddObject(room);
    Data().mEndlessUpgradeCredits = 2;
    // Even upgrade 99 spends a credit.
    level.ApplyEndlessUpgrade(99);
    EXPECT_EQ(Data().mEndlessUpgradeCredits, 1);
    // Zib, cook, coffee, plate place, smoothie, two stations, jukebox, chili, two flames, chairs.
    EXPECT_EQ(Data().mEndlessUpgradesLeft, 12);
    level.ApplyEndlessUpgrade(4);
    // A second purchase of upgrade 4 leaves the flag at 1 but refreshes the room again, and the
    // credits reach 0.
    level.ApplyEndlessUpgrade(4);
    EXPECT_EQ(Flag(TBWLevel::kItemPlace), 1);
    EXPECT_EQ(room->refreshed, 2);
    EXPECT_EQ(Data().mEndlessUpgradeCredits, 0);
    auto* zib = new FakeHeroine();
    level.AddObject(zib);
    const size_t places = level.GetPlaces().size();
    // Four purchases of upgrade 18 raise the counter to 3 and add three chairs; the fourth adds
    // none.
    for (int i = 0; i < 4; ++i)
        level.ApplyEndlessUpgrade(18);
    EXPECT_EQ(Data().GetWorkingRecord().mSimulationCounter, 3);
    // Three extra chairs, each handed to her and drawn first.
    ASSERT_EQ(level.GetPlaces().size(), places + 3);
    // The new chairs are handed to the heroine in order, the newest is drawn first, and it takes
    // control point (16,29).
    EXPECT_EQ(zib->places, std::vector<TBWGameObject*>(level.GetPlaces().end() - 3, level.GetPlaces().end()));
    EXPECT_EQ(level.GetObjects().front(), level.GetPlaces().back());
    EXPECT_EQ(level.GetPlaces().back()->GetControlPoint(), TPoint(16, 29));
    // Two purchases of upgrade 6 raise both main left stations to 2, and the upgrades left drop
    // from 12 to 9.
    level.ApplyEndlessUpgrade(6);
    level.ApplyEndlessUpgrade(6);
    EXPECT_EQ(Flag(TBWLevel::kMainLeft1), 2);
    EXPECT_EQ(Flag(TBWLevel::kMainLeft2), 2);
    EXPECT_EQ(Data().mEndlessUpgradesLeft, 9);
}

}  // namespace
