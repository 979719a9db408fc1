// The customer's life: entering states, the timed phases, mood, orders and the hand-overs.
#include <algorithm>

#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/animatedtexture.h"
#include "game/app/userdata.h"
#include "game/screens/statistics.h"
#include "game/sim/bwcloud.h"
#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomeritem.h"
#include "game/sim/bwcustomerplace.h"
#include "game/sim/bwfxhippieheart.h"
#include "game/sim/bwfxnoise.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwplate.h"
#include "game/sim/bwscoresys.h"

namespace {

constexpr float kMoodHeartInterval = 0.2f;
constexpr int kMostMood = 10;
constexpr int kCoffeeOrder = 6;
constexpr int kDessertOrder = 9;
constexpr int kDirtyPlateItem = 2;

TUserData* StateData()
{
    return TUserData::Get();
}

TLevelData* StateRecord()
{
    return StateData() ? &StateData()->GetWorkingRecord() : nullptr;
}

int Upgrade(int station)
{
    return StateRecord() ? StateRecord()->mUpgrades[station] : 0;
}

void AddExit(bool fromQueue, int mood)
{
    if (TStatistics* statistics = TStatistics::Get())
        statistics->AddCustomerExit(fromQueue, mood);
}

// Eating phases by eating state 11 to 17.
constexpr int kEatingPhases[] = {11, 4, 9, 12, 6, 7, 8};

}  // namespace

// EnterState runs while mState still holds the old state, which is what the
// SaveUnderlyingState(mState) calls in states 7, 18, 19 and 20 read; asking for the current state
// again does nothing.
void TBWCustomer::SetState(int state)
{
    if (state == mState)
        return;
    EnterState(state);
    mState = state;
    if (state == 22 || state == 23)
        LinkNeighbours();
    UpdateAnimation();
}

void TBWCustomer::EnterState(int state)
{
    switch (state) {
    case 0:
        // A new customer starts fully transparent but with its sprites visible.
        SetBodyAlpha(0.0f, false);
        mBody->SetVisible(true);
        mMask->SetVisible(true);
        mMoodSprite->SetVisible(true);
        break;
    case 1:
        // State 1 is leaving angry from the queue, counted as a queue exit.
        AddExit(true, mMood);
        LeaveAngry(true);
        break;
    case 2:
        SetTimer(0);
        break;
    case 3:
    case 4:
    case 5:
        // The raised-hand and glad states of the wait return to state 2 when restored.
        mUnderlyingState = 2;
        break;
    case 6:
        mSteamLeft->params.transform = TMat3().Rotate(mSteamRotation);
        mSteamRight->params.transform = TMat3().Rotate(-mSteamRotation);
        SetPosition(mPosition);
        break;
    case 7:
        SaveUnderlyingState(mState);
        mSavedTimerIndex = mTimerIndex;
        mSavedTimerValue = mTimerValue;
        // JukeboxMoodUp clears mHappySound before GainMood enters this state, so a jukebox boost
        // plays no happy sound; every other entry plays it.
        if (mHappySound)
            PlaySimSound("audio/sfx/game/people_happy.ogg");
        mHappySound = true;
        break;
    case 8:
        SetTimer(2);
        break;
    case 9:
        // PlaceOrder chooses the wish, the price and the eating state that TakeOrder later enters.
        PlaceOrder();
        mCloud->Appear();
        SetTimer(1);
        break;
    case 10:
        mCloud->ShowItem(TItemInfo(), 0);
        // The cloud is cleared before the dessert wish is shown in it.
        mCloud->ShowItem(TItemInfo{0, false, kDessertOrder}, 0);
        mCloud->Appear();
        mTableItem->SetItemCode(kDessertOrder);
        SetTimer(3);
        break;
    case 11:
    case 15:
    case 16:
    case 17:
        mCloud->Hide();
        // States 11 to 17 map through kEatingPhases, for example state 15 to phase 6. These four
        // only hide the cloud and start the timer, while 12 to 14 also put the order on the plate.
        SetTimer(kEatingPhases[state - 11]);
        break;
    case 12:
    case 13:
    case 14:
        EnterEating(kEatingPhases[state - 11], state);
        break;
    case 18:
    case 19:
        SaveUnderlyingState(mState);
        mSavedTimerIndex = mTimerIndex;
        mSavedTimerValue = mTimerValue;
        mHeartInterval = kMoodHeartInterval;
        // State 18 counts down the flirt time and state 19 the noise time.
        mTransientCountdown = state == 18 ? mFlirtTime : mNoiseTime;
        break;
    case 20:
        SaveUnderlyingState(mState);
        mSavedTimerIndex = mTimerIndex;
        mSavedTimerValue = mTimerValue;
        break;
    case 21:
        mCloud->Hide();
        SetTimer(1);
        break;
    case 22:
        mCloud->Hide();
        mMoodSprite->SetVisible(false);
        SetTimer(kNoPhase);
        PlaySimSound("audio/sfx/game/people_exit_happy.ogg");
        AddExit(false, mMood);
        // Only a happy exit adds to the served count.
        if (StateRecord())
            ++StateRecord()->mCustomersServed;
        break;
    case 23:
        mCloud->Hide();
        LeaveAngry(false);
        AddExit(false, mMood);
        break;
    case 25:
        // State 25 also empties the plate before hiding the figure.
        mPlate->PutItem(0, false);
        HideFigure();
        break;
    case 24:
        HideFigure();
        break;
    default:
        break;
    }
}

void TBWCustomer::LeaveAngry(bool fromQueue)
{
    mMoodSprite->SetVisible(false);
    SetTimer(kNoPhase);
    // mCounts is false for group members after the first, so only the first member changes the
    // score and the lost counts; every member still plays the angry sound.
    if (mCounts) {
        if (TBWScoreSys* score = TBWScoreSys::Get())
            score->OnCustomerLeft(mPosition);
        if (TLevelData* record = StateRecord())
            ++(fromQueue ? record->mCustomersLostOnQueue : record->mCustomersLostOnTable);
    }
    PlaySimSound("audio/sfx/game/people_exit_angry.ogg");
}

void TBWCustomer::EnterEating(int phase, int)
{
    mCloud->Hide();
    // The plate starts eating only once, so entering an eating state again just restarts the
    // timer.
    if (!mPlate->IsEating()) {
        PutOrderOnPlate();
        mPlate->StartEating(mPhaseLengths[phase]);
        mPlate->SetEating(true);
    }
    SetTimer(phase);
}

void TBWCustomer::HideFigure()
{
    for (auto* sprite : {&mBody, &mMask, &mLegs, &mLegsMask, &mMoodSprite})
        (*sprite)->SetVisible(false);
    SetTimer(kNoPhase);
}

void TBWCustomer::SetTimer(int index)
{
    // Asking again for the running phase keeps its remaining time unless it has run out. Example:
    // SetTimer(0) with 3 s left leaves 3 s. kNoPhase stops the timer and leaves the value as it
    // is.
    if (index != mTimerIndex) {
        mTimerIndex = index;
        if (index != kNoPhase)
            mTimerValue = mPhaseLengths[index];
    } else if (mTimerValue <= 0 && index != kNoPhase) {
        mTimerValue = mPhaseLengths[index];
    }
}

void TBWCustomer::UpdateTimer(float dt)
{
    if (mTimerIndex == kNoPhase)
        return;
    mTimerValue -= dt;
    if (mTimerValue > 0)
        return;
    mTimerValue = 0;
    switch (mTimerIndex) {
    case 0:
    case 1:
        // Phases 0 and 1 repeat: each time they run out, they restart and cost one mood point.
        SetTimer(mTimerIndex);
        LoseMood(1);
        break;
    case 2:
        // In the glad state the value stays at 0, so the check repeats every update until the
        // customer leaves state 7.
        if (mState == 7)
            break;
        PlaySimSound("audio/sfx/game/people_menu_down.ogg");
        SetState(9);
        break;
    case 3:
        if (!mHoldPay)
            SetState(21);
        break;
    case 5:
    case 10:
        break;
    default:
        if (mState != 7)
            EndMeal();
        break;
    }
}

void TBWCustomer::EndMeal()
{
    int phase = mTimerIndex;
    mPlate->PutItem(0, false);
    // After phases 4, 9, 11 and 12 a dirty plate is left for clearing.
    if (phase == 4 || phase == 9 || phase == 11 || phase == 12)
        mPlate->PutItem(kDirtyPlateItem, false);
    if (mMood >= mMoodToOrderDessert && mDessertWish) {
        // The wish is cleared, so a customer asks for dessert at most once.
        mDessertWish = false;
        SetState(10);
    } else {
        SetState(21);
    }
}

void TBWCustomer::LoseMood(int points)
{
    if (mFrozen || mFrozenByPlace)
        return;
    // Customers that are appearing, leaving or in the flirt and noise states lose no mood.
    if (mState == 0 || mState == 1 || mState == 18 || mState == 19 || mState == 22 || mState == 23)
        return;
    mMood -= points;
    if (mMood <= 0) {
        mMood = 0;
        if (mState < 22)
            SetState(mState <= 6 ? 1 : 23);
    }
    mMoodSprite->SetCurrentFrame(mMood);
    UpdateMoodLevel();
    // While waiting to pay, a low but nonzero mood shows the angry pose.
    if (mMood > 0 && mMoodLevel > 0 && mState == 21) {
        ShowStatePose(23, 2);
        mAngryPoseShown = true;
    }
}

void TBWCustomer::GainMood(int points)
{
    if (mState == 0 || mState == 1 || mState == 22 || mState == 23)
        return;
    mHeartInterval = kMoodHeartInterval;
    mHeartsPending = 3;
    // Points 0 means the fast-service bonus. Mood is capped at 10, so mood 8 plus 4 gives 10.
    mMood = std::min(mMood + (points == 0 ? mFastServicePoints : points), kMostMood);
    mMoodSprite->SetCurrentFrame(mMood);
    UpdateMoodLevel();
    if (!IsGladOrHandState(mState))
        SetState(mState < 6 ? 5 : 7);
}

bool TBWCustomer::IsGladOrHandState(int state)
{
    return state == 3 || state == 4 || state == 5 || state == 7;
}

void TBWCustomer::UpdateMoodLevel()
{
    // Mood 0 to 2 gives level 2, 3 to 4 gives level 1, and 5 or more gives level 0; any mood of 3
    // or more resets the angry sound timer.
    int level = 2;
    if (mMood >= 3) {
        mAngrySoundTimer = 0;
        level = mMood <= 4 ? 1 : 0;
    }
    if (level == mMoodLevel)
        return;
    mMoodLevel = level;
    if (!IsGladOrHandState(mState))
        UpdateAnimation();
}

void TBWCustomer::JukeboxMoodUp()
{
    mHappySound = false;
    // Only jukebox upgrade level 1 gives mJukeboxPoints; any other level gives
    // mPoweredJukeboxPoints.
    GainMood(Upgrade(TBWLevel::kJukebox) == 1 ? mJukeboxPoints : mPoweredJukeboxPoints);
}

void TBWCustomer::RaiseHand(bool on)
{
    if (on && mState == 2)
        SetState(3);
    else if (!on && mState == 3)
        SetState(4);
}

void TBWCustomer::PlaceOrder()
{
    int order = 0;
    // Empty parts and the plate code are left out. Example: parts 100, 1000, 10000, 0 sum to
    // 11000, which OrderWish turns into 11100 and the final branch prices with index 4.
    for (int part : mOrderParts)
        if (part != 0 && part != 100)
            order += part;
    int wish = OrderWish(order);
    mCloud->ShowItem(TItemInfo{0, false, wish}, 0);
    TBWScoreSys* score = TBWScoreSys::Get();
    auto price = [score](int index) { return score ? score->GetPrice(index) : 0; };
    if (wish == 3) {
        mPrice = price(0);
        mEatingState = 15;
        mTableItem->SetItemCode(3);
    } else if (wish == 4 || wish == 5) {
        mPrice = price(1);
        mEatingState = 16;
        mTableItem->SetItemCode(wish);
    } else if (wish == 7 || wish == 8) {
        mPrice = price(3);
        mEatingState = 17;
    } else if (wish == kDessertOrder) {
        mEatingState = 11;
        mTableItem->SetItemCode(kDessertOrder);
    } else {
        mPrice = price(4);
        mEatingState = 12;
    }
}

int TBWCustomer::OrderWish(int order)
{
    // A dish is shown on its plate, so its wish carries the plate's 100; single items stay below it.
    return order >= 1000 ? order + 100 : order;
}

void TBWCustomer::PutOrderOnPlate()
{
    for (int part : mOrderParts)
        if (part != 0 && part != 100 && part != 100000 && part != 200000)
            mPlate->PutItem(part, true);
}

TItemInfo TBWCustomer::GetItem()
{
    TItemInfo wish = mCloud->GetItem();
    // An open wish in the cloud comes first; a dirty plate is offered only once the customer is in
    // an exit state.
    if (wish.code != 0)
        return wish;
    int state = GetBaseState();
    if ((state == 22 || state == 23 || state == 24) && mPlate->GetItem().code == kDirtyPlateItem)
        return TItemInfo{0, false, kDirtyPlateItem};
    return TItemInfo();
}

bool TBWCustomer::SetItem(TItemInfo item)
{
    int state = GetBaseState();
    // Coffee is checked first, so during ordering it counts as coffee and not as the order; while
    // paying or waiting for dessert it goes on to the later checks.
    if (item.code == kCoffeeOrder && state != 21 && state != 10) {
        GainMood(Upgrade(TBWLevel::kCoffee) >= 2 ? mCoffeePoints2 : mCoffeePoints1);
        SetState(7);
        return true;
    }
    if (state == 9 && mCloud->GetItem().code != 0)
        return TakeOrder(item);
    if (state == 10 && item.code == kDessertOrder) {
        mTransientCountdown = std::min(mTransientCountdown, 0.0f);
        mCloud->SetBlink(false);
        if (TBWScoreSys* score = TBWScoreSys::Get())
            score->OnDeliver(mPosition, false, true);
        PlaySimSound("audio/sfx/game/zib_bring.ogg");
        PlaySimSound("audio/sfx/game/people_eat.ogg");
        SetState(11);
        return true;
    }
    if (state == 21 || state == 10)
        return TakePayment();
    if (GetItem().code == kDirtyPlateItem && item.code == 0) {
        if (TBWScoreSys* score = TBWScoreSys::Get())
            score->OnClear(mPosition);
        PlaySimSound("audio/sfx/game/zib_clear.ogg");
        mPlate->PutItem(0, false);
        return true;
    }
    return false;
}

bool TBWCustomer::TakeOrder(const TItemInfo& item)
{
    // Any positive flirt or noise countdown is cut to zero before the match check, so even a wrong
    // item ends it.
    mTransientCountdown = std::min(mTransientCountdown, 0.0f);
    // Digits from the millions upwards are ignored, so 1011100 matches a wish of 11100.
    if (item.code % 1000000 != mCloud->GetItem().code)
        return false;
    mCloud->SetBlink(false);
    if (mDeliverWindow > 0)
        GainMood(0);
    if (TBWScoreSys* score = TBWScoreSys::Get())
        score->OnDeliver(mPosition, item.wellCooked, false);
    PlaySimSound("audio/sfx/game/zib_bring.ogg");
    // Chili levels 1 and 2 switch to states 13 and 14, which eat through phases 9 and 12.
    if (item.chili == 1)
        mEatingState = 13;
    else if (item.chili == 2)
        mEatingState = 14;
    SetState(mEatingState);
    if (mEatingState == 17)
        PlaySimSound("audio/sfx/game/people_drink.ogg");
    else
        PlaySimSound(item.chili > 0 ? "audio/sfx/game/people_eat_fast.ogg" : "audio/sfx/game/people_eat.ogg");
    return true;
}

bool TBWCustomer::TakePayment()
{
    mTransientCountdown = std::min(mTransientCountdown, 0.0f);
    if (mPayWindow > 0)
        GainMood(0);
    if (TBWScoreSys* score = TBWScoreSys::Get())
        score->OnPay(mPosition, mPrice, mMood);
    SetState(22);
    return true;
}

void TBWCustomer::SaveUnderlyingState(int state)
{
    if (state != 7 && state != 18 && state != 19 && state != 20)
        mUnderlyingState = state;
}

void TBWCustomer::RestoreUnderlying()
{
    // The saved timer is written after SetState, because entering the state may have started its
    // own timer.
    SetState(mUnderlyingState);
    mTimerIndex = mSavedTimerIndex;
    mTimerValue = mSavedTimerValue;
}

void TBWCustomer::SetCloudBlink(bool on)
{
    mCloud->SetBlink(on);
}

bool TBWCustomer::IsCloudBlinking() const
{
    return mCloud->IsBlinking();
}
