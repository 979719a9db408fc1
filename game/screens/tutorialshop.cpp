/*
 * Runs the shop tutorial's frame counter. Begin locks the upgrade buttons and sets a five-second
 * countdown. Step moves on one frame each time the countdown runs out, and unlocks the buttons
 * when it leaves frame 5. At frame 6 it waits for a purchase instead of the clock. End unlocks the
 * buttons again.
 */
#include "game/screens/tutorialshop.h"

#include "game/app/utils.h"
#include "game/screens/shupgradeslist.h"

namespace {

constexpr int kShopFreeTimer = 0;  // no pause stops it
constexpr int kFirstTimedFrame = 1;
constexpr int kUnlockFrame = 5;
constexpr int kPurchaseFrame = 6;
constexpr int kThanksFrame = 7;
constexpr int kLastFrame = 9;

}  // namespace

void TTutorial_Shop::Begin()
{
    mStepDuration = 5.0f;
    mCountdown = 5.0f;
    mUpgradesList->SetButtonsEnabled(false);
}

void TTutorial_Shop::End()
{
    mUpgradesList->SetButtonsEnabled(true);
}

bool TTutorial_Shop::CountedOut()
{
    CountDown(mCountdown, kShopFreeTimer);
    return mCountdown < 0;
}

void TTutorial_Shop::Step()
{
    // Frame 0 is never shown: the first call goes on to frame 1 at once.
    if (mFrame == 0)
        mFrame = kFirstTimedFrame;
    // At the purchase frame the countdown still runs, but only a bought upgrade moves the frame
    // on.
    if (mFrame == kPurchaseFrame) {
        CountDown(mCountdown, kShopFreeTimer);
        if (!mUpgradesList->IsBought())
            return;
    } else if (mFrame != kThanksFrame) {
        // The thanks frame skips both checks and moves on at the next call. From frame 9 the
        // counter goes to 10 and then stays there.
        if (mFrame > kLastFrame || !CountedOut())
            return;
        if (mFrame == kUnlockFrame)
            mUpgradesList->SetButtonsEnabled(true);
    }
    // Every advance resets the countdown to the full step length.
    mCountdown = mStepDuration;
    ++mFrame;
}
