/*
 * Steps the smoothie tutorial: Begin locks the first smoothie machine and the fruit and stops the
 * clock, each frame waits for one event and may unlock the next tool, and End unlocks both and
 * releases the restaurant.
 */
#include "game/screens/tutorialblender.h"

#include "game/sim/bwlevel.h"

namespace {

constexpr int kSmoothie = 7;

}  // namespace

void TTutorial_Blender::Begin()
{
    mLevel->SetSmoothies1Disabled(true);
    mLevel->SetFruit1Disabled(true);
    mLevel->mClockStopped = true;
}

void TTutorial_Blender::End()
{
    mLevel->SetSmoothies1Disabled(false);
    mLevel->SetFruit1Disabled(false);
    ReleaseRestaurant();
}

void TTutorial_Blender::Step()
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
        if (!level.IsRequestPending(kSmoothie))
            return;
        // Patience runs again for the other customers while smoothie customers stay frozen, and
        // the fruit opens for the player.
        level.SetCustomersPatienceFrozen(false);
        level.SetSmoothieCustomersFrozen(true);
        level.SetFruit1Disabled(false);
        break;
    case 3:
        if (level.GetHeldItemCount() != 1)
            return;
        level.SetSmoothies1Disabled(false);
        break;
    case 4:
        if (!level.IsSmoothies1Working())
            return;
        break;
    case 5:
        if (!level.IsSmoothies1Ready())
            return;
        break;
    case 6:
        if (!level.IsSmoothies1NotReady())
            return;
        break;
    // Past frame 6 Step stays put; the panel closes once the frame exceeds the file's frame count.
    default:
        return;
    }
    ++mFrame;
}
