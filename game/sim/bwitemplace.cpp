/*
 * A plate place on the centre counter that shows its item through an owned TBWItem and forwards
 * item, position and tint calls to it. Init reads the place's offsets and position from the child
 * "item_place<number>" of the "main_center" element, and its hit polygon from "bbox_item_place".
 */
#include "game/sim/bwitemplace.h"

#include "engine/files/xmlnode.h"
#include "game/sim/bwitem.h"
#include "game/sim/kitchenparts.h"

TBWItemPlace::TBWItemPlace(int placeNumber)
    : mPlaceNumber(placeNumber), mShownItem(std::make_unique<TBWItem>())
{
    // Runs after mShownItem is built, which the layer and position overrides dereference.
    Init();
}

TBWItemPlace::~TBWItemPlace() = default;

void TBWItemPlace::Init()
{
    TXmlNode* element = kitchen::ConfigElement("config/%d/o_main_center.xml", "main_center");
    TXmlNode* own = element ? element->FindChild(TString::Format("item_place%d", mPlaceNumber).CStr()) : nullptr;
    ReadPointerOffsets(own);
    // Every place number reads the same polygon child.
    ReadPolygon(element ? element->FindChild("bbox_item_place") : nullptr, mPolygon);
    kitchen::PlaceObject(*this, own);
}

bool TBWItemPlace::HitTest(const TPoint& mouse, const TDrawParams&)
{
    return !mDisabled && PointInPolygon(mouse, mPosition, mPolygon);
}

void TBWItemPlace::SetLayer(int layer)
{
    mShownItem->SetLayer(layer + 1);
    TBWGameObject::SetLayer(layer + 2);
}

void TBWItemPlace::SetPosition(const TVec2& position)
{
    TBWGameObject::SetPosition(position);
    mShownItem->SetPosition(position);
}

void TBWItemPlace::SetTint(float r, float g, float b, float a)
{
    mShownItem->SetTint(r, g, b, a);
}

bool TBWItemPlace::SetItem(TItemInfo item)
{
    return mShownItem->SetItem(item);
}

TItemInfo TBWItemPlace::GetItem()
{
    return mShownItem->GetItem();
}

void TBWItemPlace::CopyItemTo(TBWGameObject* object)
{
    object->SetItem(GetItem());
}
