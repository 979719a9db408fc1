/*
 * Holds the per-upgrade tables, all indexed 0 to 22 in one order, and a rule table that reads a
 * level record's upgrade fields to decide ownership, offers and purchases. Each rule names record
 * fields by text; Holds looks a name up through KeyIndex and compares the stored value, and
 * ApplyShopUpgrade raises the named fields within their caps. Callers ask IsShopUpgradeOwned and
 * IsShopUpgradeOfferable to decide what the shop shows, then call ApplyShopUpgrade on buying;
 * ShopRestaurantPath fills the restaurant number into table paths.
 */
#include "game/screens/shopupgrades.h"

#include <cstring>

#include "game/app/leveldata.h"
#include "game/app/userdata.h"

// The config element name of each upgrade; every other table here and kRules must keep this order,
// since one index selects across them all.
const TString ShopUpgradeKeys[kShopUpgradeCount] = {"zib_speed_up", "velka_speed_up", "coffee_power_up",
    "smoothie_double", "mc_two_places", "ml_double", "ml_speed_up", "mr_double", "mr_speed_up", "counters",
    "jukebox", "interior01", "chili", "coffee", "floor", "wall", "ml_super_flame", "mr_super_flame", "chair",
    "interior02", "interior03", "chili_power_up", "jukebox_power_up"};

const TString ShopObjectSpritesOld[kShopUpgradeCount] = {
    "shop/common/objects/zib/upg01",
    "shop/%d/objects/velka/upg01",
    "shop/%d/objects/coffee_st/upg02",
    "shop/%d/objects/smoothie_st/upg01",
    "restaurants/%d/interior/center_table_w1",
    "shop/%d/objects/main_left/upg01",
    "shop/%d/objects/main_left/upg02",
    "shop/%d/objects/main_right/upg01",
    "shop/%d/objects/main_right/upg02",
    "shop/common/stub",
    "shop/common/stub",
    "shop/common/stub",
    "shop/common/stub",
    "shop/common/stub",
    "restaurants/%d/interior/floor01",
    "restaurants/%d/interior/wall01",
    "shop/common/stub",
    "shop/common/stub",
    "shop/common/stub",
    "restaurants/%d/interior/upgrade02",
    "restaurants/%d/interior/upgrade03",
    "restaurants/common/objects/chili_st/chili_st",
    "restaurants/common/objects/jukebox/jukebox",
};

// Must stay defined above ShopObjectSpritesBought, which copies its entries: objects in one file
// are initialized in the order they are defined.
const TString ShopObjectSpritesPreview[kShopUpgradeCount] = {
    "shop/common/objects/zib/upg02",
    "shop/%d/objects/velka/upg02",
    "shop/%d/objects/coffee_st/upg03",
    "shop/%d/objects/smoothie_st/upg02",
    "restaurants/%d/interior/center_table_w2",
    "shop/%d/objects/main_left/upg02",
    "shop/%d/objects/main_left/upg03",
    "shop/%d/objects/main_right/upg02",
    "shop/%d/objects/main_right/upg03",
    "shop/common/stub",
    "restaurants/common/objects/jukebox/jukebox",
    "restaurants/%d/interior/upgrade01",
    "restaurants/common/objects/chili_st/chili_st",
    "shop/%d/objects/coffee_st/upg02",
    "restaurants/%d/interior/floor02",
    "restaurants/%d/interior/wall02",
    "restaurants/stove_button",
    "restaurants/stove_button",
    "shop/common/stub",
    "restaurants/%d/interior/upg_upgrade02",
    "restaurants/%d/interior/upg_upgrade03",
    "restaurants/common/objects/chili_st/chili_st02",
    "restaurants/common/objects/jukebox/jukebox02",
};

// A bought upgrade looks as its preview did.
const TString ShopObjectSpritesBought[kShopUpgradeCount] = {
    ShopObjectSpritesPreview[0], ShopObjectSpritesPreview[1], ShopObjectSpritesPreview[2],
    ShopObjectSpritesPreview[3], ShopObjectSpritesPreview[4], ShopObjectSpritesPreview[5],
    ShopObjectSpritesPreview[6], ShopObjectSpritesPreview[7], ShopObjectSpritesPreview[8],
    ShopObjectSpritesPreview[9], ShopObjectSpritesPreview[10], ShopObjectSpritesPreview[11],
    ShopObjectSpritesPreview[12], ShopObjectSpritesPreview[13], ShopObjectSpritesPreview[14],
    ShopObjectSpritesPreview[15], ShopObjectSpritesPreview[16], ShopObjectSpritesPreview[17],
    ShopObjectSpritesPreview[18], ShopObjectSpritesPreview[19], ShopObjectSpritesPreview[20],
    ShopObjectSpritesPreview[21], ShopObjectSpritesPreview[22],
};

// The button shows these icons in every state but disabled, and the greyed table below at the same
// index when disabled.
const TString ShopButtonIcons[kShopUpgradeCount] = {
    "shop/common/icons/zib/upg02",
    "shop/%d/icons/velka/upg02",
    "shop/%d/icons/coffee_st/upg02",
    "shop/%d/icons/smoothie_st/upg02",
    "shop/%d/icons/main_center/upg02",
    "shop/%d/icons/main_left/upg02",
    "shop/%d/icons/main_left/upg03",
    "shop/%d/icons/main_right/upg02",
    "shop/%d/icons/main_right/upg03",
    "shop/%d/icons/counters/upg02",
    "shop/common/icons/jukebox/upg01",
    "shop/%d/icons/interior/upg01",
    "shop/common/icons/chili_st/upg01",
    "shop/%d/icons/coffee_st/upg01",
    "shop/%d/icons/interior/floor",
    "shop/%d/icons/interior/wall",
    "shop/common/icons/super_flame/stove_button",
    "shop/common/icons/super_flame/stove_button",
    "shop/%d/icons/interior/chair",
    "shop/%d/icons/interior/upgrade02",
    "shop/%d/icons/interior/upgrade03",
    "shop/common/icons/chili_st/upg02",
    "shop/common/icons/jukebox/upg02",
};

const TString ShopButtonIconsDisabled[kShopUpgradeCount] = {
    "shop/common/icons/zib/upg02_d",
    "shop/%d/icons/velka/upg02_d",
    "shop/%d/icons/coffee_st/upg02_d",
    "shop/%d/icons/smoothie_st/upg02_d",
    "shop/%d/icons/main_center/upg02_d",
    "shop/%d/icons/main_left/upg02_d",
    "shop/%d/icons/main_left/upg03_d",
    "shop/%d/icons/main_right/upg02_d",
    "shop/%d/icons/main_right/upg03_d",
    "shop/%d/icons/counters/upg02_d",
    "shop/common/icons/jukebox/upg01_d",
    "shop/%d/icons/interior/upg01_d",
    "shop/common/icons/chili_st/upg01_d",
    "shop/%d/icons/coffee_st/upg01_d",
    "shop/%d/icons/interior/floor_d",
    "shop/%d/icons/interior/wall_d",
    "shop/common/icons/super_flame/stove_button_dis",
    "shop/common/icons/super_flame/stove_button_dis",
    "shop/%d/icons/interior/chair_d",
    "shop/%d/icons/interior/upgrade02_d",
    "shop/%d/icons/interior/upgrade03_d",
    "shop/common/icons/chili_st/upg02_d",
    "shop/common/icons/jukebox/upg02_d",
};

namespace {

// A test of one upgrade field of a level record.
struct TFieldTest {
    // kAlways and kNever ignore field and value; kRestaurantNot compares value with the restaurant
    // number instead of a field.
    enum Op { kAlways, kNever, kEqual, kNotEqual, kRestaurantNot };
    Op op;
    const char* field;
    int value;
};

// Raises a field by one unless that would pass the cap.
struct TRaise {
    const char* field;
    int cap;
};

struct TUpgradeRule {
    TFieldTest owned;
    TFieldTest offered;
    // Aggregate initialization leaves unlisted entries with a null field, so a rule with one raise
    // stops after it and an empty list raises nothing.
    TRaise raises[2];  // in order; an empty field ends the list
};

constexpr TFieldTest kAlways = {TFieldTest::kAlways, nullptr, 0};
constexpr TFieldTest kNever = {TFieldTest::kNever, nullptr, 0};

constexpr TFieldTest Is(const char* field, int value)
{
    return {TFieldTest::kEqual, field, value};
}

constexpr TFieldTest NotZero(const char* field)
{
    return {TFieldTest::kNotEqual, field, 0};
}

// One rule per upgrade, in ShopUpgradeKeys order. Example, index 6: owned when upggarnishst2 is 2,
// offered when it is 1, and buying raises upggarnishst1 then upggarnishst2 by one each, neither
// past 2. A kAlways offer shows the button whenever the upgrade is not owned; index 18 is never
// owned or offered, and index 19 is offered in every restaurant except 2.
const TUpgradeRule kRules[kShopUpgradeCount] = {
    {Is("upgzib", 2), kAlways, {{"upgzib", 2}}},
    {Is("upgvelka", 2), kAlways, {{"upgvelka", 2}}},
    {Is("upgcoffee", 2), Is("upgcoffee", 1), {{"upgcoffee", 2}}},
    {NotZero("upgsmoothie2"), NotZero("upgsmoothie1"), {{"upgsmoothie2", 1}}},
    {Is("upgvegetplace", 1), kAlways, {{"upgvegetplace", 1}}},
    {NotZero("upggarnishst2"), kAlways, {{"upggarnishst2", 2}}},
    {Is("upggarnishst2", 2), Is("upggarnishst2", 1), {{"upggarnishst1", 2}, {"upggarnishst2", 2}}},
    {NotZero("upgmeatst2"), kAlways, {{"upgmeatst2", 2}}},
    {Is("upgmeatst2", 2), Is("upgmeatst2", 1), {{"upgmeatst1", 2}, {"upgmeatst2", 2}}},
    {Is("counters", 2), kAlways, {{"counters", 2}}},
    {NotZero("upgjukebox"), kAlways, {{"upgjukebox", 2}}},
    {Is("upginterior01", 1), kAlways, {{"upginterior01", 1}}},
    {NotZero("upgchili"), kAlways, {{"upgchili", 2}}},
    {NotZero("upgcoffee"), kAlways, {{"upgcoffee", 2}}},
    {Is("upgfloor", 1), kAlways, {{"upgfloor", 1}}},
    {Is("upgwall", 1), kAlways, {{"upgwall", 1}}},
    {Is("upgflamesleft", 1), Is("upggarnishst2", 2), {{"upgflamesleft", 1}}},
    {Is("upgflamesright", 1), Is("upgmeatst2", 2), {{"upgflamesright", 1}}},
    {kNever, kNever, {}},
    {Is("upginterior02", 1), {TFieldTest::kRestaurantNot, nullptr, 2}, {{"upginterior02", 1}}},
    {Is("upginterior03", 1), kAlways, {{"upginterior03", 1}}},
    {Is("upgchili", 2), Is("upgchili", 1), {{"upgchili", 2}}},
    {Is("upgjukebox", 2), Is("upgjukebox", 1), {{"upgjukebox", 2}}},
};

// The record's key index of a field name; the tables above name only existing fields.
int KeyIndex(const char* field)
{
    // Linear scan over the record's key names by exact text; -1 when no name matches.
    for (int i = 0; i < TLevelData::kKeyCount; ++i)
        if (std::strcmp(TLevelData::GetKey(i).name, field) == 0)
            return i;
    return -1;
}

bool Holds(const TFieldTest& test, const TLevelData& record, int restaurant)
{
    // Only kRestaurantNot reads the restaurant argument.
    switch (test.op) {
    case TFieldTest::kAlways: return true;
    case TFieldTest::kNever: return false;
    case TFieldTest::kRestaurantNot: return restaurant != test.value;
    case TFieldTest::kEqual: return record.GetKeyValue(KeyIndex(test.field)) == test.value;
    case TFieldTest::kNotEqual: return record.GetKeyValue(KeyIndex(test.field)) != test.value;
    }
    // Reached only for an op value outside the enum.
    return false;
}

bool KnownIndex(int index)
{
    // kNoShopUpgrade, 23, fails this test like any other out-of-range index.
    return index >= 0 && index < kShopUpgradeCount;
}

}  // namespace

TString ShopRestaurantPath(const TString& path, int restaurant)
{
    // A restaurant of 0 or less becomes the current one; without user data the number is used as
    // given. Example: "shop/%d/icons/velka/upg02" with restaurant 3 becomes
    // "shop/3/icons/velka/upg02".
    if (restaurant <= 0 && TUserData::Get())
        restaurant = static_cast<int>(TUserData::Get()->mRestaurant);
    TString result = path;
    // Replaces every "%d", not only the first.
    return result.Replace("%d", TString::Format("%d", restaurant), TString::kAll);
}

bool IsShopUpgradeOwned(int index, const TLevelData& record)
{
    // No owned test uses kRestaurantNot, so the 0 passed as restaurant is never read.
    return KnownIndex(index) && Holds(kRules[index].owned, record, 0);
}

bool IsShopUpgradeOfferable(int index, const TLevelData& record, int restaurant)
{
    // Tests only the extra condition, so an owned upgrade can still pass it, for example index 0
    // with its kAlways offer.
    return KnownIndex(index) && Holds(kRules[index].offered, record, restaurant);
}

void ApplyShopUpgrade(int index, TLevelData& record)
{
    if (!KnownIndex(index))
        return;
    for (const TRaise& raise : kRules[index].raises) {
        if (!raise.field)
            break;
        int key = KeyIndex(raise.field);
        int32_t value = record.GetKeyValue(key);
        // A field already at its cap stays unchanged: with upgsmoothie2 capped at 1, buying takes
        // 0 to 1 and a second purchase leaves 1.
        if (value + 1 <= raise.cap)
            record.SetKeyValue(key, value + 1);
    }
}
