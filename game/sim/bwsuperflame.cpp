/*
 * Drives the turbo button between charging and charged: three stacked sprites give the disabled,
 * charged and hovered looks, and a glow effect marks the charged state. Update counts the recharge
 * down and switches to charged, HitTest shows the highlight, and Interact, when charged, starts
 * turbo on the stations, restarts the countdown and returns to the disabled look.
 */
#include "game/sim/bwsuperflame.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/sprite.h"
#include "game/app/resourcemanager.h"
#include "game/sim/bwfxbutton.h"
#include "game/sim/bwmainst.h"
#include "game/sim/kitchenparts.h"

TBWSuperFlame::TBWSuperFlame(const TString& configFile, TBWMainSt* first, TBWMainSt* second)
    : mFirst(first), mSecond(second)
{
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* element = resources ? FindRoot(resources->GetXml(configFile), "super_flame") : nullptr;
    ReadPointerOffsets(element);
    ReadPolygon(element ? element->FindChild("bbox") : nullptr, mPolygon);
    mRechargeTime = kitchen::FloatOf(element, "recharge_time");
    // The glow must exist before Init, which stops it.
    mGlow = std::make_unique<TBWFXButton>(kitchen::PointOf(element, "pos_x", "pos_y"));
    Init();
    // Placed after Init, so the three sprites exist when placement runs.
    kitchen::PlaceObject(*this, element);
    if (TSpriteHolder* holder = TSpriteHolder::Get()) {
        for (const auto& sprite : {mDisabledLook, mChargedLook, mHighlight})
            holder->AddSprite(sprite);
    }
}

TBWSuperFlame::~TBWSuperFlame()
{
    mGlow.reset();
    for (const auto& sprite : {mDisabledLook, mChargedLook, mHighlight})
        kitchen::ReleaseSprite(sprite);
}

void TBWSuperFlame::Init()
{
    mDisabledLook = TSprite::Create(0, kitchen::Texture("restaurants/stove_button_dis"));
    mChargedLook = TSprite::Create(0, kitchen::Texture("restaurants/stove_button"));
    mHighlight = TSprite::Create(0, kitchen::Texture("restaurants/stove_button_a"));
    mChargedLook->SetVisible(false);
    mHighlight->SetVisible(false);
    // Each start and each use waits the full recharge time.
    mRechargeCountdown = mRechargeTime;
    mGlow->Stop();
    mCharged = 0;
}

void TBWSuperFlame::Update(float dt)
{
    if (!mCharged) {
        mRechargeCountdown -= dt;
        // The flame charges only once the countdown drops below 0.
        if (mRechargeCountdown < 0) {
            mChargedLook->SetVisible(true);
            mDisabledLook->SetVisible(false);
            mGlow->Start();
            mCharged = 1;
        }
    }
    mGlow->Update();
}

bool TBWSuperFlame::HitTest(const TPoint& mouse, const TDrawParams&)
{
    const bool hit = !mDisabled && PointInPolygon(mouse, mPosition, mPolygon);
    // The highlight shows only over a charged flame.
    mHighlight->SetVisible(hit && mCharged);
    return hit;
}

void TBWSuperFlame::SetLayer(int layer)
{
    mChargedLook->SetLayer(layer);
    // Disabled lies above charged, so the charged look shows only while the disabled one is
    // hidden; the object's pointers go at layer + 3.
    mDisabledLook->SetLayer(layer + 1);
    mHighlight->SetLayer(layer + 2);
    TBWGameObject::SetLayer(layer + 3);
}

void TBWSuperFlame::SetPosition(const TVec2& position)
{
    TBWGameObject::SetPosition(position);
    for (TSprite* sprite : {mDisabledLook.get(), mChargedLook.get(), mHighlight.get()})
        kitchen::PlaceSprite(*sprite, position);
}

void TBWSuperFlame::SetTint(float r, float g, float b, float a)
{
    // Only the disabled look is tinted.
    mDisabledLook->params.color = TColor(r, g, b, a);
}

bool TBWSuperFlame::Interact(TItemInfo* hand1, TItemInfo* hand2, bool testOnly)
{
    // A test, an uncharged flame or two full hands all report success without firing; one empty
    // hand is enough to fire.
    if (testOnly || !mCharged || (hand1->code != 0 && hand2->code != 0))
        return true;
    for (TBWMainSt* station : {mFirst, mSecond}) {
        // A missing second station is skipped.
        if (station)
            station->StartTurbo();
    }
    mRechargeCountdown = mRechargeTime;
    mChargedLook->SetVisible(false);
    mDisabledLook->SetVisible(true);
    mGlow->Stop();
    mCharged = 0;
    kitchen::PlaySound("audio/sfx/game/super_flame.ogg");
    return true;
}

void TBWSuperFlame::SetStations(TBWMainSt* first, TBWMainSt* second)
{
    mFirst = first;
    mSecond = second;
}
