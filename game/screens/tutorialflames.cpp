/*
 * Steps the three super flame tutorials, which differ only in IsReady: one second, then seven,
 * then a wait for the flame to charge, then up to fifteen seconds. Begin stops the clock and the
 * queue; End restarts them, marks the tutorial shown in the profile and saves it.
 */
#include "game/screens/tutorialflames.h"

#include "game/app/userdata.h"
#include "game/sim/bwlevel.h"

namespace {

constexpr int kFlamesFreeTimer = 0;  // no pause stops it

}  // namespace

void TTutorial_Flames::Begin()
{
    mCountdown = 1.0f;
    mLevel->mClockStopped = true;
    mLevel->SetQueueDisabled(true);
}

void TTutorial_Flames::End()
{
    TUserData* data = TUserData::Get();
    data->mFlamesTutorialShown = 1;
    data->SaveProfile();
    mLevel->mClockStopped = false;
    mLevel->SetQueueDisabled(false);
}

bool TTutorial_Flames::IsReady()
{
    return mLevel->IsSuperFlameLeftReady() && mLevel->IsSuperFlameRightReady();
}

bool TTutorial_FlameLeft::IsReady()
{
    return mLevel->IsSuperFlameLeftReady();
}

bool TTutorial_FlameRight::IsReady()
{
    return mLevel->IsSuperFlameRightReady();
}

bool TTutorial_Flames::CountedOut()
{
    CountDown(mCountdown, kFlamesFreeTimer);
    return mCountdown < 0;
}

void TTutorial_Flames::Step()
{
    switch (mFrame) {
    case 0:
        if (!CountedOut())
            return;
        mCountdown = 7.0f;
        break;
    case 1:
        if (!CountedOut())
            return;
        break;
    case 2:
        if (!IsReady())
            return;
        mCountdown = 15.0f;
        break;
    case 3:
        // CountedOut runs first so the fifteen seconds keep counting; the frame ends when they run
        // out or the watched flames stop being ready.
        if (!CountedOut() && IsReady())
            return;
        break;
    default:
        return;
    }
    ++mFrame;
}
