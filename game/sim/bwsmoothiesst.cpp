/*
 * Runs one smoothie machine through three states: empty, working and ready. SetItem with a fruit
 * picks the product and starts working, Update turns it ready once the fill countdown ends, and
 * the next SetItem while ready returns it to empty. Interact feeds a fruit from a hand through
 * SetItem, and CopyStateFrom carries a replaced machine's progress over.
 */
#include "game/sim/bwsmoothiesst.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/animatedsprite.h"
#include "game/sim/itemcodes.h"
#include "game/sim/kitchenparts.h"

namespace {

// Fruit 24 makes the first smoothie, fruit 25 the second.
constexpr int kFruit1 = 24;
constexpr int kFruit2 = 25;

bool IsFruit(int code)
{
    return code == kFruit1 || code == kFruit2;
}

bool IsDoubled(int stationNumber)
{
    // Station numbers 200 to 299 are a pair, e.g. 201 and 202; 101 is not.
    return stationNumber >= 200 && stationNumber <= 299;
}

}  // namespace

TBWSmoothiesSt::TBWSmoothiesSt(int stationNumber) : TBWSpriteSt(2), mStationNumber(stationNumber)
{
    Init();
    HoldSprite();
    SetState(kEmpty);
}

void TBWSmoothiesSt::Init()
{
    TXmlNode* element = kitchen::ConfigElement("config/%d/o_smoothies_st.xml", "smoothies_st");
    ReadPointerOffsets(element);
    ReadPolygon(element ? element->FindChild("bbox") : nullptr, mPolygon);
    mFillTime = kitchen::FloatOf(element, "fill_time");
    mUpgradeTimeDecrease = kitchen::FloatOf(element, "upg_time_decrease");
    // A pair blends faster: e.g. fill time 8 and decrease 2 give 6.
    if (IsDoubled(mStationNumber))
        mFillTime -= mUpgradeTimeDecrease;
    mSprite = TAnimatedSprite::Create(0);
    mSprite->SetClock(kitchen::GameClock());
    // The doubled %% keeps a %d for RestaurantPath while the station number is filled now, e.g.
    // ".../smoothie_st/smoothie_st201".
    mSprite->SetTexture(kitchen::TextureCopy(kitchen::RestaurantPath(
        TString::Format("restaurants/%%d/objects/smoothie_st/smoothie_st%d", mStationNumber).CStr())));
    TXmlNode* own = element ? element->FindChild(TString::Format("smoothie%d", mStationNumber).CStr()) : nullptr;
    kitchen::PlaceObject(*this, own);
}

void TBWSmoothiesSt::SetState(int state)
{
    mState = state;
    // The running animation is stopped before each state plays its own.
    mSprite->Stop();
    if (state == kEmpty) {
        mItem = TItemInfo();
        mSprite->Play("Empty");
        mProduct = 0;
    } else if (state == kWorking) {
        mCountdown = mFillTime;
        // Any product other than the first smoothie plays the second work animation.
        mSprite->Play(mProduct == itemcode::kSmoothie1 ? "Work01" : "Work02");
    } else if (state == kReady) {
        // Ready offers an item carrying the product code.
        mItem = TItemInfo{0, false, mProduct};
        mSprite->Play(mProduct == itemcode::kSmoothie1 ? "Smoothie01" : "Smoothie02");
    }
}

void TBWSmoothiesSt::Update(float dt)
{
    if (mState == kWorking && CountDown(mCountdown, dt))
        SetState(kReady);
}

bool TBWSmoothiesSt::SetItem(TItemInfo item)
{
    if (mState == kReady) {
        SetState(kEmpty);
        return true;
    }
    // A working machine or a non-fruit item is refused.
    if (mState != kEmpty || !IsFruit(item.code))
        return false;
    mProduct = item.code == kFruit1 ? itemcode::kSmoothie1 : itemcode::kSmoothie2;
    SetState(kWorking);
    kitchen::PlaySound("audio/sfx/game/smoothie_work.ogg");
    return true;
}

bool TBWSmoothiesSt::Interact(TItemInfo* hand1, TItemInfo* hand2, bool testOnly)
{
    if (mState != kEmpty)
        return false;
    // The hands are tried in order, so only the first fruit found is taken.
    for (TItemInfo* hand : {hand1, hand2}) {
        if (!IsFruit(hand->code))
            continue;
        const TItemInfo fruit = *hand;
        *hand = TItemInfo();
        if (!testOnly)
            SetItem(fruit);
        return true;
    }
    return false;
}

void TBWSmoothiesSt::CopyStateFrom(const TBWSmoothiesSt& source)
{
    mProduct = source.mProduct;
    // The product is set first because SetState picks its animation from it, and the countdown is
    // copied after because entering the working state resets it to the fill time.
    SetState(source.mState);
    mCountdown = source.mCountdown;
}
