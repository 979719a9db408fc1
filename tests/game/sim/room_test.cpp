// The rooms: the pictures the player's upgrades choose, their placement by the interior file, the
// closed sign, the centre-table refresh, and the living effects of the street and television cafes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/files/assetindex.h"
#include "engine/graphics/sprite.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/spritetext.h"
#include "game/app/userdata.h"
#include "game/sim/birdswarm.h"
#include "game/sim/bwfxbird.h"
#include "game/sim/bwfxcar.h"
#include "game/sim/bwfxcrowd.h"
#include "game/sim/bwfxhat.h"
#include "game/sim/bwfxhumanofcrowd.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwroom02.h"
#include "game/sim/bwroom04.h"
#include "game/sim/bwroom05.h"
#include "tests/game/sim/herotest.h"

namespace {

using R = TBWRoom01;

// Upgrade fields of a level record.
constexpr int kTwoPlatePlaces = 13, kFruit1 = 14, kInterior01 = 28, kInterior02 = 29, kInterior03 = 30,
              kFloor = 31, kWall = 32;

// The helpers load the current restaurant's interior pictures, swap in a different interior file,
// and check which texture a part shows and whether a sprite is held for drawing.
class RoomTest : public herotest::HeroTest {
protected:
    // The current restaurant's interior pictures, as the loader loads them before a level.
    void LoadInterior()
    {
        // mRestaurant follows the current level number. Every .png in the source asset folder is
        // loaded under its stem; for example, restaurant 1's wall01.png becomes
        // "restaurants/1/interior/wall01".
        const std::string folder = "restaurants/" + std::to_string(Data().mRestaurant) + "/interior/";
        for (const auto& entry : std::filesystem::directory_iterator(OSTRAND_SOURCE_DIR "/assets/" + folder)) {
            if (entry.path().extension() == ".png")
                TResourceManager::Get()->LoadTexture((folder + entry.path().stem().string()).c_str(), false);
        }
    }
    // The level number picks the restaurant, and the interior is loaded after it, because
    // LoadInterior reads mRestaurant.
    void UseRestaurant(int level)
    {
        Data().SetCurrLevelNum(level);
        LoadInterior();
    }
    bool Shows(const std::shared_ptr<TSprite>& sprite, const char* texture)
    {
        // Textures are compared by pointer with the one cached under the full name. A picture that
        // was never loaded gives false instead of matching a null texture.
        const TString name = TString::Format("restaurants/%u/interior/%s", Data().mRestaurant, texture);
        auto expected = TResourceManager::Get()->GetTexture(name);
        return expected && sprite->GetTexture() == expected;
    }
    // The interior file of restaurant 1 replaced by the text (kept by the caller).
    void UseInterior(const char* xml)
    {
        // The XML cache is cleared before LoadXml, so the new text is read instead of the interior
        // file cached earlier.
        AssetIndexAdd("config/1/interior.xml", xml, static_cast<int>(std::strlen(xml)));
        TResourceManager::Get()->ClearXmlCache();
        TResourceManager::Get()->LoadXml("config/1/interior.xml");
    }
    static bool Held(const std::shared_ptr<TSprite>& sprite)
    {
        // A sprite is held when the same pointer is in the holder's list.
        const SpriteList& held = TSpriteHolder::Get()->GetSprites();
        return std::find(held.begin(), held.end(), sprite) != held.end();
    }
    static TVec2 Position(const std::shared_ptr<TSprite>& sprite)
    {
        // The third row of the transform is read as the sprite's position, which the tests compare
        // with the pos_x and pos_y of the interior file.
        return TVec2(sprite->params.transform[2].x, sprite->params.transform[2].y);
    }
};

TEST_F(RoomTest, TheUpgradesChooseThePictures)
{
    // Each case is one room part after one purchase: the texture it should show and whether it is
    // visible.
    struct Case {
        const char* what;
        std::function<void(TLevelData&)> buy;
        int part;
        const char* texture;  // null: no texture
        bool visible;
    };
    // The first cases show the defaults of a fresh record, and the rest change one upgrade field
    // each. Any nonzero field, even -1, selects the bought picture.
    const Case cases[] = {
        {"new wall", [](TLevelData&) {}, R::kWall, "wall01", true},
        {"new floor", [](TLevelData&) {}, R::kFloor, "floor01", true},
        {"new counter 1", [](TLevelData&) {}, R::kCounter1, "counter1", true},
        {"new counter 2", [](TLevelData&) {}, R::kCounter2, "counter2", true},
        {"one plate place", [](TLevelData&) {}, R::kCenterTableTop, "center_table_w1", true},
        {"no decoration 1", [](TLevelData&) {}, R::kInterior01, nullptr, true},
        {"decoration 2", [](TLevelData&) {}, R::kInterior02, "upgrade02", true},
        {"decoration 3", [](TLevelData&) {}, R::kInterior03, "upgrade03", true},
        {"no fruit bowl", [](TLevelData&) {}, R::kTableFruits, "table_fruits", false},
        {"closed sign", [](TLevelData&) {}, R::kClosedRest, "closed_rest", false},
        {"hoods", [](TLevelData&) {}, R::kCookerHoodLeft, "cooker_hood_left01", true},
        {"wall bought", [](TLevelData& r) { r.mUpgrades[kWall] = 1; }, R::kWall, "wall02", true},
        {"floor bought", [](TLevelData& r) { r.mUpgrades[kFloor] = 1; }, R::kFloor, "floor02", true},
        {"counters bought", [](TLevelData& r) { r.mCountersLevel = 2; }, R::kCounter1, "upg_counter1", true},
        {"counters bought 2", [](TLevelData& r) { r.mCountersLevel = 2; }, R::kCounter2, "upg_counter2", true},
        {"two plate places", [](TLevelData& r) { r.mUpgrades[kTwoPlatePlaces] = 1; }, R::kCenterTableTop,
         "center_table_w2", true},
        {"decoration 1 bought", [](TLevelData& r) { r.mUpgrades[kInterior01] = 1; }, R::kInterior01, "upgrade01", true},
        {"decoration 2 bought", [](TLevelData& r) { r.mUpgrades[kInterior02] = 1; }, R::kInterior02, "upg_upgrade02",
         true},
        {"decoration 3 bought", [](TLevelData& r) { r.mUpgrades[kInterior03] = 1; }, R::kInterior03, "upg_upgrade03",
         true},
        {"fruit bought", [](TLevelData& r) { r.mUpgrades[kFruit1 + 1] = 1; }, R::kTableFruits, "table_fruits", true},
        {"negative field counts as bought", [](TLevelData& r) { r.mUpgrades[kWall] = -1; }, R::kWall, "wall02", true},
    };
    // Pictures are loaded once. Each case resets the story record to default before buying, so no
    // case keeps an earlier case's purchase.
    LoadInterior();
    for (const Case& c : cases) {
        Data().mStoryRecord = TLevelData();
        c.buy(Data().mStoryRecord);
        TBWRoom01 room;
        const auto& sprite = room.GetPart(c.part);
        if (c.texture)
            EXPECT_TRUE(Shows(sprite, c.texture)) << c.what;
        else
            EXPECT_EQ(sprite->GetTexture(), nullptr) << c.what;
        EXPECT_EQ(sprite->IsVisible(), c.visible) << c.what;
        // The room's type is 5 whatever was bought.
        EXPECT_EQ(room.GetType(), 5);
    }
    // None of restaurant 1's interior pictures may fail to load.
    EXPECT_FALSE(Logged("Texture asset not found: restaurants/1/interior")) << LogText();
}

// The wall follows the story record, and the table top starts from the endless record, which has
// one plate place. Each Refresh switches the top to the two-place picture at that picture's own
// position, and a second Refresh keeps it there.
TEST_F(RoomTest, EndlessDecorationsFollowTheStoryAndTheCentreTableTheEndlessRecordUntilRefreshed)
{
    StartEndless(1);
    LoadInterior();
    // The two table tops stand apart here, so that the refresh's new place shows.
    static const char kTops[] = "<interior><center_table_w1 pos_x=\"400\" pos_y=\"162\"/>"
                                "<center_table_w2 pos_x=\"336\" pos_y=\"150\"/></interior>";
    UseInterior(kTops);
    // With mHighLevel 8, the decorations come from mLevels[7], so the wall bought there shows.
    Data().mHighLevel = 8;
    Data().mLevels[7].mUpgrades[kWall] = 1;
    Data().mLevels[7].mUpgrades[kTwoPlatePlaces] = 1;
    Data().mEndlessRecord.mUpgrades[kTwoPlatePlaces] = 0;
    TBWRoom01 room;
    EXPECT_TRUE(Shows(room.GetPart(R::kWall), "wall02"));
    EXPECT_TRUE(Shows(room.GetPart(R::kCenterTableTop), "center_table_w1"));
    for (int i = 0; i < 2; ++i) {
        room.Refresh();
        EXPECT_TRUE(Shows(room.GetPart(R::kCenterTableTop), "center_table_w2"));
        EXPECT_EQ(Position(room.GetPart(R::kCenterTableTop)).x, 336.0f);
    }
    // A finished restaurant shows the record of its ninth level, not its tenth.
    Data().mHighLevel = 30;
    // With mHighLevel 30, past restaurant 1, the floor comes from mLevels[9]. Only record 9's
    // floor is bought, so floor02 shows that record 10 is not read.
    Data().mLevels[9].mUpgrades[kFloor] = 1;
    Data().mLevels[10].mUpgrades[kFloor] = 0;
    TBWRoom01 later;
    EXPECT_TRUE(Shows(later.GetPart(R::kFloor), "floor02"));
}

// Mode 0 with its time at exactly 0 shows the sign. Time 0.01 does not, and modes 1 and 3 never
// do. A sign once shown stays up after the time is raised again.
TEST_F(RoomTest, TheClosedSignShowsOnceAStoryLevelsTimeIsUpAndNeverInEndlessMode)
{
    struct Case {
        int mode;
        float time;
        bool shown;
    } cases[] = {{0, 0.0f, true}, {0, 0.01f, false}, {1, 0.0f, false}, {3, 0.0f, false}};
    for (const Case& c : cases) {
        TUserProfileManager::Get()->SetCurrentGameMode(c.mode);
        Data().SetCurrLevelNum(1);
        TBWRoom01 room;
        // The time is set after the room is built, so it is Update that reads the clock and
        // decides on the sign.
        Data().SetLevelTime(c.time);
        room.Update(0.02f);
        EXPECT_EQ(room.GetPart(R::kClosedRest)->IsVisible(), c.shown) << c.mode << " " << c.time;
        EXPECT_EQ(room.GetPart(R::kClosedText)->IsVisible(), c.shown) << c.mode << " " << c.time;
        Data().SetLevelTime(100);
        room.Update(0.02f);
        EXPECT_EQ(room.GetPart(R::kClosedRest)->IsVisible(), c.shown) << "nothing hides it again";
    }
}

TEST_F(RoomTest, PlacementAndTheClosedTextRectangleComeFromTheInteriorFile)
{
    struct Case {
        const char* xml;
        TRect rect;
    } cases[] = {
        {"<interior><wall pos_x=\"12.5\" pos_y=\"7\" layer=\"3\"/>"
         "<closed_rest_text pos_x=\"400\" pos_y=\"300\" layer=\"9\"/></interior>", TRect(340, 280, 460, 320)},
        {"<interior><wall pos_x=\"12.5\" pos_y=\"7\" layer=\"3\"/>"
         "<closed_rest_text pos_x=\"10.5\" pos_y=\"15.5\" layer=\"9\"/></interior>", TRect(-49, -4, 70, 35)},
    };
    for (const Case& c : cases) {
        UseInterior(c.xml);
        TBWRoom01 room;
        auto text = std::static_pointer_cast<TSpriteText>(room.GetPart(R::kClosedText));
        EXPECT_EQ(text->mTextRect.left, c.rect.left);
        EXPECT_EQ(text->mTextRect.top, c.rect.top);
        EXPECT_EQ(text->mTextRect.right, c.rect.right);
        EXPECT_EQ(text->mTextRect.bottom, c.rect.bottom);
        EXPECT_EQ(text->GetLayer(), 9);
        EXPECT_EQ(text->params.alpha, 1.0f);
        ASSERT_NE(text->mTextLayout, nullptr);
        // The wall takes its position and layer from the file and is drawn in full white.
        const auto& wall = room.GetPart(R::kWall);
        EXPECT_EQ(Position(wall).x, 12.5f);
        EXPECT_EQ(Position(wall).y, 7.0f);
        EXPECT_EQ(wall->GetLayer(), 3);
        EXPECT_EQ(wall->params.color.r, 1.0f);
        // A part the file does not name is reported and drawn nowhere.
        EXPECT_FALSE(room.GetPart(R::kFloor)->IsVisible());
    }
    // One log line names the part that is missing from the file.
    EXPECT_TRUE(Logged("Room: no element floor in config/1/interior.xml"));
}

// TBWRoom04 puts its background top ahead of the shared parts, so each part lies one place later
// than in TBWRoom01. TBWRoom04 adds 17 sprites after the markers and TBWRoom01 adds 16.
TEST_F(RoomTest, EachRoomRegistersItsPartsInItsOrderAndRemovesThemAll)
{
    UseRestaurant(31);
    // The base part's two use markers come first.
    const size_t before = TSpriteHolder::Get()->GetSprites().size() + 2;
    {
        // The flag is cleared first, so the check below shows that building the room set it.
        TSpriteHolder::Get()->mNeedsSort = false;
        TBWRoom04 room;
        const SpriteList& held = TSpriteHolder::Get()->GetSprites();
        ASSERT_EQ(held.size(), before + 17);
        EXPECT_TRUE(TSpriteHolder::Get()->mNeedsSort);
        EXPECT_EQ(held[before], room.GetBackgroundTop());
        EXPECT_TRUE(Shows(room.GetBackgroundTop(), "background_top01"));
        EXPECT_EQ(held[before + 1], room.GetPart(R::kWall));
        EXPECT_EQ(held[before + 2], room.GetPart(R::kFloor));
        EXPECT_EQ(held[before + 16], room.GetPart(R::kClosedText));
    }
    // When the room is destroyed, its parts and its two markers leave the holder, and the count
    // drops back to where it was.
    EXPECT_EQ(TSpriteHolder::Get()->GetSprites().size(), before - 2);
    UseRestaurant(21);
    TBWRoom01 room;
    const SpriteList& held = TSpriteHolder::Get()->GetSprites();
    ASSERT_EQ(held.size(), before + 16);
    for (int part = 0; part < R::kPartCount; ++part)
        EXPECT_EQ(held[before + part], room.GetPart(part)) << part;
}

// These tests use level 11's street room. The destructor removes cars, birds and the swarm, so
// live counts do not carry over into later tests.
class StreetRoomTest : public RoomTest {
protected:
    StreetRoomTest() { UseRestaurant(11); }
    ~StreetRoomTest() override
    {
        TBWFXCar::DeleteAll();
        TBWFXBird::DeleteAll();
        BirdSwarm::Destroy();
    }
};

// Decorations 1 and 3 are bought or not together. The shadows sprite is held either way but has a
// texture only when bought. The badge is held only when bought.
TEST_F(StreetRoomTest, TreeShadowsAndTheNameBadgeComeWithTheirDecorations)
{
    for (int bought : {0, 1}) {
        Data().mStoryRecord.mUpgrades[kInterior01] = bought;
        Data().mStoryRecord.mUpgrades[kInterior03] = bought;
        TBWRoom02 room;
        const auto& decoration = room.GetPart(R::kInterior01);
        EXPECT_EQ(decoration->GetTexture() != nullptr, bought == 1);
        EXPECT_EQ(room.GetTreeShadows()->GetTexture() != nullptr, bought == 1);
        EXPECT_EQ(Held(room.GetBadge()), bought == 1);
        EXPECT_TRUE(Held(room.GetTreeShadows())) << "registered either way; it draws nothing unbought";
        if (bought) {
            EXPECT_TRUE(Shows(room.GetTreeShadows(), "tree_shadows"));
            EXPECT_EQ(room.GetTreeShadows()->GetLayer(), decoration->GetLayer() - 1);
            EXPECT_EQ(Position(room.GetTreeShadows()).x, Position(decoration).x);
            EXPECT_TRUE(room.GetBadge()->IsVisible());
            // Centred on the sample room's text point, (580, 62), beside the name board.
            EXPECT_EQ(room.GetBadge()->mTextRect.left, 580 - 80);
            EXPECT_EQ(room.GetBadge()->mTextRect.bottom, 62 + 20);
            // The badge stays whatever the clock does.
            Data().SetLevelTime(0);
            room.Update(0.02f);
            EXPECT_TRUE(room.GetBadge()->IsVisible());
        }
    }
}

// Building the room brings 3 birds, and the first car delay falls in [4, 9).
TEST_F(StreetRoomTest, BirdsLiveWithTheRoomAndACarStartsWhenTheDelayDropsBelowZero)
{
    {
        TBWRoom02 room;
        EXPECT_EQ(TBWFXBird::GetLiveCount(), 3u);
        EXPECT_GE(room.GetCarDelay(), 4.0f);
        EXPECT_LT(room.GetCarDelay(), 9.0f);
        room.SetCarDelay(0.25f);
        // A delay of 0.25 less 0.25 is exactly 0. Only the next 0.001 takes it below zero and
        // starts a car, and then the delay is drawn again from [10, 20].
        room.Update(0.25f);
        EXPECT_EQ(TBWFXCar::GetLiveCount(), 0u) << "a delay of exactly 0 starts nothing";
        room.Update(0.001f);
        EXPECT_EQ(TBWFXCar::GetLiveCount(), 1u);
        EXPECT_GE(room.GetCarDelay(), 10.0f);
        EXPECT_LE(room.GetCarDelay(), 20.0f);
        // A long frame starts one car and sets the delay afresh.
        room.SetCarDelay(1.0f);
        // A frame of 50 seconds with a delay of 1 starts one car only, not one for every delay
        // that would fit into the frame.
        room.Update(50.0f);
        EXPECT_EQ(TBWFXCar::GetLiveCount(), 2u);
        EXPECT_GE(room.GetCarDelay(), 10.0f);
        EXPECT_LE(room.GetCarDelay(), 20.0f);
    }
    // Destroying the room leaves no cars or birds alive.
    EXPECT_EQ(TBWFXCar::GetLiveCount(), 0u);
    EXPECT_EQ(TBWFXBird::GetLiveCount(), 0u);
}

class StudioRoomTest : public RoomTest {
protected:
    // Level 41 gives the television room, a TBWRoom05.
    StudioRoomTest() { UseRestaurant(41); }
    ~StudioRoomTest() override
    {
        TBWFXHat::DeleteAll();
        TBWFXHumanOfCrowd::DeleteAll();
        TBWFXCrowd::Destroy();
    }
};

// Every room seats an audience of the same size, and building the second room must not add a
// second audience. Destroying each room clears its audience and any hats launched.
TEST_F(StudioRoomTest, TheBadgeComesWithTheFirstDecorationAndEachRoomBringsAFreshAudience)
{
    size_t audience = 0;
    for (int bought : {0, 1}) {
        Data().mStoryRecord.mUpgrades[kInterior01] = bought;
        {
            TBWRoom05 room;
            EXPECT_TRUE(Shows(room.GetTv(), "tv"));
            EXPECT_EQ(Held(room.GetBadge()), bought == 1);
            EXPECT_EQ(room.GetPart(R::kInterior01)->GetTexture() != nullptr, bought == 1);
            EXPECT_GT(TBWFXHumanOfCrowd::GetLiveCount(), 0u);
            if (audience) {
                EXPECT_EQ(TBWFXHumanOfCrowd::GetLiveCount(), audience) << "seated once, not twice";
            }
            // The count is kept so that the second room's audience can be compared with the first.
            audience = TBWFXHumanOfCrowd::GetLiveCount();
            TBWFXCrowd::Get()->ReactToGoal();
            TBWFXCrowd::Get()->LaunchHats(6);
            for (int i = 0; i < 10; ++i)
                room.Update(0.02f);
        }
        EXPECT_EQ(TBWFXHumanOfCrowd::GetLiveCount(), 0u);
        EXPECT_EQ(TBWFXHat::GetLiveCount(), 0u);
    }
}

// typeid is compared exactly, so a room derived from TBWRoom01 would fail the cases for levels 1
// and 21.
TEST_F(RoomTest, TheLevelBuildsItsRestaurantsRoomFirstAndTheHeroineNext)
{
    struct Case {
        int level;
        std::function<bool(TBWGameObject*)> is;
    } cases[] = {
        {1, [](TBWGameObject* o) { return typeid(*o) == typeid(TBWRoom01); }},
        {11, [](TBWGameObject* o) { return typeid(*o) == typeid(TBWRoom02); }},
        {21, [](TBWGameObject* o) { return typeid(*o) == typeid(TBWRoom01); }},
        {31, [](TBWGameObject* o) { return typeid(*o) == typeid(TBWRoom04); }},
        {41, [](TBWGameObject* o) { return typeid(*o) == typeid(TBWRoom05); }},
    };
    for (const Case& c : cases) {
        Data().SetCurrLevelNum(c.level);
        {
            TBWLevel level;
            ASSERT_GE(level.GetObjects().size(), 4u);
            EXPECT_TRUE(c.is(level.GetObjects().front())) << c.level;
            // Then the heroine, the cook and the bin, before every station.
            EXPECT_EQ(level.GetObjects()[1]->GetType(), 9) << c.level;
            EXPECT_EQ(level.GetObjects()[2]->GetType(), 10) << c.level;
            EXPECT_EQ(level.GetObjects()[3]->GetType(), 17) << c.level;
        }
        // Destroying the level must leave no birds or crowd people behind.
        EXPECT_EQ(TBWFXBird::GetLiveCount(), 0u);
        EXPECT_EQ(TBWFXHumanOfCrowd::GetLiveCount(), 0u);
    }
}

}  // namespace

namespace {

// The room is the level's first object. dynamic_cast gives null if it is not a TBWRoom01 or
// derived from one.
TBWRoom01* RoomOf(const TBWLevel& level)
{
    return dynamic_cast<TBWRoom01*>(level.GetObjects().front());
}

// With 0.05 left and a frame of 0.1, the first update draws the room while time still remains, so
// the sign stays hidden. The second update sees the time run out.
TEST_F(RoomTest, TheLevelShowsTheClosedSignAndRefreshesTheCentreTableOnTheEndlessUpgrade)
{
    {
        TBWLevel level;
        Data().SetLevelTime(0.05f);
        level.Update(0.1f);
        EXPECT_FALSE(RoomOf(level)->GetPart(R::kClosedRest)->IsVisible()) << "the room is updated before the clock";
        level.Update(0.1f);
        EXPECT_TRUE(RoomOf(level)->GetPart(R::kClosedRest)->IsVisible());
    }
    StartEndless(2);
    LoadInterior();
    TBWLevel level;
    ASSERT_TRUE(Shows(RoomOf(level)->GetPart(R::kCenterTableTop), "center_table_w1"));
    // The endless upgrade reaches the room, whose table top changes to two places without a new
    // room being built.
    level.ApplyEndlessUpgrade(4);
    EXPECT_TRUE(Shows(RoomOf(level)->GetPart(R::kCenterTableTop), "center_table_w2"));
}

}  // namespace
