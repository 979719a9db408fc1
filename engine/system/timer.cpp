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
