/*
 * Steps the first level's tutorial over frames 0 to 29: each case waits for one event, reading the
 * held item count taken once per step, then locks the object just used and unlocks the next. Begin
 * locks every object and has the stations hold their state; End undoes all of it. Step checks
 * closing time before the frame logic, so one group still arrives however far the player got.
 * Frames 1 and 2 seat the first group and frames 13 and 14 the second, with the same code.
 */
#include "game/screens/tutorialgeneral.h"

#include "game/app/utils.h"
#include "game/sim/bwlevel.h"

namespace {

// The requests the frames wait for: the cook's first product, and a plate with a right part.
constexpr int kCookOrder = 10;
constexpr int kPlateWithRightPart = 10100;

}  // namespace

void TTutorial_General::Begin()
{
    // Only the queue is reopened, so groups arrive but nothing else answers until a frame unlocks
    // it.
    mLevel->SetAllObjectsDisabled(true);
    mLevel->SetQueueDisabled(false);
    mLevel->SetZibDisabled(true);
    mLevel->SetMainRight1HoldBurning(true);
    mLevel->SetMainLeft1HoldReady(true);
    mClosingArrivalDone = false;
}

void TTutorial_General::End()
{
    mLevel->SetAllObjectsDisabled(false);
    mLevel->SetQueueDisabled(false);
    mLevel->SetZibDisabled(false);
    mLevel->SetMainRight1HoldBurning(false);
    mLevel->SetMainLeft1HoldReady(false);
    mLevel->SetCustomersPatienceFrozen(false);
    mLevel->SetQueueGroupsDisabled(false, 2);
}

void TTutorial_General::ClosingArrival()
{
    // The queue is opened just long enough to force one arrival, then shut with patience frozen
    // again.
    mLevel->SetQueueDisabled(false);
    mLevel->ForceArrivals(1);
    mLevel->SetQueueDisabled(true);
    mLevel->SetCustomersPatienceFrozen(true);
    mClosingArrivalDone = true;
}

bool TTutorial_General::CountedOut()
{
    CountDown(mCountdown, TUtils::kGameTimer);
    return mCountdown < 0;
}

void TTutorial_General::Step()
{
    // The flag makes the closing arrival happen at most once, here or at frame 12.
    if (mLevel->IsTimeAlmostUp() && !mClosingArrivalDone) {
        ClosingArrival();
        mLevel->SetQueueGroupsDisabled(true, 1);
    }
    StepFrame();
}

void TTutorial_General::StepFrame()
{
    TBWLevel& level = *mLevel;
    int held = level.GetHeldItemCount();
    switch (mFrame) {
    case 0:
        if (!HoldFirstGroup())
            return;
        break;
    case 1:
    case 13:
        // Frame 13 undoes the SetQueueGroupsDisabled(true, 1) that closing time may have set.
        if (mFrame == 13)
            level.SetQueueGroupsDisabled(false, 1);
        if (!level.IsGroupDragged())
            return;
        // Frame 1 opens places with argument 1 and frame 13 with 2; frames 2 and 14 close them
        // with the same values.
        level.SetPlacesDisabled(false, mFrame == 1 ? 1 : 2);
        break;
    case 2:
    case 14: {
        int places = mFrame == 2 ? 1 : 2;
        // The first group counts as seated when a place is occupied, the second when the queue is
        // empty.
        bool seated = mFrame == 2 ? level.IsAnyPlaceOccupied() : level.IsQueueEmpty();
        if (!seated && level.IsGroupDragged())
            return;
        level.SetPlacesDisabled(true, places);
        // A group dropped anywhere else goes back to the line: drag it again.
        if (!seated) {
            // Stepping back makes mFrame differ from the shown frame, so the panel shows the drag
            // frame again: a failed drop at frame 14 returns to 13, which reopens the places.
            --mFrame;
            return;
        }
        break;
    }
    case 3:
        if (!level.IsRequestPending(kCookOrder))
            return;
        level.SetCookCounter1Disabled(false);
        break;
    case 4:
        if (!level.IsCookCooking())
            return;
        level.SetCookCounter1Disabled(true);
        break;
    case 5:
        if (!level.IsItemPlace1Busy())
            return;
        level.SetItemPlace1Disabled(false);
        break;
    case 6:
        if (held != 1)
            return;
        level.SetItemPlace1Disabled(true);
        level.SetOccupiedPlacesDisabled(false);
        break;
    case 7:
        if (held != 0)
            return;
        level.SetOccupiedPlacesDisabled(true);
        break;
    case 8:
        if (!level.IsNobodyEatingDish())
            return;
        level.SetOccupiedPlacesDisabled(false);
        break;
    case 9:
        if (!level.IsNobodyEatingOrPaying())
            return;
        level.SetOccupiedPlacesDisabled(true);
        mCountdown = 2.2f;
        break;
    case 10:
        // CountedOut comes first so it runs on every step; only once it is out are the seated
        // customers checked.
        if (!CountedOut() || !level.AreSeatedCustomersGone())
            return;
        level.SetLeftPlacesDisabled(false);
        break;
    case 11:
        if (held != 1)
            return;
        level.SetAllObjectsDisabled(true);
        level.SetTrashDisabled(false);
        break;
    case 12:
        if (held != 0)
            return;
        level.SetTrashDisabled(true);
        if (!mClosingArrivalDone)
            ClosingArrival();
        break;
    case 15:
        if (!level.IsRequestPending(kPlateWithRightPart))
            return;
        level.SetRightRawSt1Disabled(false);
        break;
    case 16:
        if (held != 1)
            return;
        level.SetRightRawSt1Disabled(true);
        level.SetMainRight1Disabled(false);
        break;
    case 17:
        if (held != 0)
            return;
        level.SetMainRight1Disabled(true);
        level.SetLeftRawSt1Disabled(false);
        break;
    case 18:
        if (held != 1)
            return;
        level.SetLeftRawSt1Disabled(true);
        level.SetMainLeft1Disabled(false);
        break;
    case 19:
        if (held != 0)
            return;
        level.SetMainLeft1Disabled(true);
        break;
    case 20:
        // Begin had MainRight1 hold at burning, so this waits for that state.
        if (!level.IsMainRight1Burning())
            return;
        level.SetMainRight1Disabled(false);
        break;
    case 21:
        if (held != 1)
            return;
        level.SetMainRight1Disabled(true);
        break;
    case 22:
        if (!level.IsMainLeft1Ready())
            return;
        level.SetMainLeft1Disabled(false);
        break;
    case 23:
        if (held != 2)
            return;
        level.SetMainLeft1Disabled(true);
        mCountdown = 6.0f;
        break;
    case 24:
        if (!CountedOut())
            return;
        level.SetOccupiedPlacesDisabled(false);
        break;
    case 25:
        // After one of the two held items leaves the hand, the dish-eating places are locked; the
        // frame ends when both are delivered.
        if (held == 1)
            level.SetDishEatingPlacesDisabled(true);
        if (held != 0)
            return;
        level.SetOccupiedPlacesDisabled(true);
        level.SetDishEatingPlacesDisabled(true);
        break;
    case 26:
        // Frames 26 and 27 set their locks on every step, not only on entry.
        level.SetOccupiedPlacesDisabled(true);
        if (!level.IsNobodyEatingDish())
            return;
        break;
    case 27:
        level.SetOccupiedPlacesDisabled(true);
        level.SetPayingPlacesDisabled(false);
        if (!level.IsNobodyEatingOrPaying())
            return;
        level.SetOccupiedPlacesDisabled(false);
        break;
    case 28:
        if (held != 2)
            return;
        // Two held items send the player to the trash with four seconds left; frame 30 is past
        // every case.
        level.SetAllObjectsDisabled(true);
        level.SetTrashDisabled(false);
        mCountdown = 4.0f;
        break;
    case 29:
        if (!CountedOut())
            return;
        break;
    default:
        return;
    }
    ++mFrame;
}
