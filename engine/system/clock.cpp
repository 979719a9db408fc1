#include "engine/system/clock.h"

#include "engine/system/timer.h"

// The count runs from the start mark moved on by the time spent paused, so a timer that stands
// still or steps back a little leaves the clock where it was instead of wrapping it.
uint32_t TClock::GetTime() const
{
    if (mPaused)
        return mPausedValue;
    return mBase + TimeSince(mStartMark + mPausedTotal, GetEngineTimer());
}

uint32_t TClock::SetTime(uint32_t t)
{
    mStartMark = GetEngineTimer();
    mBase = t;
    mPausedValue = t;
    mPausedTotal = 0;
    return t;
}

void TClock::Start()
{
    if (!mPaused)
        return;
    mPaused = false;
    if (!mStarted) {
        mStarted = true;
        SetTime(0);
        return;
    }
    // A timer that stepped back while the clock was paused would make the span negative: the
    // count then begins again at the paused value, so the clock neither wraps nor goes back.
    int32_t span = static_cast<int32_t>(GetTime() - mPausedValue);
    if (span >= 0)
        mPausedTotal += static_cast<uint32_t>(span);
    else
        SetTime(mPausedValue);
}

bool TClock::Pause()
{
    if (mPaused)
        return true;
    mPausedValue = GetTime();
    mPaused = true;
    return false;
}

void TClock::Reset()
{
    SetTime(0);
    mPaused = true;
}
