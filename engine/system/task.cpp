/*
 * Times animation tasks on a wrapping millisecond clock. Ready reads the clock once and keeps the
 * reading. DoTask reuses that reading and holds it through Animate so Now stays fixed, then moves
 * the due time on by the period.
 */
#include "engine/system/task.h"

#include "engine/system/clock.h"
#include "engine/system/timer.h"

#include <utility>

namespace {

// A task more than this late re-synchronises instead of catching up.
constexpr int32_t kResyncAfter = 1000;

int32_t Signed(uint32_t difference)
{
    // Read as signed, a wrapped difference keeps its sign: due 0xFFFFFFF0 and now 0x10 give 32, so
    // the task is due.
    return static_cast<int32_t>(difference);
}

} // namespace

TAnimTask::TAnimTask(TClock* clock) : mClock(clock)
{
    mDue = Now();
}

uint32_t TAnimTask::ReadClock() const
{
    return mClock ? mClock->GetTime() : GetEngineTimer();
}

uint32_t TAnimTask::Now() const
{
    return mHeld ? mNow : ReadClock();
}

int TAnimTask::SetTiming(int delay, bool repeat, bool fromNow, bool catchUp)
{
    mFromNow = fromNow;
    mCatchUp = catchUp;
    // Counting from the old due time keeps a steady rhythm; a stopped task has no due time to
    // count from.
    uint32_t base = (fromNow || IsStopped()) ? Now() : mDue;
    mDue = base + static_cast<uint32_t>(delay);
    mPeriod = repeat ? delay : 0;
    return delay;
}

int TAnimTask::GetTimeSinceDue() const
{
    return IsStopped() ? -1 : Signed(Now() - mDue);
}

void TAnimTask::Stop()
{
    mDue = kStopped;
    mRender = false;
}

void TAnimTask::SetClock(TClock* clock)
{
    mHeld = false;  // the held time is the old clock's
    if (IsStopped()) {
        mClock = clock;
        return;
    }
    uint32_t sinceDue = Now() - mDue;
    mClock = clock;
    mDue = Now() - sinceDue;
}

bool TAnimTask::Ready(int mode)
{
    if (mode == 1)
        return mRender;
    if (IsStopped())
        return false;
    mNow = ReadClock();
    mNowRead = Signed(mNow - mDue) >= 0;
    return mNowRead;
}

bool TAnimTask::DoTask()
{
    if (!std::exchange(mNowRead, false))
        mNow = ReadClock();
    mHeld = true;
    const uint32_t t = mNow;
    // Example: due 100, found at 1500, period 100. Being 1400 late is past 1000, so due becomes
    // 1500 and then 1600: one run instead of fourteen with catch-up.
    if (Signed(t - mDue) > kResyncAfter)
        mDue = t;
    auto period = static_cast<uint32_t>(mPeriod);
    bool keep;
    do {
        mDue = mFromNow ? t + period : mDue + period;
        keep = Animate();
        // Without a period there is nothing to catch up: the due time would never pass t.
    } while (keep && mCatchUp && mPeriod > 0 && mDue < t);
    mHeld = false;
    return keep;
}
