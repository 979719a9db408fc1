#include "game/screens/map.h"

#include "engine/data/stringtable.h"
#include "engine/graphics/animatedsprite.h"
#include "engine/platform/platform.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/screens/loader.h"
#include "tests/game/screens/menustest.h"

namespace {

const char kUnlock[] = "audio/sfx/menu/location_unlock.ogg";

class MapTest : public menustest::MenusTest {
protected:
    MapTest()
    {
        TUserProfileManager::Get()->CreateNewUser("Ann");
        Run("gSwap = 'none'; function SwapToModal(file) gSwap = file end");
    }
    TMap* OpenMap()
    {
        if (!OpenFile("scripts/map.lua"))
            return nullptr;
        return Find<TMap>("map");
    }
    bool IsRadio(int level)
    {
        TButton* button = Find<TButton>(("level" + std::to_string(level)).c_str());
        return button && button->GetKind() == TButton::kRadio;
    }
    bool Toggled(const char* name)
    {
        TButton* button = Find<TButton>(name);
        return button && button->IsToggled();
    }
    // The colour of a level button's ring as drawn: gold marks an expert level.
    uint32_t RingColour(int level)
    {
        TWindow* button = Find<TButton>(("level" + std::to_string(level)).c_str());
        TRect rect = button->GetScreenRect();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->PushClipRect(TRect(0, 0, 800, 600));
        manager.GetTopModal()->DrawTree();
        renderer->PopClipRect();
        renderer->EndDraw(false);
        return renderer->GetDisplayHandler()->GetData().backBuffer->GetArgb(rect.left + 4, rect.top + 22) & 0xffffff;
    }
    std::string Label(const char* name) { return Find<TText>(name)->GetLabel().CStr(); }
    std::string Lookup(const char* label)
    {
        return GetPlatform()->GetStringTable()->Lookup(label).CStr();
    }
};

// A new player: one restaurant, level 1 open and toggled, 2 to 10 locked, the fire on level 1.
TEST_F(MapTest, ANewPlayerSeesTheFirstLevelOnly)
{
    TMap* map = OpenMap();
    ASSERT_NE(map, nullptr);
    Frame();
    EXPECT_TRUE(Shown("cafe_zib_button"));
    for (const char* name : {"cafe_velka_button", "cafe_italian_button", "cafe_japan_button", "cafe_zib_tv_button"})
        EXPECT_FALSE(Shown(name)) << name;
    EXPECT_TRUE(IsRadio(1));
    EXPECT_TRUE(Toggled("level1"));
    for (int level = 2; level <= 10; ++level) {
        EXPECT_FALSE(IsRadio(level)) << level;
        EXPECT_TRUE(Shown(("level" + std::to_string(level)).c_str())) << level;
    }
    EXPECT_FALSE(Shown("level11"));
    EXPECT_TRUE(map->GetFire()->IsVisible());
    EXPECT_EQ(Label("cafe_name_st"), Lookup("zib_cafe_name"));
    EXPECT_EQ(Label("bestscore"), Lookup("bestscoremap") + " 0");
    EXPECT_EQ(Label("cafe_name"), "");
    EXPECT_FALSE(Shown("easy"));
}

// At level 11 the second restaurant appears with one unlock sound; its levels show, level 11 is
// the toggled radio button, an expert level uses the expert pictures, and after the profile is
// saved the next visit is silent.
TEST_F(MapTest, LevelElevenOpensTheSecondRestaurantOnce)
{
    Data().mWorlds[0] = 1;
    Data().mHighLevel = 11;
    Data().mLevels[3].mExpertFlag = 1;
    Data().mLevels[11].mBestScore = 1234;
    Data().mLevels[11].mCustomersLostOnQueue = 2;
    Data().mLevels[11].mCustomersLostOnTable = 3;
    Data().SetCurrLevelNum(11);
    ASSERT_NE(OpenMap(), nullptr);
    Frame();
    Frame();
    EXPECT_EQ(Plays(kUnlock), 1u);
    EXPECT_TRUE(Shown("cafe_velka_button"));
    EXPECT_TRUE(Toggled("cafe_velka_button"));
    EXPECT_TRUE(Toggled("level11"));
    EXPECT_TRUE(IsRadio(11));
    EXPECT_FALSE(IsRadio(12));
    EXPECT_TRUE(Shown("level11") && Shown("level20"));
    EXPECT_FALSE(Shown("level10"));
    EXPECT_EQ(Label("bestscore"), Lookup("bestscoremap") + " 1234");
    EXPECT_EQ(Label("customerslost_shadow"), Lookup("customerslostmap") + " 5");
    EXPECT_EQ(Label("cafe_name_st"), Lookup("velka_cafe_name"));
    ASSERT_TRUE(Run("ChooseRestaurant(1)"));
    EXPECT_EQ(RingColour(3), 0xf0c83cu);
    EXPECT_EQ(RingColour(4), 0x5c3c2cu);

    Data().SaveProfile();
    manager.DoPopModal(manager.GetTopModal()->GetIdString());
    Frame();
    Data().LoadProfile();
    ASSERT_NE(OpenMap(), nullptr);
    Frame();
    EXPECT_EQ(Plays(kUnlock), 1u);
}

// Choosing restaurant 3 while the current level is 7 hides the fire and shows levels 21 to 30;
// starting a game sets the mode and leaves through the loader.
TEST_F(MapTest, ChoosingAnotherRestaurantAndStarting)
{
    Data().mHighLevel = 30;
    Data().SetCurrLevelNum(7);
    TMap* map = OpenMap();
    ASSERT_NE(map, nullptr);
    Frame();
    EXPECT_TRUE(map->GetFire()->IsVisible());
    ASSERT_TRUE(Run("ChooseRestaurant(3)"));
    Frame();
    EXPECT_FALSE(map->GetFire()->IsVisible());
    EXPECT_TRUE(Shown("level21"));
    EXPECT_FALSE(Shown("level7"));
    ASSERT_TRUE(Run("SetDifficulty(0)"));
    EXPECT_EQ(Eval("gSwap"), "scripts/loader.lua");
    EXPECT_EQ(TUtils::Get()->mLoadPart, 2);
    EXPECT_FALSE(Shown("cafe_zib_button"));
}

// Starting swaps the map's modal window for the loader: the swap deletes the map, so the loader
// must be built in the modal window, not under the map.
TEST_F(MapTest, StartingBuildsTheLoaderInTheMapsModalWindow)
{
    Run("function SwapToModal(file) ClearModalChildren(); ReadFile(file); DoFitToChildren() end");
    ASSERT_NE(OpenMap(), nullptr);
    Frame();
    ASSERT_TRUE(Run("SetDifficulty(0)"));
    EXPECT_NE(Find<TLoader>("loader"), nullptr);
    EXPECT_EQ(Find<TMap>("map"), nullptr);
}

// Endless mode: the restaurant under the mouse names itself with its three best scores; off every
// button the texts are empty.
TEST_F(MapTest, EndlessHoverShowsTheRestaurantsBestScores)
{
    TUserProfileManager::Get()->SetCurrentGameMode(1);
    Data().mCurrLevel = 35;
    Data().mEndlessBest[3][0] = 100;
    Data().mEndlessBest[3][1] = 200;
    Data().mEndlessBest[3][2] = 300;
    ASSERT_NE(OpenMap(), nullptr);
    Frame();
    EXPECT_FALSE(Shown("play"));
    EXPECT_FALSE(Shown("bestscore"));
    EXPECT_TRUE(Shown("easy"));
    TButton* japan = Find<TButton>("cafe_japan_button");
    ASSERT_TRUE(japan && Shown("cafe_japan_button"));
    TRect rect = japan->GetScreenRect();
    Send(kEventMouseMove, rect.left + 5, rect.top + 5);
    Frame();
    EXPECT_EQ(Label("cafe_name"), Lookup("japan_cafe_name_endless"));
    EXPECT_EQ(Label("endless_easy_score"), Lookup("best_easy_score_map") + " 100");
    EXPECT_EQ(Label("endless_hard_score_shadow"), Lookup("best_hard_score_map") + " 300");
    Send(kEventMouseMove, 790, 10);
    Frame();
    EXPECT_EQ(Label("cafe_name"), "");
    EXPECT_EQ(Label("endless_normal_score"), "");
    EXPECT_EQ(Find<TButton>("level1"), nullptr);
}

}  // namespace
