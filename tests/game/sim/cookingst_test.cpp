// The cooking stations and the super flames: a station's phases, what it takes and gives, its bars
// and turbo, the flames' charge, and both inside the level, once with the real heroine.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/graphics/animatedsprite.h"
#include "game/sim/bwcook.h"
#include "game/sim/bwfxbutton.h"
#include "game/sim/bwitemst.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwmainst.h"
#include "game/sim/bwsuperflame.h"
#include "game/sim/bwzib.h"
#include "tests/game/sim/herotest.h"
#include "tests/support/testenv.h"

namespace {

// Left: item 1 cooks 2 s, waits 1 s ready and burns 10.4 s (a bar step of 0.3 s); item 2 burns
// 3 s, less than the bar's lead. The right side cooks 3 s.
constexpr const char* kLeft = R"(<main_left>
  <common cook_time_item01="2" cook_time_item02="2" cook_time_item03="2" bad_time_item01="10.4"
      bad_time_item02="3" bad_time_item03="8" ready_wait_time_item01="1" ready_wait_time_item02="1"
      ready_wait_time_item03="1" sound_to_bad_delay="1" upg_time_decrease="0.5" super_flame_speed="4"/>
  <bbox_station a="0" b="0" c="40" d="0" e="40" f="30" g="0" h="30"/>
  <station101 pos_x="100" pos_y="50" progress_pos_off_x="-5" progress_pos_off_y="-12" control_pnt_x="6"
      control_pnt_y="12" layer="30"/>
  <station201 pos_x="60" pos_y="50" layer="30"/>
  <station202 pos_x="140" pos_y="50" layer="30"/>
</main_left>)";
// The right side cooks 3 s, waits 2 s ready, burns 9 s and turbos at twice the speed. Its
// station101 and station201 share a place, and no bounding box or bar offsets are given.
constexpr const char* kRight = R"(<main_right>
  <common cook_time_item01="3" cook_time_item02="3" cook_time_item03="3" bad_time_item01="9"
      bad_time_item02="9" bad_time_item03="9" ready_wait_time_item01="2" ready_wait_time_item02="2"
      ready_wait_time_item03="2" super_flame_speed="2"/>
  <station101 pos_x="600" pos_y="50" layer="30"/>
  <station201 pos_x="600" pos_y="50" layer="30"/>
  <station202 pos_x="650" pos_y="50" layer="30"/>
</main_right>)";
// The flame's box runs 20 by 20 from (200, 60), so (210, 70) lies inside and (230, 70) outside. It
// recharges in 3 s, and both sides use this same text.
constexpr const char* kFlame = R"(<super_flame pos_x="200" pos_y="60" control_pnt_x="12" control_pnt_y="12"
    layer="30" recharge_time="3"><bbox a="0" b="0" c="20" d="0" e="20" f="20" g="0" h="20"/></super_flame>)";

// An item of the given code, not well cooked.
TItemInfo Item(int code) { return TItemInfo{0, false, code}; }

class CookingTest : public herotest::HeroTest {
protected:
    // Registers the four texts under level 1's config names, drops cached parses and preloads,
    // then selects level 1. Every station and flame built in a test therefore reads these values.
    // The texts are string literals, so the pointers given to the asset index stay valid.
    CookingTest()
    {
        const char* const files[][2] = {{"config/1/o_main_left.xml", kLeft}, {"config/1/o_main_right.xml", kRight},
            {"config/1/o_super_flame_left.xml", kFlame}, {"config/1/o_super_flame_right.xml", kFlame}};
        for (const auto& file : files)
            AssetIndexAdd(file[0], file[1], static_cast<int>(std::strlen(file[1])));
        TResourceManager::Get()->ClearXmlCache();
        TResourceManager::Get()->PreloadConfigFiles();
        Data().SetCurrLevelNum(1);
    }
    // A reference into the working record's upgrade flag for one slot. It is written before a
    // station or level is built, as the speed-up test does for kMainLeft2.
    int32_t& Flag(int station) { return Data().GetWorkingRecord().mUpgrades[station]; }
    // Updates in fixed steps. The 1e-4 margin keeps float rounding from adding a step, so
    // Run(station, 1.0f) gives exactly 20 updates of 0.05 s.
    static void Run(TBWGameObject& object, float seconds, float step = 0.05f)
    {
        for (float t = 0; t < seconds - 1e-4f; t += step)
            object.Update(step);
    }
    // The horizontal scale, read to see a bar's blink as a size pulse.
    static float Scale(const TSprite& sprite) { return sprite.params.transform[0].x; }
};

// ---- What a station takes

TEST_F(CookingTest, AStationTakesOnlyARawItemOfItsSideAndOnlyWhenEmpty)
{
    TBWMainSt station(101, true);
    EXPECT_FALSE(station.GetItemSprite()->IsVisible());
    EXPECT_TRUE(station.GetLid()->IsVisible() && station.GetStationSprite()->IsVisible());
    // 15 goes into right stations, and 1000 and 18 are what a left station gives out when ready
    // and when burnt. None of these, nor 17, 3 or 100, is taken by a left station, and a refused
    // click leaves the hand's item as it was.
    for (int refused : {15, 17, 1000, 18, 3, 100}) {
        EXPECT_FALSE(station.SetItem(Item(refused))) << refused;
        TItemInfo hand = Item(refused), other;
        EXPECT_FALSE(station.Interact(&hand, &other, false)) << refused;
        EXPECT_EQ(hand.code, refused);
    }
    EXPECT_EQ(station.GetState(), TBWMainSt::kEmpty);
    // Both hands raw: only the first goes in; a test use empties the record and nothing else.
    TItemInfo first = Item(13), second = Item(12);
    EXPECT_TRUE(station.Interact(&first, &second, true));
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(station.GetState(), TBWMainSt::kEmpty);
    first = Item(13);
    EXPECT_TRUE(station.Interact(&first, &second, false));
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(second.code, 12);
    EXPECT_EQ(station.GetState(), TBWMainSt::kCooking);
    EXPECT_EQ(station.GetItem().code, 13);
    // A click while it cooks is taken and changes nothing.
    EXPECT_TRUE(station.Interact(&second, &first, false));
    EXPECT_EQ(second.code, 12);
    EXPECT_FALSE(station.SetItem(Item(12)));
    EXPECT_EQ(station.GetItem().code, 13);
}

// ---- Phases

TEST_F(CookingTest, AProductTakenReadyBurningOrBurntCarriesItsCodeAndFlag)
{
    // Item 12 on the left cooks 2 s, waits 1 s ready and burns 10.4 s. At 1 s it is still cooking
    // as 12. At 2.5 s it is ready as 1000, well cooked. At 3.5 s, past 2 + 1, it is burning, still
    // 1000 but no longer well cooked. At 14 s, past 13.4, it is burnt as 18.
    struct Case {
        float after;  // seconds after the raw item went in
        int state;
        int code;
        bool wellCooked;
    } cases[] = {
        {1.0f, TBWMainSt::kCooking, 12, false},
        {2.5f, TBWMainSt::kReady, 1000, true},
        {3.5f, TBWMainSt::kBurning, 1000, false},
        {14.0f, TBWMainSt::kBurnt, 18, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        TBWMainSt station(101, true);
        station.SetItem(Item(12));
        Run(station, c.after);
        EXPECT_EQ(station.GetState(), c.state);
        EXPECT_EQ(station.GetItem().code, c.code);
        EXPECT_EQ(station.GetItem().wellCooked, c.wellCooked);
        TItemInfo hands[2];
        // With empty hands, a click is taken only while the item is cooking. Emptying the station
        // by SetItem must reset its state, sprites, lid and both bars in every phase.
        EXPECT_EQ(station.Interact(&hands[0], &hands[1], false), c.state == TBWMainSt::kCooking);
        EXPECT_TRUE(station.SetItem(TItemInfo()));
        EXPECT_EQ(station.GetState(), TBWMainSt::kEmpty);
        EXPECT_EQ(station.GetItem().code, 0);
        EXPECT_FALSE(station.GetItemSprite()->IsVisible());
        EXPECT_TRUE(station.GetLid()->IsVisible());
        EXPECT_FALSE(station.GetGreenBar()->IsVisible() || station.GetRedBar()->IsVisible());
    }
}

TEST_F(CookingTest, TheGreenBarFillsWhileCookingAndTheRedOneWhileBurning)
{
    TBWMainSt station(101, true);
    station.SetItem(Item(12));
    EXPECT_TRUE(station.GetGreenBar()->IsVisible());
    EXPECT_TRUE(station.GetLid()->IsVisible());
    Run(station, 1.0f);
    // After 1 s the green bar has taken 1 / (2 / 11.2) = 5.6 steps, so it shows frame 5. It
    // reaches frame 11 on turning ready at 2.05 s, when the lid hides.
    EXPECT_EQ(station.GetGreenBar()->GetCurrentFrame(), 5);  // a step of 2 / 11.2 s
    Run(station, 1.05f);
    EXPECT_EQ(station.GetState(), TBWMainSt::kReady);
    EXPECT_EQ(station.GetGreenBar()->GetCurrentFrame(), 11);
    EXPECT_FALSE(station.GetLid()->IsVisible());
    Run(station, 1.1f);
    ASSERT_EQ(station.GetState(), TBWMainSt::kBurning);
    EXPECT_FALSE(station.GetGreenBar()->IsVisible());
    EXPECT_TRUE(station.GetRedBar()->IsVisible());
    EXPECT_TRUE(station.GetSteam()->IsVisible());
    EXPECT_EQ(station.GetRedBar()->GetCurrentFrame(), 1);
    Run(station, 2.9f);  // a step of (10.4 - 7) / 11.2 s
    // Burning starts the red bar at frame 1. 2.9 s at about 0.304 s a step is 9 whole steps, so
    // the bar shows frame 10.
    EXPECT_EQ(station.GetRedBar()->GetCurrentFrame(), 10);
    Run(station, 8.0f);
    // Total burning time has now passed 10.4 s: the dish is burnt, and the plain steam gives way
    // to the bad steam.
    EXPECT_EQ(station.GetState(), TBWMainSt::kBurnt);
    EXPECT_FALSE(station.GetSteam()->IsVisible());
    EXPECT_TRUE(station.GetBadSteam()->IsVisible());
}

// A bad time below the bar's lead gives a negative step: one frame per update up to the last.
TEST_F(CookingTest, ANegativeBadStepMovesTheRedBarOneFramePerUpdate)
{
    // Hold-ready keeps the item ready through 3.5 s. Once released, the next update starts burning
    // at frame 1. Each later 0.01 s update adds one frame until frame 11, and the station is still
    // burning after these 14 short updates.
    TBWMainSt station(101, true);
    station.SetHoldReady(true);
    station.SetItem(Item(13));
    Run(station, 3.5f);
    station.SetHoldReady(false);
    station.Update(0.01f);
    ASSERT_EQ(station.GetState(), TBWMainSt::kBurning);
    EXPECT_EQ(station.GetRedBar()->GetCurrentFrame(), 1);
    for (int update = 1; update <= 14; ++update) {
        station.Update(0.01f);
        EXPECT_EQ(station.GetRedBar()->GetCurrentFrame(), std::min(1 + update, 11)) << update;
    }
    EXPECT_EQ(station.GetState(), TBWMainSt::kBurning);
}

// While held, the phase timer stays at 0 however long the updates run, and the green bar pulses
// above 1.05 in scale within ten updates. Swapping to hold-burning moves the station to burning on
// the next update. After 20 s it is still burning as 1000, and releasing the hold makes the next
// update burnt.
TEST_F(CookingTest, HoldFlagsKeepAStationReadyOrBurningWithItsBarBlinking)
{
    TBWMainSt station(101, true);
    station.SetHoldReady(true);
    station.SetItem(Item(12));
    Run(station, 2.1f);
    ASSERT_EQ(station.GetState(), TBWMainSt::kReady);
    Run(station, 5.0f);
    EXPECT_EQ(station.GetState(), TBWMainSt::kReady);
    EXPECT_EQ(station.GetPhaseTimer(), 0.0f);
    float largest = 0;
    for (int i = 0; i < 10; ++i) {
        station.Update(0.05f);
        largest = std::max(largest, Scale(*station.GetGreenBar()));
    }
    EXPECT_GT(largest, 1.05f);
    station.SetHoldReady(false);
    station.SetHoldBurning(true);
    station.Update(0.01f);
    ASSERT_EQ(station.GetState(), TBWMainSt::kBurning);
    Run(station, 20.0f);
    EXPECT_EQ(station.GetState(), TBWMainSt::kBurning);
    EXPECT_EQ(station.GetPhaseTimer(), 0.0f);
    EXPECT_EQ(station.GetItem().code, 1000);
    station.SetHoldBurning(false);
    station.Update(0.01f);
    EXPECT_EQ(station.GetState(), TBWMainSt::kBurnt);
}

// A turbo started with nothing cooking survives 5 s of idle updates. With super_flame_speed 4, the
// 2 s of cooking needs 0.5 s; 11 updates of 0.05 s give 0.55 s, so the dish is ready and the turbo
// ends with it. The next dish cooks at normal speed and is still cooking after 1 s.
TEST_F(CookingTest, ATurboOnAnEmptyStationWaitsForTheNextCookingAndEndsWithIt)
{
    TBWMainSt station(101, true);
    station.StartTurbo();
    Run(station, 5.0f);
    EXPECT_TRUE(station.IsTurbo());
    EXPECT_TRUE(station.GetTurboEffect()->IsVisible());
    station.SetItem(Item(12));
    Run(station, 0.55f);  // 2 s at four times the speed
    EXPECT_EQ(station.GetState(), TBWMainSt::kReady);
    EXPECT_FALSE(station.IsTurbo());
    EXPECT_FALSE(station.GetTurboEffect()->IsVisible());
    station.SetItem(TItemInfo());
    station.SetItem(Item(12));
    Run(station, 1.0f);
    EXPECT_EQ(station.GetState(), TBWMainSt::kCooking);
}

TEST_F(CookingTest, TheSpeedUpOfAStationShortensCookingAndLengthensWaiting)
{
    // Flag 2 on the second left slot makes station 202 cook 2 - 0.5 = 1.5 s and wait 1 + 0.5 = 1.5
    // s ready, while 201 keeps its 2 s. After 1.55 s it is ready, and 1.4 s later it still is.
    Flag(TBWLevel::kMainLeft2) = 2;
    TBWMainSt upgraded(202, true), plain(201, true);
    EXPECT_FLOAT_EQ(upgraded.GetCookTime(12), 1.5f);
    EXPECT_FLOAT_EQ(plain.GetCookTime(12), 2.0f);
    EXPECT_EQ(plain.GetPosition(), TVec2(60, 50));
    upgraded.SetItem(Item(12));
    Run(upgraded, 1.55f);
    ASSERT_EQ(upgraded.GetState(), TBWMainSt::kReady);
    Run(upgraded, 1.4f);  // waits 1.5 s ready
    EXPECT_EQ(upgraded.GetState(), TBWMainSt::kReady);
}

// The television cafe borrows the first cafe's stoves but keeps its own food; only left stations
// of those two cafes have oil.
TEST_F(CookingTest, PicturesComeFromTheRestaurantsFoldersAndRestaurantFiveBorrowsTheStoves)
{
    // The textures are loaded first so the GetTexture comparisons below have them. Restaurant 5
    // uses restaurant 1's left stove picture but its own raw item, and its oil shows only while an
    // item is in. Right stations, of restaurant 5 or 2, have no oil at all.
    TResourceManager* resources = TResourceManager::Get();
    for (const char* name : {"restaurants/1/objects/main_left/station101", "restaurants/1/objects/main_left/oil",
             "restaurants/5/objects/main_left/item_raw01", "restaurants/2/objects/main_right/station101",
             "restaurants/2/objects/main_right/item01"})
        resources->LoadTexture(name, false);
    Data().mRestaurant = 5;
    TBWMainSt left(101, true);
    EXPECT_EQ(left.GetStationSprite()->GetTexture(), resources->GetTexture("restaurants/1/objects/main_left/station101"));
    ASSERT_NE(left.GetOil(), nullptr);
    EXPECT_FALSE(left.GetOil()->IsVisible());
    left.SetItem(Item(12));
    EXPECT_TRUE(left.GetOil()->IsVisible());
    EXPECT_EQ(left.GetItemSprite()->GetTexture(), resources->GetTexture("restaurants/5/objects/main_left/item_raw01"));
    EXPECT_TRUE(left.GetItemSprite()->IsVisible());
    EXPECT_EQ(TBWMainSt(101, false).GetOil(), nullptr);
    Data().mRestaurant = 2;
    TBWMainSt right(101, false);
    EXPECT_EQ(right.GetOil(), nullptr);
    EXPECT_EQ(right.GetStationSprite()->GetTexture(), resources->GetTexture("restaurants/2/objects/main_right/station101"));
    right.SetItem(Item(15));
    // 7 s is past 3 s of cooking and 2 s of waiting, and the product picture comes from restaurant
    // 2's right folder.
    Run(right, 7.0f);
    EXPECT_EQ(right.GetItemSprite()->GetTexture(), resources->GetTexture("restaurants/2/objects/main_right/item01"));
}

// Every sound a station plays is in the sound table and among the sample sounds.
TEST_F(CookingTest, EveryCookingSoundIsInTheSoundTable)
{
    // The four fixed sounds, plus twenty names from CookingSound: each side, restaurants 1 to 5,
    // variants 1 and 2. Each name must appear quoted in sounds.xml and exist as a non-empty sample
    // file.
    std::vector<TString> names = {"audio/sfx/game/boiling_pot_station_ready.ogg",
        "audio/sfx/game/frying_pan_station_ready.ogg", "audio/sfx/game/mstation_to_bad.ogg",
        "audio/sfx/game/super_flame.ogg"};
    for (bool left : {true, false}) {
        for (int restaurant = 1; restaurant <= 5; ++restaurant) {
            for (int variant = 1; variant <= 2; ++variant)
                names.push_back(TBWMainSt::CookingSound(left, restaurant, variant));
        }
    }
    EXPECT_EQ(TBWMainSt::CookingSound(false, 3, 2), "audio/sfx/game/cook_frying_pan2.ogg");
    std::string table = ostrand::test::ReadFileText(OSTRAND_SOURCE_DIR "/assets/config/sounds.xml");
    for (const TString& name : names) {
        EXPECT_NE(table.find(std::string("\"") + name.CStr() + "\""), std::string::npos) << name.CStr();
        EXPECT_FALSE(ostrand::test::ReadFileText(std::string(OSTRAND_SOURCE_DIR "/assets/") + name.CStr()).empty())
            << name.CStr();
    }
}

// ---- Super flames

TEST_F(CookingTest, AFlameRechargesGlowsWhenChargedAndTurbosItsStationsOnAClick)
{
    // The flame serves only station 201. Uncharged, it is hit but not highlighted, and a click is
    // taken without a turbo. After 3 s the countdown sits exactly at 0, and only the next update,
    // taking it below 0, charges the flame. Then the glow and charged look show, with a highlight
    // while the pointer is inside the box.
    TBWMainSt first(201, true);
    TBWSuperFlame flame("config/1/o_super_flame_left.xml", &first, nullptr);
    TItemInfo empty, full = Item(3);
    TDrawParams params;
    EXPECT_FALSE(flame.IsCharged());
    EXPECT_TRUE(flame.HitTest(TPoint(210, 70), params));
    EXPECT_FALSE(flame.GetHighlight()->IsVisible());
    EXPECT_TRUE(flame.Interact(&empty, &empty, false));
    EXPECT_FALSE(first.IsTurbo());
    flame.Update(3.0f);
    EXPECT_FALSE(flame.IsCharged());  // charged only below 0
    flame.Update(0.01f);
    EXPECT_TRUE(flame.IsCharged());
    EXPECT_TRUE(flame.GetChargedLook()->IsVisible());
    EXPECT_TRUE(flame.GetGlow().GetSprite()->IsVisible());
    EXPECT_TRUE(flame.HitTest(TPoint(210, 70), params));
    EXPECT_TRUE(flame.GetHighlight()->IsVisible());
    EXPECT_FALSE(flame.HitTest(TPoint(230, 70), params));
    EXPECT_FALSE(flame.GetHighlight()->IsVisible());
    // A test use and full hands do not fire it.
    EXPECT_TRUE(flame.Interact(&empty, &empty, true));
    EXPECT_TRUE(flame.Interact(&full, &full, false));
    EXPECT_TRUE(flame.IsCharged());
    // One empty hand is enough to fire the flame: it turbos its station, hides the glow and
    // restarts the 3 s countdown.
    EXPECT_TRUE(flame.Interact(&full, &empty, false));
    EXPECT_FALSE(flame.IsCharged());
    EXPECT_TRUE(first.IsTurbo());
    EXPECT_FALSE(flame.GetGlow().GetSprite()->IsVisible());
    EXPECT_FLOAT_EQ(flame.GetRechargeCountdown(), 3.0f);
    // A disabled flame is not hit, even at a point inside its box.
    flame.SetDisabled(true);
    EXPECT_FALSE(flame.HitTest(TPoint(210, 70), params));
}

// ---- In the level

TEST_F(CookingTest, TheLevelBuildsStationsByTheirFlagsAndFlamesOnlyWhenOwned)
{
    // A side with both stations gets 201 and 202. A lone second right station is numbered 102 and
    // sits at index 1, with index 0 empty. Only the right flame's flag is set, so only that flame
    // is built, and it points at the one right station.
    UseLevelElement(R"(<level1 is_main_left_st1="1" is_main_left_st2="1" is_main_right_st2="1"/>)");
    Flag(TBWLevel::kFlamesRight) = 1;
    TBWLevel level;
    ASSERT_NE(level.GetMainSt(true, 0), nullptr);
    EXPECT_EQ(level.GetMainSt(true, 0)->GetNumber(), 201);
    EXPECT_EQ(level.GetMainSt(true, 1)->GetNumber(), 202);
    EXPECT_EQ(level.GetMainSt(false, 0), nullptr);
    ASSERT_NE(level.GetMainSt(false, 1), nullptr);
    EXPECT_EQ(level.GetMainSt(false, 1)->GetNumber(), 102);
    EXPECT_EQ(level.GetSuperFlame(true), nullptr);
    ASSERT_NE(level.GetSuperFlame(false), nullptr);
    EXPECT_EQ(level.GetSuperFlame(false)->GetStation(0), nullptr);
    EXPECT_EQ(level.GetSuperFlame(false)->GetStation(1), level.GetMainSt(false, 1));
    // Created left pair, right station, right flame, in that order, before the plate places.
    std::vector<int> types;
    for (TBWGameObject* object : level.GetObjects())
        types.push_back(object->GetType());
    // The first station type marks the start of the run of three stations, one flame and what
    // follows them.
    auto at = std::find(types.begin(), types.end(), 19);
    ASSERT_NE(at, types.end());
    EXPECT_EQ(std::vector<int>(at, at + 5), (std::vector<int>{19, 19, 19, 23, 20}));
    EXPECT_FALSE(level.IsSuperFlameRightReady());
    EXPECT_FALSE(level.IsSuperFlameLeftReady());
    // One update of 3.1 s takes the 3 s countdown below 0, so the right flame is ready.
    level.Update(3.1f);
    EXPECT_TRUE(level.IsSuperFlameRightReady());
}

TEST_F(CookingTest, TheCookCoughsWhileADishLiesBurntAndTutorialsHoldTheFirstStations)
{
    // Twenty seconds of level updates keep the left station ready and the right one burning under
    // their holds, while the cook only stands. Releasing the right hold burns the dish and the
    // cook coughs; emptying that station makes the cook stand again.
    UseLevelElement(R"(<level1 is_main_left_st1="1" is_main_right_st1="1"/>)");
    TBWLevel level;
    TBWMainSt* left = level.GetMainSt(true, 0);
    TBWMainSt* right = level.GetMainSt(false, 0);
    ASSERT_TRUE(left && right);
    level.SetMainLeft1HoldReady(true);
    level.SetMainRight1HoldBurning(true);
    level.SetMainLeft1Disabled(true);
    level.SetMainRight1Disabled(true);
    EXPECT_TRUE(left->IsDisabled() && right->IsDisabled());
    left->SetItem(Item(12));
    right->SetItem(Item(15));
    for (int i = 0; i < 400; ++i)
        level.Update(0.05f);
    EXPECT_TRUE(level.IsMainLeft1Ready());
    EXPECT_TRUE(level.IsMainRight1Burning());
    EXPECT_EQ(level.GetCook()->GetState(), TBWCook::kStanding);
    level.SetMainRight1HoldBurning(false);
    level.Update(0.05f);
    EXPECT_FALSE(level.IsMainRight1Burning());
    EXPECT_EQ(level.GetCook()->GetState(), TBWCook::kCoughing);
    right->SetItem(TItemInfo());
    level.Update(0.05f);
    EXPECT_EQ(level.GetCook()->GetState(), TBWCook::kStanding);
}

// The left station is left cooking item 12 for 1 s before upgrade 5 adds the second left station.
// The stations are rebuilt as 201 and 202, with the first carrying on with the same item and
// timer. The flame is repointed to both, and the fake heroine is told about the replacement.
TEST_F(CookingTest, EndlessUpgradesReplaceTheStationsAndTheFlameFollowsThem)
{
    StartEndless(1);
    auto* heroine = new simtest::FakeHeroine();
    TBWLevel level;
    level.AddObject(heroine);
    TBWMainSt* old = level.GetMainSt(true, 0);
    ASSERT_NE(old, nullptr);
    old->SetItem(Item(12));
    old->Update(1.0f);
    level.ApplyEndlessUpgrade(16);
    level.ApplyEndlessUpgrade(16);  // a second flame would outlive the stations it points at
    TBWSuperFlame* flame = level.GetSuperFlame(true);
    ASSERT_NE(flame, nullptr);
    level.ApplyEndlessUpgrade(5);
    TBWMainSt* first = level.GetMainSt(true, 0);
    TBWMainSt* second = level.GetMainSt(true, 1);
    ASSERT_TRUE(first && second && first != old);
    EXPECT_EQ(first->GetNumber(), 201);
    EXPECT_EQ(first->GetState(), TBWMainSt::kCooking);
    EXPECT_EQ(first->GetItem().code, 12);
    EXPECT_NEAR(first->GetPhaseTimer(), 1.0f, 1e-5f);
    EXPECT_EQ(first->GetProgressFrame(), 1);  // one frame per update at most
    EXPECT_EQ(second->GetState(), TBWMainSt::kEmpty);
    EXPECT_EQ(flame->GetStation(0), first);
    EXPECT_EQ(flame->GetStation(1), second);
    // The first recorded replacement's second member must be the new first station.
    ASSERT_FALSE(heroine->replaced.empty());
    EXPECT_EQ(heroine->replaced[0].second, first);
    // Counting by type shows that no old station or extra flame is left in the level's objects.
    int stations = 0, flames = 0;
    for (TBWGameObject* object : level.GetObjects()) {
        stations += object->GetType() == 19;
        flames += object->GetType() == 23;
    }
    EXPECT_EQ(stations, 3);  // two left stations and the endless level's right one
    EXPECT_EQ(flames, 1);
    // The speed-up: both new stations carry on, and the flame follows again.
    second->SetItem(Item(14));
    level.ApplyEndlessUpgrade(6);
    EXPECT_EQ(level.GetMainSt(true, 1)->GetState(), TBWMainSt::kCooking);
    EXPECT_EQ(flame->GetStation(1), level.GetMainSt(true, 1));
    EXPECT_FLOAT_EQ(level.GetMainSt(true, 0)->GetCookTime(12), 1.5f);
}

// The real heroine fetches a raw item from its dispenser, puts it into the real station, and
// takes the dish on a plate once it is ready: well cooked.
using SampleKitchenTest = herotest::HeroTest;

// The level holds the first left station and a raw dispenser. The dispenser is found as the type
// 18 object offering item 12, and the heroine as a type 9 object.
TEST_F(SampleKitchenTest, TheHeroineCooksADishThroughTheRealLevel)
{
    UseLevelElement(R"(<level1 is_main_left_st1="1" is_ml_prod1="1"/>)");
    TBWLevel level;
    TBWMainSt* station = level.GetMainSt(true, 0);
    ASSERT_NE(station, nullptr);
    TBWGameObject* raw = nullptr;
    for (TBWGameObject* object : level.GetObjects()) {
        if (object->GetType() == 18 && object->GetItem().code == 12)
            raw = object;
    }
    ASSERT_NE(raw, nullptr);
    TBWZib* zib = nullptr;
    for (TBWGameObject* object : level.GetObjects()) {
        if (object->GetType() == 9)
            zib = static_cast<TBWZib*>(object);
    }
    ASSERT_NE(zib, nullptr);
    // Moves the pointer 4 pixels inside the object's position, requires the level to hover that
    // object, then presses and releases.
    auto click = [&](TBWGameObject* object) {
        TVec2 at = object->GetPosition();
        level.OnMouseMove(TPoint(static_cast<int>(at.x) + 4, static_cast<int>(at.y) + 4));
        ASSERT_EQ(level.GetHovered(), object);
        level.OnMouseDown();
        level.OnMouseUp();
    };
    click(raw);
    click(station);
    // Each wait is bounded, with steps of 0.02 s, so a heroine that never arrives fails the
    // assertion instead of hanging.
    for (int frame = 0; frame < 400 && station->GetState() == TBWMainSt::kEmpty; ++frame)
        level.Update(0.02f);
    ASSERT_EQ(station->GetState(), TBWMainSt::kCooking);
    // The raw item has left the heroine's hands for the station.
    EXPECT_EQ(zib->CountHeldItems(), 0);
    for (int frame = 0; frame < 1000 && station->GetState() == TBWMainSt::kCooking; ++frame)
        level.Update(0.02f);
    ASSERT_EQ(station->GetState(), TBWMainSt::kReady);
    // Clicking the ready station sends the heroine for the dish. The station empties once she has
    // it, and her first hand then holds 1100, well cooked.
    click(station);
    for (int frame = 0; frame < 200 && station->GetState() != TBWMainSt::kEmpty; ++frame)
        level.Update(0.02f);
    EXPECT_EQ(station->GetState(), TBWMainSt::kEmpty);
    TItemInfo hand = zib->GetHandItem(0);
    EXPECT_EQ(hand.code, 1100);
    EXPECT_TRUE(hand.wellCooked);
}

}  // namespace
