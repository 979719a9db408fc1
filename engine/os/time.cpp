/*
 * Serves milliseconds from the steady clock, truncated to 32 bits, or from a manual clock that
 * tests set, advance and step, with all manual state kept in atomics so other threads' readings
 * need no lock.
 */
#include "engine/os/time.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace os {

namespace {

// Atomics: the cursor and sound threads read the time while a test moves it.
std::atomic<bool> gManualClock{false};
std::atomic<uint32_t> gManualTime{0};
std::atomic<uint32_t> gManualStep{0};

} // namespace

uint32_t GetMilliseconds()
{
    // fetch_add returns the time before the step is added: with time 100 and step 5, successive
    // readings give 100, 105, 110.
    if (gManualClock.load())
        return gManualTime.fetch_add(gManualStep.load());
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void UseManualClock(bool manual)
{
    gManualClock.store(manual);
    gManualStep.store(0);
}

void SetManualTime(uint32_t ms)
{
    gManualTime.store(ms);
}

void AdvanceManualTime(uint32_t ms)
{
    gManualTime.fetch_add(ms);
}

void SetManualStep(uint32_t ms)
{
    gManualStep.store(ms);
}

void SleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace os
