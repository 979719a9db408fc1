#pragma once

#include <cstdint>

namespace os {

// A monotonic millisecond counter that wraps at 32 bits, like the multimedia timer it stands for.
// In manual mode it reads a value the caller sets, so timing can be tested without sleeping.
uint32_t GetMilliseconds();

// Switches the manual clock on or off; switching it on keeps the current manual time.
void UseManualClock(bool manual);
void SetManualTime(uint32_t ms);
void AdvanceManualTime(uint32_t ms);
// Each manual reading moves the time on by `ms` after it is read, as a running timer ticks between
// two readings; 0 (also after UseManualClock) keeps it still.
void SetManualStep(uint32_t ms);

void SleepMs(int ms);

} // namespace os
