/*
 * Runs a coffee station. Init reads the pointer offsets, hit polygon and fill time from the level
 * config. It creates an animated machine sprite on the game clock, using the 02 texture once the
 * coffee upgrade is above 1, and a glow sprite. The constructor registers both sprites and starts
 * filling. Filling plays "DoAnim" and counts down the fill time. At zero the station becomes
 * ready, holding coffee item code 6 with the glow on. SetItem on a ready station starts a refill
 * and plays the work sound.
 */
#include "game/sim/bwcoffeest.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/animatedsprite.h"
#include "game/sim/bwlevel.h"
#include "game/sim/kitchenparts.h"

namespace {

constexpr int kCoffeeCode = 6;

}  // namespace

TBWCoffeeSt::TBWCoffeeSt()
{
    Init();
    if (TSpriteHolder* holder = TSpriteHolder::Get()) {
        holder->AddSprite(mMachine);
        holder->AddSprite(mGlow);
    }
    // The first fill starts only after the sprites are registered, so a new station needs the full
    // fill time first.
    SetState(kFilling);
}

TBWCoffeeSt::~TBWCoffeeSt()
{
    kitchen::ReleaseSprite(mMachine);
    kitchen::ReleaseSprite(mGlow);
}

void TBWCoffeeSt::Init()
{
    TXmlNode* element = kitchen::ConfigElement("config/%d/o_coffee_st.xml", "coffee_st");
    ReadPointerOffsets(element);
    ReadPolygon(element ? element->FindChild("bbox") : nullptr, mPolygon);
    mFillTime = kitchen::FloatOf(element, "fill_time");
    mMachine = TAnimatedSprite::Create(0);
    mMachine->SetClock(kitchen::GameClock());
    mMachine->SetTexture(kitchen::TextureCopy(kitchen::RestaurantPath(kitchen::Upgrade(TBWLevel::kCoffee) > 1
            ? "restaurants/%d/objects/coffee_st/coffee_st02"
            : "restaurants/%d/objects/coffee_st/coffee_st01")));
    mGlow = TSprite::Create(0, kitchen::TextureCopy(kitchen::RestaurantPath("restaurants/%d/objects/coffee_st/coffee_glow")));
    kitchen::PlaceObject(*this, element);
}

void TBWCoffeeSt::SetState(int state)
{
    if (state == kFilling) {
        mCountdown = mFillTime;
        mItem = TItemInfo();
        // Each state change calls Die on the machine first. Filling then plays the animation, and
        // ready holds frame 0.
        mMachine->Die();
        mMachine->Play("DoAnim");
        mGlow->SetVisible(false);
    } else if (state == kReady) {
        mMachine->Die();
        mItem = TItemInfo{0, false, kCoffeeCode};
        mMachine->SetCurrentFrame(0);
        mGlow->SetVisible(true);
    }
    mState = state;
}

void TBWCoffeeSt::Update(float dt)
{
    if (mState != kFilling)
        return;
    mCountdown -= dt;
    // With <= and a clamp at 0, a fill time of 0 makes the station ready at the first update, even
    // with dt 0.
    if (mCountdown <= 0) {
        mCountdown = 0;
        SetState(kReady);
    }
}

bool TBWCoffeeSt::SetItem(TItemInfo)
{
    if (mState == kReady) {
        SetState(kFilling);
        kitchen::PlaySound("audio/sfx/game/coffee_work.ogg");
    }
    // Returns true in both states; while filling, taking coffee changes nothing.
    return true;
}

bool TBWCoffeeSt::HitTest(const TPoint& mouse, const TDrawParams&)
{
    return !mDisabled && PointInPolygon(mouse, mPosition, mPolygon);
}

void TBWCoffeeSt::SetLayer(int layer)
{
    mGlow->SetLayer(layer);
    mMachine->SetLayer(layer + 1);
    // The glow is at the bottom, the machine above it, and the object two layers up.
    TBWGameObject::SetLayer(layer + 2);
}

void TBWCoffeeSt::SetPosition(const TVec2& position)
{
    TBWGameObject::SetPosition(position);
    kitchen::PlaceSprite(*mMachine, position);
    kitchen::PlaceSprite(*mGlow, position);
}

void TBWCoffeeSt::SetTint(float r, float g, float b, float a)
{
    // Only the machine is tinted; the glow keeps its color.
    mMachine->params.color = TColor(r, g, b, a);
}

void TBWCoffeeSt::CopyStateTo(TBWCoffeeSt* other)
{
    other->SetState(mState);
    // SetState resets the countdown to the other station's fill time, so the countdown is copied
    // after it.
    other->mCountdown = mCountdown;
}
