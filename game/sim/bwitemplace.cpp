#include "game/sim/bwitemplace.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/sprite.h"
#include "game/sim/kitchenparts.h"

namespace {

constexpr int kCookDish2 = 11;

std::shared_ptr<TTexture> DishPicture(int code)
{
    if (code == 0)
        return nullptr;
    return kitchen::Texture(kitchen::RestaurantPath(code == kCookDish2 ? "chef/%d/item02" : "chef/%d/item01"));
}

}  // namespace

TBWItemPlace::TBWItemPlace(int placeNumber)
    : mPlaceNumber(placeNumber), mItemSprite(kitchen::HeldSprite("", false))
{
    Init();
}

TBWItemPlace::~TBWItemPlace()
{
    kitchen::ReleaseSprite(mItemSprite);
}

void TBWItemPlace::Init()
{
    TXmlNode* element = kitchen::ConfigElement("config/%d/o_main_center.xml", "main_center");
    TXmlNode* own = element ? element->FindChild(TString::Format("item_place%d", mPlaceNumber).CStr()) : nullptr;
    ReadPointerOffsets(own);
    ReadPolygon(element ? element->FindChild("bbox_item_place") : nullptr, mPolygon);
    kitchen::PlaceObject(*this, own);
}

bool TBWItemPlace::HitTest(const TPoint& mouse, const TDrawParams&)
{
    return !mDisabled && PointInPolygon(mouse, mPosition, mPolygon);
}

void TBWItemPlace::SetLayer(int layer)
{
    mItemSprite->SetLayer(layer + 1);
    TBWGameObject::SetLayer(layer + 2);
}

void TBWItemPlace::SetPosition(const TVec2& position)
{
    TBWGameObject::SetPosition(position);
    kitchen::PlaceSprite(*mItemSprite, position);
}

void TBWItemPlace::SetTint(float r, float g, float b, float a)
{
    mItemSprite->params.color = TColor(r, g, b, a);
}

bool TBWItemPlace::SetItem(TItemInfo item)
{
    if (item.code != 0 && mItem.code != 0)
        return false;
    mItem = item;
    mItemSprite->SetTexture(DishPicture(item.code));
    mItemSprite->SetVisible(item.code != 0);
    return true;
}

void TBWItemPlace::CopyItemTo(TBWGameObject* object)
{
    object->SetItem(GetItem());
}
