#include "game/sim/bwcustomeritem.h"

#include "engine/graphics/sprite.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"

namespace {

struct TSnackTexture {
    int code;
    const char* name;
};

const TSnackTexture kSnackTextures[] = {
    {3, "restaurants/%u/items/snack_bottom01"},
    {4, "restaurants/%u/items/snack_top01"},
    {5, "restaurants/%u/items/snack_top02"},
    {9, "restaurants/%u/items/dessert01"},
};

constexpr float kSnackScale = 0.5f;

}  // namespace

TBWCustomerItem::TBWCustomerItem()
{
    Init();
    SetItemCode(0);
    mSprite->params.transform = TMat3().Scale(kSnackScale);
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->AddSprite(mSprite);
}

TBWCustomerItem::~TBWCustomerItem()
{
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->RemoveSprite(mSprite);
    mTextures.clear();
}

void TBWCustomerItem::Init()
{
    TResourceManager* resources = TResourceManager::Get();
    TUserData* data = TUserData::Get();
    unsigned restaurant = data ? data->mRestaurant : 1;
    for (const TSnackTexture& snack : kSnackTextures) {
        auto texture = resources ? resources->GetTexture(TString::Format(snack.name, restaurant)) : nullptr;
        if (texture)
            mTextures[snack.code] = texture;
    }
    mSprite = TSprite::Create(0);
    mSprite->SetVisible(false);
}

bool TBWCustomerItem::HitTest(const TPoint& mouse, const TDrawParams& params)
{
    return mSprite->IsVisible() && mSprite->HitTest(mouse, 0, params, 0);
}

void TBWCustomerItem::SetLayer(int layer)
{
    mSprite->SetLayer(layer);
    TBWGameObject::SetLayer(layer);
}

void TBWCustomerItem::SetPosition(const TVec2& position)
{
    mSprite->params.transform[2] = TVec3(position.x, position.y, 1.0f);
}

bool TBWCustomerItem::SetItemCode(int code)
{
    if (mItem.code == 0 && code >= 3 && code <= 9) {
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
