#pragma once

#include "engine/base/string.h"

class TLevelData;

// The shop's 23 upgrades, known everywhere by their index: 0 to 22, 23 meaning none. By index,
// the key under which "config/%d/shop.xml" describes an upgrade, the textures of its shop object
// in the states not bought, preview and bought, and the icons of its button. A path with "%d"
// takes the current restaurant's number (ShopRestaurantPath).
constexpr int kShopUpgradeCount = 23;
constexpr int kNoShopUpgrade = 23;

extern const TString ShopUpgradeKeys[kShopUpgradeCount];
extern const TString ShopObjectSpritesOld[kShopUpgradeCount];
extern const TString ShopObjectSpritesPreview[kShopUpgradeCount];
extern const TString ShopObjectSpritesBought[kShopUpgradeCount];
extern const TString ShopButtonIcons[kShopUpgradeCount];
extern const TString ShopButtonIconsDisabled[kShopUpgradeCount];

// The path with "%d" replaced by the restaurant number (the current one when 0 or less).
TString ShopRestaurantPath(const TString& path, int restaurant = 0);

// Ownership as a level record stores it; false for an index outside 0 to 22.
bool IsShopUpgradeOwned(int index, const TLevelData& record);
// The record's condition for showing the upgrade's button, besides not being owned yet.
bool IsShopUpgradeOfferable(int index, const TLevelData& record, int restaurant);
// Raises the upgrade's fields of the record as buying it does; nothing for an unknown index.
void ApplyShopUpgrade(int index, TLevelData& record);
