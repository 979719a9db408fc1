/*
 * Engine time comes from a registered source or the system clock, and spans treat short backward
 * steps as no time.
 */
#include "engine/system/timer.h"

#include "engine/os/time.h"

#include <atomic>

namespace {

// Atomic, for the cursor thread reads the timer too.
std::atomic<TEngineTimerSource> gSource{nullptr};

} // namespace

uint32_t GetEngineTimer()
{
    TEngineTimerSource source = gSource;
    return source ? source() : os::GetMilliseconds();
}

void SetEngineTimer(TEngineTimerSource source) { gSource = source; }

bool IsTimerStepBack(uint32_t mark, uint32_t now)
{
    // The subtraction wraps. Mark 5000 and now 4000 give 1000, a step back; now 6000 gives almost
    // 2^32, so TimeSince returns 1000.
    uint32_t behind = mark - now;
    return behind != 0 && behind <= kTimerStepBack;
}

uint32_t TimeSince(uint32_t mark, uint32_t now)
{
    return IsTimerStepBack(mark, now) ? 0 : now - mark;
}
