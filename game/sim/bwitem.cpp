/*
 * Draws an item record as up to four layer sprites plus a plate glow and a chili mark, all
 * registered with the sprite holder for the object's lifetime. Init reads per-layer position and
 * draw-layer offsets from the items XML and preloads the textures of a fixed code list. SetItem
 * then decides whether the new record may replace the shown one and splits dish codes across the
 * layers. Position, layer, alpha and scale changes reach every owned sprite, while tint and hit
 * testing concern the four layers only.
 */
#include "game/sim/bwitem.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/sprite.h"
#include "game/app/resourcemanager.h"
#include "game/sim/bwfxsprite.h"
#include "game/sim/itemcodes.h"

namespace {

// Codes whose textures Init preloads; a code outside this list, or one whose texture is missing,
// has no picture, and ShowPart hides everything for it.
constexpr int kItemCodes[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
    100, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000};

std::shared_ptr<TTexture> ItemTexture(const char* name)
{
    TResourceManager* resources = TResourceManager::Get();
    return resources ? resources->GetTexture(name) : nullptr;
}

std::shared_ptr<TSprite> HiddenSprite(std::shared_ptr<TTexture> texture)
{
    auto sprite = TSprite::Create(0, std::move(texture));
    sprite->SetVisible(false);
    return sprite;
}

void PlaceItemSprite(TSprite& sprite, const TVec2& position)
{
    sprite.params.transform[2] = TVec3(position, 1.0f);
}

}  // namespace

TBWItem::TBWItem()
{
    // Init must run before SetItem, which touches the sprites Init creates; the base constructor
    // cannot dispatch to this Init. The empty record hides every sprite before they are
    // registered.
    Init();
    SetItem(TItemInfo());
    ForEachSprite([](const std::shared_ptr<TSprite>& sprite) { AddToSpriteHolder(sprite); });
}

TBWItem::~TBWItem()
{
    ForEachSprite([](const std::shared_ptr<TSprite>& sprite) { RemoveFromSpriteHolder(sprite); });
    mTextures.clear();
}

template <class F>
void TBWItem::ForEachSprite(F visit)
{
    // Visits the four layers, then the plate glow and the chili mark; the base class's markers are
    // not included.
    for (const std::shared_ptr<TSprite>& layer : mLayers)
        visit(layer);
    visit(mPlateEffect);
    visit(mChiliEffect);
}

void TBWItem::Init()
{
    TXmlNode* items = itemcode::ItemsElement();
    const itemcode::TLayout layout = itemcode::ReadLayout(items, 1.0f);
    for (int k = 0; k < kLayerCount; ++k) {
        mLayerOffsets[k] = layout.offsets[k];
        mLayerLayerOffsets[k] = layout.layerOffsets[k];
    }
    // Without the items element the chili and effect offsets stay zero, while the layer offsets
    // still come from ReadLayout.
    if (items) {
        mChiliOffset = TVec2(items->GetAttribute("chili_pos_off_x").ToFloat(),
            items->GetAttribute("chili_pos_off_y").ToFloat());
        mPlateEffectLayerOffset = items->GetAttribute("plate_effect_layer_off").ToInt();
        mChiliLayerOffset = items->GetAttribute("chili_layer_off").ToInt();
    }
    for (int code : kItemCodes) {
        if (auto texture = ItemTexture(itemcode::TextureName(code, false).CStr()))
            mTextures[code] = texture;
    }
    // Layer sprites start without a texture; ShowPart assigns one when a code is shown.
    for (std::shared_ptr<TSprite>& layer : mLayers)
        layer = HiddenSprite(nullptr);
    mPlateEffect = HiddenSprite(ItemTexture("restaurants/plate_effect"));
    mChiliEffect = HiddenSprite(ItemTexture("restaurants/plate_chili_effect"));
}

bool TBWItem::SetItem(TItemInfo item)
{
    // Whether a record is accepted depends on the code currently shown, not only on the new one.
    const int shown = mItem.code;
    if (item.code == itemcode::kNothing) {
        HideAll();
    } else if (shown == itemcode::kNothing && item.code >= 2 && item.code < itemcode::kPlate) {
        ShowPart(item.code, 0);
        ShowEffects(item, mPlateEffect->IsVisible());
    } else if ((shown == itemcode::kNothing || shown > itemcode::kPlate) && item.code > itemcode::kPlate) {
        int rest = item.code;
        // Splits a dish code from the top layer down: each layer whose unit fits shows the code's
        // multiple of that unit. E.g. if layer 3's unit is U and rest is 2U plus r, layer 3 shows
        // 2U and rest becomes r. Layers whose unit does not fit keep what they showed, so a part
        // is drawn over an existing dish.
        for (int layer = 3; layer >= 1; --layer) {
            const int unit = itemcode::kLayerUnits[layer];
            if (rest >= unit) {
                ShowPart(rest - rest % unit, layer);
                rest %= unit;
            }
        }
        // A code fully split into parts gets the plate added in the stored record, so from then on
        // it reads as a dish above kPlate.
        if (rest == 0)
            item.code += itemcode::kPlate;
        ShowPart(itemcode::kPlate, 0);
        ShowEffects(item, item.wellCooked);
    } else {
        // A refused record leaves both the picture and mItem unchanged.
        return false;
    }
    mItem = item;
    return true;
}

void TBWItem::ShowEffects(const TItemInfo& item, bool glow)
{
    mPlateEffect->SetVisible(glow);
    mChiliEffect->SetVisible(item.chili > 0);
}

void TBWItem::HideAll()
{
    ForEachSprite([](const std::shared_ptr<TSprite>& sprite) { sprite->SetVisible(false); });
}

void TBWItem::ShowPart(int code, int layer)
{
    auto found = mTextures.find(code);
    if (found == mTextures.end()) {
        // Hides all sprites, including parts shown earlier in the same SetItem call, while SetItem
        // still stores the record.
        HideAll();
        return;
    }
    mLayers[layer]->SetTexture(found->second);
    mLayers[layer]->SetVisible(true);
}

void TBWItem::SetShown(bool shown)
{
    if (shown) {
        // Restoring goes through SetItem's rules; after hiding, the shown code is empty, so a
        // saved record that SetItem accepted before is accepted again.
        SetItem(mSetAside);
        return;
    }
    mSetAside = mItem;
    SetItem(TItemInfo());
}

void TBWItem::SetPosition(const TVec2& position)
{
    TBWGameObject::SetPosition(position);
    for (int k = 0; k < kLayerCount; ++k)
        PlaceItemSprite(*mLayers[k], position + mLayerOffsets[k]);
    // The glow uses the plate layer's offset so that it sits over the plate.
    PlaceItemSprite(*mPlateEffect, position + mLayerOffsets[0]);
    PlaceItemSprite(*mChiliEffect, position + mChiliOffset);
}

void TBWItem::SetLayer(int layer)
{
    for (int k = 0; k < kLayerCount; ++k)
        mLayers[k]->SetLayer(layer + mLayerLayerOffsets[k]);
    mPlateEffect->SetLayer(layer + mPlateEffectLayerOffset);
    mChiliEffect->SetLayer(layer + mChiliLayerOffset);
    // The base call moves the markers and flags the sprite holder, if there is one, for
    // re-sorting.
    TBWGameObject::SetLayer(layer);
}

void TBWItem::SetTint(float r, float g, float b, float a)
{
    // Only the four layers are tinted; the glow and the chili mark keep their colour.
    for (const std::shared_ptr<TSprite>& sprite : mLayers)
        sprite->params.color = TColor(r, g, b, a);
}

bool TBWItem::HitTest(const TPoint& point, const TDrawParams& params)
{
    for (const std::shared_ptr<TSprite>& sprite : mLayers) {
        // Hidden layers are skipped, so an empty picture never hits; the effects are not tested.
        if (sprite->IsVisible() && sprite->HitTest(point, 1, params, 0))
            return true;
    }
    return false;
}

void TBWItem::SetAlpha(float alpha)
{
    ForEachSprite([alpha](const std::shared_ptr<TSprite>& sprite) { sprite->params.alpha = alpha; });
}

void TBWItem::SetScale(float scale)
{
    ForEachSprite([scale](const std::shared_ptr<TSprite>& sprite) {
        // Writes only the scale rows, leaving the translation row set by SetPosition intact.
        sprite->params.transform[0] = TVec3(scale, 0.0f, 0.0f);
        sprite->params.transform[1] = TVec3(0.0f, scale, 0.0f);
    });
}
