#pragma once

#include <memory>

#include "engine/base/math.h"
#include "engine/base/string.h"

class TXmlNode;

// Every item, dish part, dish, order and request is one integer. A dish is the plate plus at most
// one part of each kind, each kind in its own decimal digit, so that a dish code reads as the
// parts it holds.
namespace itemcode {

constexpr int kNothing = 0;
constexpr int kPayment = 1;
constexpr int kDirtyPlate = 2;
constexpr int kCookDish1 = 10;
constexpr int kCookDish2 = 11;
constexpr int kSmoothie1 = 7;
constexpr int kSmoothie2 = 8;
constexpr int kPlate = 100;
constexpr int kLeftUnit = 1000;
constexpr int kRightUnit = 10000;
constexpr int kSauceUnit = 100000;
constexpr int kSauceOnly1 = kPlate + kSauceUnit;
constexpr int kSauceOnly2 = kPlate + 2 * kSauceUnit;
constexpr int kLargestDish = 200000;
// The digit unit of each picture layer's parts: plate, left, right, sauce.
constexpr int kLayerUnits[4] = {1, kLeftUnit, kRightUnit, kSauceUnit};

// The digit unit of a part code (1000, 10000 or 100000 for the eight part codes), else 1.
int PartUnit(int code);
// The drawing layer of a part code: 1 left, 2 right, 3 sauce; 0 for anything else.
int PartLayer(int code);
// Whether a dish (plate included) has no part of that unit's kind yet.
bool IsPartFree(int dish, int unit);

// The picture of a code in the current restaurant: the still one of the hands and counters, or
// the eaten one of the table's plate; empty when the code has none.
TString TextureName(int code, bool eaten);

// The stacking of the four picture layers (plate, left, right, sauce), shared by every item
// picture and read from "config/items.xml".
struct TLayout {
    TVec2 offsets[4];
    int layerOffsets[4] = {};
};
// The "items" element of the configuration, or null.
TXmlNode* ItemsElement();
// The layout of the element, its offsets scaled by `scale`; zero without one.
TLayout ReadLayout(TXmlNode* items, float scale);

}  // namespace itemcode
