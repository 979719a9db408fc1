/*
 * Shows one upgrade's picture in the restaurant scene and switches its texture and colour among
 * three looks. The object owns a sprite that is registered with the sprite holder for its
 * lifetime. Load reads the three textures, then the placement and cost from the current
 * restaurant's shop file, after which SetState picks the look.
 */
#include "game/screens/shshopobject.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/sprite.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/screens/shopupgrades.h"

TXmlNode* ShopFileRoot()
{
    TResourceManager* resources = TResourceManager::Get();
    return resources ? FindRoot(resources->GetXml(ShopRestaurantPath("config/%d/shop.xml")), "shop") : nullptr;
}

std::shared_ptr<TTexture> ShopTexture(const TString& path)
{
    TResourceManager* resources = TResourceManager::Get();
    return resources ? resources->GetTexture(ShopRestaurantPath(path)) : nullptr;
}

float ShopFloat(TXmlNode* element, const char* name)
{
    // A null element reads as 0, so an upgrade missing from the shop file sits at the origin on
    // layer 0 and costs nothing.
    return element ? element->GetAttribute(name).ToFloat() : 0.0f;
}

int ShopInt(TXmlNode* element, const char* name)
{
    return element ? element->GetAttribute(name).ToInt() : 0;
}

TSHShopObject::TSHShopObject(int upgradeIndex) : mUpgradeIndex(upgradeIndex), mSprite(TSprite::Create(0))
{
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->AddSprite(mSprite);
}

TSHShopObject::~TSHShopObject()
{
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->RemoveSprite(mSprite);
}

void TSHShopObject::Update(float dt)
{
    // Time reaches Animate only in the preview look, and the base Animate does nothing.
    if (mState == kStatePreview)
        Animate(dt);
}

void TSHShopObject::SetLayer(int layer)
{
    mSprite->SetLayer(layer);
    // Changing a layer flags the holder to re-sort its sprites.
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->mNeedsSort = true;
}

void TSHShopObject::SetPosition(const TVec2* position)
{
    // Row 2 of the transform holds the translation, with 1 in its last place.
    mSprite->params.transform[2] = TVec3(position->x, position->y, 1.0f);
}

// An upgrade owned before the visit keeps the grey of its first look; one bought now stays lit.
void TSHShopObject::SetState(int state)
{
    if (state == mState)
        return;
    mState = state;
    // kStateNone has no texture, so entering it keeps the last one. Bought sets no colour, while
    // preview restarts from white at alpha 0.
    if (state >= kStateOld && state <= kStateBought)
        mSprite->SetTexture(mTextures[state]);
    if (state == kStatePreview)
        SetColor(1, 1, 1, 0);
    else if (state == kStateOld)
        SetColor(0.5f, 0.5f, 0.5f, 1);
}

TXmlNode* TSHShopObject::FindElement() const
{
    TXmlNode* root = ShopFileRoot();
    return root ? root->FindChild(ShopUpgradeKeys[mUpgradeIndex].CStr()) : nullptr;
}

void TSHShopObject::Load()
{
    mTextures[kStateOld] = ShopTexture(ShopObjectSpritesOld[mUpgradeIndex]);
    mTextures[kStatePreview] = ShopTexture(ShopObjectSpritesPreview[mUpgradeIndex]);
    mTextures[kStateBought] = ShopTexture(ShopObjectSpritesBought[mUpgradeIndex]);
    LoadPlacement(FindElement());
}

void TSHShopObject::LoadPlacement(TXmlNode* element)
{
    // SetPosition and SetLayer are virtual, so a subclass's overrides place its other pieces from
    // this same call.
    TVec2 position(ShopFloat(element, "pos_x"), ShopFloat(element, "pos_y"));
    mCost = ShopInt(element, "cost");
    SetPosition(&position);
    SetLayer(ShopInt(element, "layer"));
}

void TSHShopObject::SetColor(float r, float g, float b, float a)
{
    mSprite->params.color = TColor(r, g, b, a);
}
