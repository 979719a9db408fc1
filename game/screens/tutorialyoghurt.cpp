/*
 * Moves the yoghurt tutorial on one frame each time the level reaches the state its frame waits
 * for: the first group held, a place occupied, a yoghurt order pending, then the machine working,
 * ready and emptied. Begin disables the first yoghurt machine and stops the clock. End enables the
 * machine again and releases the restaurant.
 */
#include "game/screens/tutorialyoghurt.h"

#include "game/sim/bwlevel.h"

namespace {

constexpr int kYoghurt = 4;

}  // namespace

void TTutorial_Yoghurt::Begin()
{
    mLevel->SetYoghurt1Disabled(true);
    mLevel->mClockStopped = true;
}

void TTutorial_Yoghurt::End()
{
    mLevel->SetYoghurt1Disabled(false);
    ReleaseRestaurant();
}

void TTutorial_Yoghurt::Step()
{
    TBWLevel& level = *mLevel;
    switch (mFrame) {
    case 0:
        if (!HoldFirstGroup())
            return;
        break;
    case 1:
        if (!level.IsAnyPlaceOccupied())
            return;
        break;
    case 2:
        if (!level.IsRequestPending(kYoghurt))
            return;
        // Once the order is pending, the machine opens and patience runs again, while the yoghurt
        // customers are frozen.
        level.SetYoghurt1Disabled(false);
        level.SetCustomersPatienceFrozen(false);
        level.SetYoghurtCustomersFrozen(true);
        break;
    case 3:
        if (!level.IsYoghurt1Working())
            return;
        break;
    case 4:
        if (!level.IsYoghurt1Ready())
            return;
        break;
    case 5:
        if (!level.IsYoghurt1Empty())
            return;
        break;
    // Past frame 5 the counter stays at 6.
    default:
        return;
    }
    ++mFrame;
}
