/*
 * Runs a chili station. Init reads the pointer offsets, hit polygon and recharge time from the
 * level's config element, creates the station sprite and the glow, and places the object. The
 * station sprite uses the 02 texture at chili level 2. The constructor then hands both sprites to
 * the sprite holder. SetState switches between recharging (countdown set, glow hidden, no item)
 * and charged (glow shown, an item of the chili level). Update counts down and SetItem uses up a
 * charge.
 */
#include "game/sim/bwchilist.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/sprite.h"
#include "game/sim/kitchenparts.h"

TBWChiliSt::TBWChiliSt(int chiliLevel) : mChiliLevel(chiliLevel)
{
    Init();
    // The sprites exist only after Init, so they are registered here.
    if (TSpriteHolder* holder = TSpriteHolder::Get()) {
        holder->AddSprite(mStation);
        holder->AddSprite(mGlow);
    }
}

TBWChiliSt::~TBWChiliSt()
{
    kitchen::ReleaseSprite(mStation);
    kitchen::ReleaseSprite(mGlow);
}

void TBWChiliSt::Init()
{
    TXmlNode* element = kitchen::ConfigElement("config/%d/o_chili_st.xml", "chili_st");
    ReadPointerOffsets(element);
    ReadPolygon(element ? element->FindChild("bbox") : nullptr, mPolygon);
    mRechargeTime = kitchen::FloatOf(element, "time_recharge");
    mStation = TSprite::Create(0, kitchen::Texture(mChiliLevel == 2 ? "restaurants/common/objects/chili_st/chili_st02"
                                                                    : "restaurants/common/objects/chili_st/chili_st"));
    mGlow = TSprite::Create(0, kitchen::Texture("restaurants/common/objects/chili_st/chili_glow"));
    kitchen::PlaceObject(*this, element);
    // A new station starts recharging, so it needs the full recharge time before its first use.
    SetState(kRecharging);
}

void TBWChiliSt::SetState(int state)
{
    if (state == kRecharging) {
        mCountdown = mRechargeTime;
        mGlow->SetVisible(false);
        mItem = TItemInfo();
    } else if (state == kCharged) {
        mGlow->SetVisible(true);
        mItem = TItemInfo{mChiliLevel, false, 0};
    }
    mState = state;
}

void TBWChiliSt::Update(float dt)
{
    if (mState != kRecharging)
        return;
    mCountdown -= dt;
    // The check is strict: a recharge time of 0 charges at the first update with a positive dt.
    if (mCountdown < 0)
        SetState(kCharged);
}

bool TBWChiliSt::SetItem(TItemInfo)
{
    // Returns true in both states, so taking from a recharging station is accepted and does
    // nothing.
    if (mState == kCharged)
        SetState(kRecharging);
    return true;
}

bool TBWChiliSt::HitTest(const TPoint& mouse, const TDrawParams&)
{
    return !mDisabled && PointInPolygon(mouse, mPosition, mPolygon);
}

void TBWChiliSt::SetLayer(int layer)
{
    // The glow sits under the station sprite, and the object shares the glow's layer.
    mGlow->SetLayer(layer);
    mStation->SetLayer(layer + 1);
    TBWGameObject::SetLayer(layer);
}

void TBWChiliSt::SetPosition(const TVec2& position)
{
    TBWGameObject::SetPosition(position);
    kitchen::PlaceSprite(*mStation, position);
    kitchen::PlaceSprite(*mGlow, position);
}

void TBWChiliSt::SetTint(float r, float g, float b, float a)
{
    // Only the station sprite is tinted; the glow keeps its own color.
    mStation->params.color = TColor(r, g, b, a);
}

void TBWChiliSt::CopyStateTo(TBWChiliSt* other)
{
    // SetState resets the countdown to the other station's recharge time, so the countdown is
    // copied after it.
    other->SetState(mState);
    other->mCountdown = mCountdown;
}
