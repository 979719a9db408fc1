/*
 * A yoghurt machine moves through three states: SetItem starts an empty machine and empties a
 * ready one, Update counts the configured work time down and then makes the machine ready, and
 * Interact lets only an empty machine be started. SetState is the single place where the animation
 * is swapped and the held item is reset, so every state change goes through it.
 */
#include "game/sim/bwyoghurtst.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/animatedsprite.h"
#include "game/sim/bwfxsnowflake.h"
#include "game/sim/kitchenparts.h"

namespace {

constexpr int kFirstYoghurt = 4;
constexpr int kSnowflakes = 6;
// The flakes use i times this angle for i from 1 to 6, so they spread from one sixth of a turn up
// to a full turn.
constexpr float kSnowflakeTurn = 1.0471976f;  // a sixth of a turn

}  // namespace

TBWYoghurtSt::TBWYoghurtSt(int stationNumber, int product)
    : TBWSpriteSt(2), mProduct(product), mStationNumber(stationNumber)
{
    // Init must run before SetState, because SetState drives the sprite that Init creates.
    Init();
    HoldSprite();
    SetState(kEmpty);
}

void TBWYoghurtSt::Init()
{
    TXmlNode* element = kitchen::ConfigElement("config/%d/o_yoghurt_st.xml", "yoghurt_st");
    ReadPointerOffsets(element);
    ReadPolygon(element ? element->FindChild("bbox") : nullptr, mPolygon);
    mWorkTime = kitchen::FloatOf(element, "work_time");
    mSprite = TAnimatedSprite::Create(0);
    mSprite->SetClock(kitchen::GameClock());
    mSprite->SetTexture(kitchen::TextureCopy(kitchen::RestaurantPath(mProduct == kFirstYoghurt
            ? "restaurants/%d/objects/yoghurt_st/yoghurt01"
            : "restaurants/%d/objects/yoghurt_st/yoghurt02")));
    TXmlNode* own = element ? element->FindChild(TString::Format("yoghurt%d", mStationNumber).CStr()) : nullptr;
    kitchen::PlaceObject(*this, own);
}

void TBWYoghurtSt::SetState(int state)
{
    mState = state;
    mSprite->Stop();
    if (state == kEmpty) {
        mItem = TItemInfo();
        mSprite->Play("Empty");
    } else if (state == kWorking) {
        mCountdown = mWorkTime;
        mSprite->Play("Work");
    } else if (state == kReady) {
        // The ready item has no chili, is not well cooked, and uses the machine's product as its
        // code.
        mItem = TItemInfo{0, false, mProduct};
        mSprite->Play("Ready");
        BurstSnowflakes();
    }
}

// The flakes live on their own in their registry.
void TBWYoghurtSt::BurstSnowflakes()
{
    for (int i = 1; i <= kSnowflakes; ++i)
        new TBWFXSnowflake(GetPosition(), static_cast<float>(i) * kSnowflakeTurn);
}

void TBWYoghurtSt::Update(float dt)
{
    // Only a working machine counts down, starting from the mWorkTime that SetState copied in.
    if (mState == kWorking && CountDown(mCountdown, dt))
        SetState(kReady);
}

bool TBWYoghurtSt::SetItem(TItemInfo)
{
    if (mState == kEmpty) {
        SetState(kWorking);
        kitchen::PlaySound("audio/sfx/game/yoghurt_work.ogg");
        return true;
    }
    if (mState == kReady) {
        SetState(kEmpty);
        return true;
    }
    return false;
}

bool TBWYoghurtSt::Interact(TItemInfo*, TItemInfo*, bool testOnly)
{
    if (mState != kEmpty)
        return false;
    // In a test, an empty machine reports that it would accept the visit but does not start.
    if (!testOnly)
        SetItem(TItemInfo());
    return true;
}
