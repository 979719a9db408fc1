/*
 * Tests for the shop's upgrade helpers: how a purchase raises the fields of a level record up to
 * their caps, how ownership and offers follow fields that several stages share, how sprite and
 * icon paths take a restaurant number, and which of the user's records a purchase from the upgrade
 * list goes to. The helpers at the top look up record fields by their key names.
 */
#include "game/screens/shopupgrades.h"

#include <cstring>

#include "game/screens/shupgradeslist.h"
#include "tests/game/screens/screenstest.h"

namespace {

// Searches the record's key table by name; a missing name fails the test and returns key 0, so the
// test runs on rather than indexing out of range.
int KeyIndex(const char* field)
{
    for (int i = 0; i < TLevelData::kKeyCount; ++i)
        if (std::strcmp(TLevelData::GetKey(i).name, field) == 0)
            return i;
    ADD_FAILURE() << "no field " << field;
    return 0;
}

// Reads through KeyIndex, so a misspelt name reports a failure and then reads key 0.
int Field(const TLevelData& record, const char* field)
{
    return record.GetKeyValue(KeyIndex(field));
}

void SetField(TLevelData& record, const char* field, int value)
{
    record.SetKeyValue(KeyIndex(field), value);
}

// Compares only the values reachable through the key table, key by key.
bool SameRecords(const TLevelData& a, const TLevelData& b)
{
    for (int i = 0; i < TLevelData::kKeyCount; ++i)
        if (a.GetKeyValue(i) != b.GetKeyValue(i))
            return false;
    return true;
}

enum { kCoffeePowerUp = 2, kSmoothieDouble = 3, kMlDouble = 5, kMlSpeedUp = 6, kMrSpeedUp = 8, kCounters = 9,
    kCoffee = 13, kWall = 15, kMlSuperFlame = 16, kChair = 18, kInterior02 = 19 };

TEST(ShopUpgrades, PurchasesRaiseTheirFieldsUpToTheCap)
{
    TLevelData record;
    ApplyShopUpgrade(kMlDouble, record);
    EXPECT_EQ(Field(record, "upggarnishst2"), 1);
    SetField(record, "upggarnishst1", 2);
    ApplyShopUpgrade(kMlSpeedUp, record);  // the first field is at its cap; the second still rises
    EXPECT_EQ(Field(record, "upggarnishst1"), 2);
    EXPECT_EQ(Field(record, "upggarnishst2"), 2);
    ApplyShopUpgrade(kMrSpeedUp, record);
    EXPECT_EQ(Field(record, "upgmeatst1"), 1);
    EXPECT_EQ(Field(record, "upgmeatst2"), 1);

    ApplyShopUpgrade(kCoffee, record);
    EXPECT_EQ(Field(record, "upgcoffee"), 1);
    ApplyShopUpgrade(kCoffeePowerUp, record);
    // Coffee is already at 1 from the machine; the first power-up takes it to 2 and the second
    // stays there at the cap.
    ApplyShopUpgrade(kCoffeePowerUp, record);
    EXPECT_EQ(Field(record, "upgcoffee"), 2);
    ApplyShopUpgrade(kSmoothieDouble, record);
    // The second purchase leaves the field at 1, its cap.
    ApplyShopUpgrade(kSmoothieDouble, record);
    EXPECT_EQ(Field(record, "upgsmoothie2"), 1);
    ApplyShopUpgrade(kCounters, record);
    // The counters upgrade writes mCountersLevel, which is not read through the key table.
    EXPECT_EQ(record.mCountersLevel, 2);
}

TEST(ShopUpgrades, TheChairAndUnknownIndexesChangeNothing)
{
    TLevelData record;
    const TLevelData before = record;
    // The int cast gives the initializer list one element type, so the enum member can sit beside
    // -1 and kNoShopUpgrade.
    for (int index : {int(kChair), -1, kNoShopUpgrade, 1000})
        ApplyShopUpgrade(index, record);
    EXPECT_TRUE(SameRecords(record, before));
    EXPECT_FALSE(IsShopUpgradeOwned(kChair, record));
    EXPECT_FALSE(IsShopUpgradeOfferable(kChair, record, 1));
    EXPECT_FALSE(IsShopUpgradeOwned(kNoShopUpgrade, record));
    EXPECT_FALSE(IsShopUpgradeOfferable(-1, record, 1));
}

// Stages sharing a field: the second is offered once the first is owned, and owning the second
// owns the first too.
TEST(ShopUpgrades, OwnershipAndOffersFollowTheSharedFields)
{
    TLevelData record;
    EXPECT_FALSE(IsShopUpgradeOwned(kCoffee, record));
    EXPECT_FALSE(IsShopUpgradeOfferable(kCoffeePowerUp, record, 1));
    EXPECT_FALSE(IsShopUpgradeOfferable(kMlSuperFlame, record, 1));
    ApplyShopUpgrade(kCoffee, record);
    EXPECT_TRUE(IsShopUpgradeOwned(kCoffee, record));
    EXPECT_TRUE(IsShopUpgradeOfferable(kCoffeePowerUp, record, 1));
    EXPECT_FALSE(IsShopUpgradeOwned(kCoffeePowerUp, record));
    ApplyShopUpgrade(kCoffeePowerUp, record);
    EXPECT_TRUE(IsShopUpgradeOwned(kCoffeePowerUp, record));
    EXPECT_FALSE(IsShopUpgradeOfferable(kCoffeePowerUp, record, 1));

    ApplyShopUpgrade(kMlDouble, record);
    ApplyShopUpgrade(kMlSpeedUp, record);
    EXPECT_TRUE(IsShopUpgradeOfferable(kMlSuperFlame, record, 1));
    // The third argument decides the offer: the same record offers this interior at 3 but not at
    // 2.
    EXPECT_TRUE(IsShopUpgradeOfferable(kInterior02, record, 3));
    EXPECT_FALSE(IsShopUpgradeOfferable(kInterior02, record, 2));
    // Upgrade 0 needs no earlier stage: on an empty record it is not owned, yet it is offered.
    EXPECT_FALSE(IsShopUpgradeOwned(0, TLevelData()));
    EXPECT_TRUE(IsShopUpgradeOfferable(0, TLevelData(), 5));
}

TEST(ShopUpgrades, TexturePathsTakeTheRestaurantNumber)
{
    EXPECT_EQ(ShopRestaurantPath(ShopObjectSpritesOld[kWall], 3), TString("restaurants/3/interior/wall01"));
    // Upgrade 0's path has no restaurant part, so every restaurant number gives the same string.
    for (int restaurant = 1; restaurant <= 5; ++restaurant)
        EXPECT_EQ(ShopRestaurantPath(ShopObjectSpritesOld[0], restaurant), TString("shop/common/objects/zib/upg01"));
    // The preview and bought sprite tables agree entry by entry.
    for (int i = 0; i < kShopUpgradeCount; ++i)
        EXPECT_EQ(ShopObjectSpritesBought[i], ShopObjectSpritesPreview[i]) << i;
    EXPECT_EQ(ShopUpgradeKeys[kMlSpeedUp], TString("ml_speed_up"));
    EXPECT_EQ(ShopButtonIconsDisabled[kMlSuperFlame], TString("shop/common/icons/super_flame/stove_button_dis"));
}

using ShopPurchaseTest = screenstest::ScreensTest;

// A purchase lands in the record the mode plays with, and the current restaurant fills the paths.
TEST_F(ShopPurchaseTest, PurchasesGoToTheActiveRecord)
{
    // With level 24 current, the one-argument ShopRestaurantPath fills in restaurant 3.
    Data().SetCurrLevelNum(24);
    EXPECT_EQ(ShopRestaurantPath(ShopButtonIcons[kWall]), TString("shop/3/icons/interior/wall"));
    // In the default game mode the purchase goes to mStoryRecord, and mEndlessRecord keeps its 0.
    TSHUpgradesList::ApplyPurchase(kWall);
    EXPECT_EQ(Field(Data().mStoryRecord, "upgwall"), 1);
    EXPECT_EQ(Field(Data().mEndlessRecord, "upgwall"), 0);

    // Game mode 3 makes mEndlessRecord the record that purchases go to.
    TUserProfileManager::Get()->SetCurrentGameMode(3);
    TSHUpgradesList::ApplyPurchase(kCoffee);
    EXPECT_EQ(Field(Data().mEndlessRecord, "upgcoffee"), 1);
    EXPECT_EQ(Field(Data().mStoryRecord, "upgcoffee"), 0);
}

}  // namespace
