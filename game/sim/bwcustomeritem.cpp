/*
 * Draws a customer's snack as one half-size sprite that starts hidden. The sprite's picture is
 * picked from the snack textures that loaded, while the item code itself is stored on every call.
 */
#include "game/sim/bwcustomeritem.h"

#include "engine/graphics/sprite.h"
#include "game/app/resourcemanager.h"
#include "game/sim/bwfxsprite.h"
#include "game/sim/itemcodes.h"

namespace {

constexpr int kSnacks[] = {3, 4, 5, 9};
constexpr int kFirstSnack = 3;
constexpr int kLastSnack = 9;

}  // namespace

TBWCustomerItem::TBWCustomerItem()
{
    Init();
    SetItemCode(itemcode::kNothing);
    mSprite->params.transform.Scale(0.5f);
    AddToSpriteHolder(mSprite);
}

TBWCustomerItem::~TBWCustomerItem()
{
    RemoveFromSpriteHolder(mSprite);
    mTextures.clear();
}

void TBWCustomerItem::Init()
{
    TResourceManager* resources = TResourceManager::Get();
    // Only snacks whose texture loaded get an entry; codes 6 to 8 lie in the snack range but never
    // have one.
    for (int code : kSnacks) {
        auto texture = resources ? resources->GetTexture(itemcode::TextureName(code, false)) : nullptr;
        if (texture)
            mTextures[code] = texture;
    }
    mSprite = TSprite::Create(0);
    mSprite->SetVisible(false);
}

bool TBWCustomerItem::HitTest(const TPoint& point, const TDrawParams& params)
{
    // A hidden sprite is never hit.
    return mSprite->IsVisible() && mSprite->HitTest(point, 1, params, 0);
}

void TBWCustomerItem::SetLayer(int layer)
{
    mSprite->SetLayer(layer);
    TBWGameObject::SetLayer(layer);
}

void TBWCustomerItem::SetPosition(const TVec2& position)
{
    mSprite->params.transform[2] = TVec3(position, 1.0f);
}

bool TBWCustomerItem::SetItemCode(int code)
{
    // A code with no entry leaves the current picture as it is.
    if (mItem.code == itemcode::kNothing && code >= kFirstSnack && code <= kLastSnack) {
        auto found = mTextures.find(code);
        if (found != mTextures.end())
            mSprite->SetTexture(found->second);
    }
    mItem = TItemInfo{0, false, code};
    return true;
}

void TBWCustomerItem::SetVisible(bool visible)
{
    mSprite->SetVisible(visible);
}
