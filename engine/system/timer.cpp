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

uint32_t TimeSince(uint32_t mark, uint32_t now)
{
    int32_t span = static_cast<int32_t>(now - mark);
    return span > 0 ? static_cast<uint32_t>(span) : 0;
}
