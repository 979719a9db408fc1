/*
 * Helpers over numeric item codes. A dish is built by adding part codes to the plate code, and
 * each kind of part sits on its own decimal layer as 1, 2 or 5 times that layer's unit, as the
 * picture table's codes show. PartUnit and PartLayer tell which layer a part belongs to, and
 * IsPartFree tells whether a dish still lacks that layer. TextureName picks a code's picture for
 * the current restaurant, and ReadLayout reads the per-slot item offsets from the items
 * configuration.
 */
#include "game/sim/itemcodes.h"

#include "engine/files/xmlnode.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"

namespace itemcode {

namespace {

struct TPicture {
    int code;
    const char* still;
    const char* eaten;  // null: the table's plate never shows the code
};

// "%d" stands for the current restaurant.
const TPicture kPictures[] = {
    {2, "restaurants/common/items/dirty_plate01", "restaurants/common/items/dirty_plate01"},
    {3, "restaurants/%d/items/snack_bottom01", nullptr},
    {4, "restaurants/%d/items/snack_top01", nullptr},
    {5, "restaurants/%d/items/snack_top02", nullptr},
    {6, "restaurants/common/items/coffee01", nullptr},
    {7, "restaurants/%d/items/smoothie01", nullptr},
    {8, "restaurants/%d/items/smoothie02", nullptr},
    {9, "restaurants/%d/items/dessert01", nullptr},
    {10, "restaurants/%d/items/mc_item01", "restaurants/%d/items/mc_item_anim01"},
    {11, "restaurants/%d/items/mc_item02", "restaurants/%d/items/mc_item_anim02"},
    {12, "restaurants/%d/items/ml_item_raw01", nullptr},
    {13, "restaurants/%d/items/ml_item_raw02", nullptr},
    {14, "restaurants/%d/items/ml_item_raw03", nullptr},
    {15, "restaurants/%d/items/mr_item_raw01", nullptr},
    {16, "restaurants/%d/items/mr_item_raw02", nullptr},
    {17, "restaurants/%d/items/mr_item_raw03", nullptr},
    {18, "restaurants/%d/items/ml_item_bad01", nullptr},
    {19, "restaurants/%d/items/ml_item_bad02", nullptr},
    {20, "restaurants/%d/items/ml_item_bad03", nullptr},
    {21, "restaurants/%d/items/mr_item_bad01", nullptr},
    {22, "restaurants/%d/items/mr_item_bad02", nullptr},
    {23, "restaurants/%d/items/mr_item_bad03", nullptr},
    {24, "restaurants/%d/items/fruit01", nullptr},
    {25, "restaurants/%d/items/fruit02", nullptr},
    {100, "restaurants/common/items/empty_plate01", "restaurants/common/items/empty_plate01"},
    {1000, "restaurants/%d/items/ml_item01", "restaurants/%d/items/ml_item_anim01"},
    {2000, "restaurants/%d/items/ml_item02", "restaurants/%d/items/ml_item_anim02"},
    {5000, "restaurants/%d/items/ml_item03", "restaurants/%d/items/ml_item_anim03"},
    {10000, "restaurants/%d/items/mr_item01", "restaurants/%d/items/mr_item_anim01"},
    {20000, "restaurants/%d/items/mr_item02", "restaurants/%d/items/mr_item_anim02"},
    {50000, "restaurants/%d/items/mr_item03", "restaurants/%d/items/mr_item_anim03"},
    {100000, "restaurants/common/items/souse01", "restaurants/common/items/souse01"},
    {200000, "restaurants/common/items/souse02", "restaurants/common/items/souse02"},
};

// The name is a format whose %d is filled with the slot index, for example item_2_off_x.
float Attribute(TXmlNode* element, const char* name, int index)
{
    return element->GetAttribute(TString::Format(name, index).CStr()).ToFloat();
}

}  // namespace

int PartUnit(int code)
{
    // Layer 0 is skipped, so only layers 1 to 3 of kLayerUnits are searched.
    for (int layer = 1; layer < 4; ++layer) {
        const int unit = kLayerUnits[layer];
        // Sauces come in two kinds, the other parts in three.
        if (code == unit || code == 2 * unit || (code == 5 * unit && unit != kSauceUnit))
            return unit;
    }
    // Any code that matches no layer gets unit 1.
    return 1;
}

int PartLayer(int code)
{
    for (int layer = 1; layer < 4; ++layer) {
        if (PartUnit(code) == kLayerUnits[layer])
            return layer;
    }
    // The result is 0 when the code's unit is none of layers 1 to 3.
    return 0;
}

bool IsPartFree(int dish, int unit)
{
    // The digit at the unit's place, counted above the plate, must be 0. For example, with unit
    // 1000 and a dish 21000 above the plate, 21000 % 10000 = 1000, which is not below 1000, so
    // that layer is already taken.
    return (dish - kPlate) % (10 * unit) < unit;
}

TString TextureName(int code, bool eaten)
{
    for (const TPicture& picture : kPictures) {
        if (picture.code != code)
            continue;
        const char* name = eaten ? picture.eaten : picture.still;
        if (!name)
            return TString();
        TUserData* data = TUserData::Get();
        // Without user data, restaurant 1's pictures are used.
        return TString::Format(name, data ? static_cast<int>(data->mRestaurant) : 1);
    }
    return TString();
}

TXmlNode* ItemsElement()
{
    TResourceManager* resources = TResourceManager::Get();
    return resources ? FindRoot(resources->GetXml("config/items.xml"), "items") : nullptr;
}

TLayout ReadLayout(TXmlNode* items, float scale)
{
    TLayout layout;
    // Without the items element, every offset keeps its default value.
    if (!items)
        return layout;
    for (int k = 0; k < 4; ++k) {
        // The four slots 0 to 3 are read; offsets are scaled, but layer offsets are not.
        layout.offsets[k] = TVec2(Attribute(items, "item_%d_off_x", k), Attribute(items, "item_%d_off_y", k)) * scale;
        layout.layerOffsets[k] = items->GetAttribute(TString::Format("item_%d_layer_off", k).CStr()).ToInt();
    }
    return layout;
}

}  // namespace itemcode
