// The sample rooms as drawn: each restaurant's stations, effects, decorations and dishes placed by
// its configuration files, measured by the drawn rectangles and pixels of the real sprites.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/animatedsprite.h"
#include "game/app/spriteholder.h"
#include "game/app/userdata.h"
#include "game/sim/bwcloud.h"
#include "game/sim/bwcoffeest.h"
#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomerqueue.h"
#include "game/sim/bwitem.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwmainst.h"
#include "game/sim/bwplate.h"
#include "game/sim/bwroom01.h"
#include "game/sim/bwzib.h"
#include "tests/game/sim/drawnsprites.h"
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

// The dishes of two or three parts that the restaurant's story levels order, each as its parts'
// codes; a guest who orders the cook's dish or a snack orders no parts.
std::set<std::vector<int>> OrderedDishes(TUserData& data, int restaurant)
{
    constexpr int kDessertWish = 9;
    std::set<std::vector<int>> dishes;
    for (int k = 1; k <= TUserData::kLevelsPerRestaurant; ++k) {
        data.SetCurrLevelNum(TUserData::kLevelsPerRestaurant * (restaurant - 1) + k);
        TBWCustomerQueue queue;
        for (const TCustomerSpawn& guest : queue.GetSchedule()) {
            const int last = TBWCustomerQueue::OrderPartCode(guest.orders[4]);
            if (TBWCustomerQueue::OrderPartCode(guest.orders[0]) != 0 || (last != 0 && last != kDessertWish))
                continue;
            std::vector<int> parts;
            for (int i = 1; i < 4; ++i) {
                if (const int code = TBWCustomerQueue::OrderPartCode(guest.orders[i]))
                    parts.push_back(code);
            }
            if (parts.size() >= 2)
                dishes.insert(parts);
        }
    }
    return dishes;
}

// A part drawn alone: its own opaque pixels (the ground does not show through them) and every
// pixel it paints, row by row in the box.
struct PartPixels {
    std::vector<bool> own, painted;
};

PartPixels DrawnPart(TSprite* part, const TRect& box)
{
    constexpr uint32_t kGreen = 0xff00ff00u, kMagenta = 0xffff00ffu;  // no sample picture has either
    const std::vector<uint32_t> onGreen = DrawnAlone({part}, kGreen, box);
    const std::vector<uint32_t> onMagenta = DrawnAlone({part}, kMagenta, box);
    PartPixels pixels{std::vector<bool>(onGreen.size()), std::vector<bool>(onGreen.size())};
    for (size_t i = 0; i < onGreen.size(); ++i) {
        pixels.own[i] = onGreen[i] == onMagenta[i];
        pixels.painted[i] = onGreen[i] != kGreen;
    }
    return pixels;
}

// What a player sees of a part: the share of its own opaque pixels left uncovered, in all and in
// each half (left and right of its middle), so that an end of a part hidden under another, such as
// a chicken leg's bone, counts against it.
struct PartShown {
    float whole, left, right;
};

PartShown Shown(const std::vector<bool>& own, const std::vector<bool>& covered, int width)
{
    int least = width, most = -1;
    for (size_t i = 0; i < own.size(); ++i) {
        if (own[i])
            least = std::min(least, int(i % width)), most = std::max(most, int(i % width));
    }
    int total[3] = {}, seen[3] = {};  // all, left half, right half
    for (size_t i = 0; i < own.size(); ++i) {
        if (!own[i])
            continue;
        for (int k : {0, 2 * int(i % width) < least + most ? 1 : 2}) {
            ++total[k];
            seen[k] += covered[i] ? 0 : 1;
        }
    }
    auto share = [&](int k) { return total[k] ? float(seen[k]) / total[k] : 0.0f; };
    return PartShown{share(0), share(1), share(2)};
}

// Each part of a dish as drawn among the others: what the parts on higher layers leave of it.
std::vector<PartShown> PartsShown(const std::vector<TSprite*>& parts, const TRect& box)
{
    std::vector<PartPixels> drawn;
    for (TSprite* part : parts)
        drawn.push_back(DrawnPart(part, box));
    std::vector<PartShown> shown;
    for (size_t p = 0; p < parts.size(); ++p) {
        std::vector<bool> covered(drawn[p].own.size());
        for (size_t q = 0; q < parts.size(); ++q) {
            for (size_t i = 0; parts[q]->GetLayer() > parts[p]->GetLayer() && i < covered.size(); ++i)
                covered[i] = covered[i] || drawn[q].painted[i];
        }
        shown.push_back(Shown(drawn[p].own, covered, box.right - box.left));
    }
    return shown;
}

// A line for each part of a drawn dish (its visible layers 1 to 3) that shows less than 60 %, in all
// or of a half; nothing when fewer than two parts are drawn (the table shows no sauce).
std::string TooLittleShown(const std::string& view, const std::vector<TSprite*>& layers, TVec2 at)
{
    constexpr float kLeast = 0.6f;
    std::vector<TSprite*> parts;
    for (TSprite* layer : layers) {
        if (layer->IsVisible())
            parts.push_back(layer);
    }
    if (parts.size() < 2)
        return "";
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    const std::vector<PartShown> shown = PartsShown(parts, TRect(x - 48, y - 48, x + 48, y + 48));
    std::string lines;
    for (size_t p = 0; p < parts.size(); ++p) {
        const PartShown& s = shown[p];
        if (s.whole < kLeast || s.left < kLeast || s.right < kLeast)
            lines += view + ": part " + std::to_string(p + 1) + " of " + std::to_string(parts.size()) + " shows " +
                std::to_string(int(100 * s.whole)) + " % (its left half " + std::to_string(int(100 * s.left)) +
                " %, its right half " + std::to_string(int(100 * s.right)) + " %)\n";
    }
    return lines;
}

std::vector<TSprite*> PartLayers(const TBWItem& item)
{
    return {item.GetLayerSprite(1).get(), item.GetLayerSprite(2).get(), item.GetLayerSprite(3).get()};
}

// Every dish of several parts that the story's levels order keeps each of its parts in view beside
// the others, in every restaurant: in the guest's order bubble, in the heroine's hand and on the
// guest's table.
TEST_F(SampleLayoutTest, EachPartOfAnOrderedDishShowsInTheBubbleTheHandAndOnTheTable)
{
    const TVec2 at(400, 300);
    constexpr int kSeatedGuestLayer = 330;  // a guest's layer on a seat of the sample places
    std::string report;
    for (int restaurant = 1; restaurant <= kRestaurants; ++restaurant) {
        UseRestaurant(restaurant);
        const std::set<std::vector<int>> dishes = OrderedDishes(Data(), restaurant);
        EXPECT_FALSE(dishes.empty()) << "restaurant " << restaurant;
        TBWZib zib;
        for (const std::vector<int>& parts : dishes) {
            // A seated guest's bubble and plate, on the layers the guest gives them: the parts of
            // each are stacked by those layers, so one left unlayered hides nothing of another.
            TBWCustomer guest;
            guest.SetLayer(kSeatedGuestLayer);
            TBWCloud& bubble = *guest.GetCloud();
            TBWPlate& table = *guest.GetPlate();
            bubble.SetPosition(at);
            table.SetPosition(at);
            int code = itemcode::kPlate;
            for (int part : parts) {
                code += part;
                if (itemcode::PartUnit(part) != itemcode::kSauceUnit)
                    table.PutItem(part, true);
            }
            bubble.ShowItem(TItemInfo{0, false, code}, 0);
            bubble.Appear();
            bubble.Update(1.0f);
            TBWItem& hand = zib.GetHand(0);
            hand.SetItem(TItemInfo());
            hand.SetItem(TItemInfo{0, false, code});
            const std::string dish = "restaurant " + std::to_string(restaurant) + ", dish " + std::to_string(code);
            report += TooLittleShown(dish + " in the bubble", PartLayers(bubble.GetShownItem()), at);
            report += TooLittleShown(dish + " in the hand", PartLayers(hand), hand.GetPosition());
            report += TooLittleShown(dish + " on the table",
                {table.GetLayerSprite(1).get(), table.GetLayerSprite(2).get(), table.GetLayerSprite(3).get()}, at);
        }
    }
    EXPECT_TRUE(report.empty()) << report;
}

}  // namespace
