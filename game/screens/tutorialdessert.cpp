/*
 * Steps the dessert tutorial on timer 0: a wait after the first group arrives, the dessert order,
 * then a short wait once it is served. The clock stopped in Begin and the queue held by frame 0
 * restart at frame 3; End releases them again.
 */
#include "game/screens/tutorialdessert.h"

#include "game/app/utils.h"
#include "game/sim/bwlevel.h"

namespace {

constexpr int kDessert = 9;
constexpr int kFreeTimer = 0;  // no pause stops it

}  // namespace

void TTutorial_Dessert::Begin()
{
    mLevel->mClockStopped = true;
}

void TTutorial_Dessert::End()
{
    ReleaseRestaurant();
}

void TTutorial_Dessert::Step()
{
    TBWLevel& level = *mLevel;
    switch (mFrame) {
    case 0:
        if (!HoldFirstGroup())
            return;
        mCountdown = 7.0f;
        break;
    case 1:
        CountDown(mCountdown, kFreeTimer);
        if (mCountdown >= 0)
            return;
        break;
    case 2:
        if (!level.IsRequestPending(kDessert))
            return;
        level.SetDessertCustomersHoldPay(true);
        break;
    case 3:
        CountDown(mCountdown, kFreeTimer);
        if (level.IsRequestPending(kDessert))
            return;
        // The five seconds of frame 4 count from the moment no dessert request is pending.
        mCountdown = 5.0f;
        level.mClockStopped = false;
        level.SetQueueDisabled(false);
        break;
    case 4:
        CountDown(mCountdown, kFreeTimer);
        if (mCountdown > 0)
            return;
        break;
    default:
        return;
    }
    ++mFrame;
}
