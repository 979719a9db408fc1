// The sample rooms as drawn: each restaurant's stations, effects and decorations placed by its
// configuration files, measured by the drawn rectangles of the real sprites.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/graphics/animatedsprite.h"
#include "game/app/spriteholder.h"
#include "game/app/userdata.h"
#include "game/sim/bwcoffeest.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwmainst.h"
#include "game/sim/bwroom01.h"
#include "tests/game/sim/herotest.h"

namespace {

constexpr int kRestaurants = 5;

class SampleLayoutTest : public herotest::HeroTest {
protected:
    // Every picture of the restaurant's folders and the shared ones, as the loader brings them:
    // animation files as animations, the rest as textures.
    void LoadPictures(int restaurant)
    {
        const std::filesystem::path assets = OSTRAND_SOURCE_DIR "/assets";
        for (const std::string& folder : {"restaurants/" + std::to_string(restaurant), std::string("restaurants/common"),
                 std::string("progress")}) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(assets / folder))
                Load(entry.path().lexically_relative(assets));
        }
        for (const auto& entry : std::filesystem::directory_iterator(assets / "restaurants")) {
            if (entry.is_regular_file())
                Load(entry.path().lexically_relative(assets));
        }
    }
    void UseRestaurant(int restaurant)
    {
        Data().SetCurrLevelNum(10 * (restaurant - 1) + 1);
        LoadPictures(restaurant);
    }
    static TRect Bounds(TSprite& sprite) { return sprite.GetBounds(TDrawParams(), 0); }
    static TVec2 Position(const TSprite& sprite)
    {
        return TVec2(sprite.params.transform[2].x, sprite.params.transform[2].y);
    }
    static bool Contains(const TRect& rect, TVec2 point)
    {
        return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
    }

private:
    static void Load(const std::filesystem::path& file)
    {
        const TString name((file.parent_path() / file.stem()).generic_string().c_str());
        if (file.extension() == ".xml")
            TResourceManager::Get()->LoadAnimation(name, false);
        else if (file.extension() == ".png")
            TResourceManager::Get()->LoadTexture(name, false);
    }
};

// The flames under a cooking dish, the flames of a burning one and the smoke of a burnt one are
// drawn over the food in the pan, on every stove of every restaurant.
TEST_F(SampleLayoutTest, EveryDishEffectIsDrawnOverTheFoodInThePan)
{
    for (int restaurant = 1; restaurant <= kRestaurants; ++restaurant) {
        UseRestaurant(restaurant);
        for (bool left : {true, false}) {
            for (int number : {101, 201, 202}) {
                TBWMainSt station(number, left);
                const TVec2 food = Position(*station.GetItemSprite());
                const std::pair<const char*, TAnimatedSprite*> effects[] = {
                    {"cooking flames", station.GetCookEffect().get()}, {"burning", station.GetSteam().get()},
                    {"burnt smoke", station.GetBadSteam().get()}};
                for (const auto& [what, effect] : effects) {
                    const TRect drawn = Bounds(*effect);
                    EXPECT_TRUE(Contains(drawn, food))
                        << what << " of restaurant " << restaurant << (left ? " left " : " right ") << number
                        << " drawn at " << drawn.left << "," << drawn.top << "-" << drawn.right << "," << drawn.bottom
                        << ", the food at " << food.x << "," << food.y;
                }
            }
        }
    }
}

// The ready coffee machine's glow is centred on the machine.
TEST_F(SampleLayoutTest, TheCoffeeGlowIsCentredOnTheMachine)
{
    for (int restaurant = 1; restaurant <= kRestaurants; ++restaurant) {
        UseRestaurant(restaurant);
        TBWCoffeeSt coffee;
        const TRect machine = Bounds(*coffee.GetMachine());
        const TRect glow = Bounds(*coffee.GetGlow());
        EXPECT_NEAR(machine.left + machine.right, glow.left + glow.right, 2) << "restaurant " << restaurant;
        EXPECT_NEAR(machine.top + machine.bottom, glow.top + glow.bottom, 2) << "restaurant " << restaurant;
    }
}

// With every upgrade bought and every station of the sample levels in the room, nothing but the
// room's own pictures is drawn over a bought decoration.
TEST_F(SampleLayoutTest, NothingCoversABoughtDecorationInAFullyEquippedRoom)
{
    UseLevelElement(R"(<level1 is_mc_prod1="1" is_ml_prod1="1" is_main_left_st1="1" is_snack_bottom="1"
        is_coffee="1" is_mr_prod1="1" is_main_right_st1="1" is_snack_top1="1" is_smoothie1="1" is_fruit1="1"
        is_ml_prod2="1" is_mr_prod2="1" is_souse1="1" is_dessert="1" is_mc_prod2="1" is_snack_top2="1"
        is_fruit2="1" is_ml_prod3="1" is_mr_prod3="1" is_souse2="1" is_jukebox="1" is_chili="1"/>)");
    for (int restaurant = 1; restaurant <= kRestaurants; ++restaurant) {
        UseRestaurant(restaurant);
        for (int32_t& upgrade : Data().mStoryRecord.mUpgrades)
            upgrade = 1;
        TBWLevel level;
        TBWRoom01* room = nullptr;
        for (TBWGameObject* object : level.GetObjects()) {
            if (object->GetType() == 5)
                room = static_cast<TBWRoom01*>(object);
        }
        ASSERT_NE(room, nullptr);
        auto ownPart = [room](const TSprite* sprite) {
            for (int part = 0; part < TBWRoom01::kPartCount; ++part) {
                if (room->GetPart(part).get() == sprite)
                    return true;
            }
            return false;
        };
        for (int part : {TBWRoom01::kInterior01, TBWRoom01::kInterior02, TBWRoom01::kInterior03}) {
            TSprite& decoration = *room->GetPart(part);
            ASSERT_NE(decoration.GetTexture(), nullptr) << "restaurant " << restaurant << " decoration " << part;
            const TRect shown = Bounds(decoration);
            for (const std::shared_ptr<TSprite>& sprite : TSpriteHolder::Get()->GetSprites()) {
                if (!sprite->IsVisible() || !sprite->GetTexture() || sprite->GetLayer() <= decoration.GetLayer() ||
                    ownPart(sprite.get()))
                    continue;
                const TRect over = TRect::Intersect(shown, Bounds(*sprite));
                EXPECT_FALSE(over.left < over.right && over.top < over.bottom)
                    << "restaurant " << restaurant << " decoration " << part << " covered at " << over.left << ","
                    << over.top << "-" << over.right << "," << over.bottom << " by a sprite of layer "
                    << sprite->GetLayer();
            }
        }
    }
}

}  // namespace
