#pragma once

#include <cstdint>

// The milliseconds that clocks, tasks and frames count: the engine's timer once the engine object
// registers it, the system's milliseconds before. Safe to call from any thread.
uint32_t GetEngineTimer();

using TEngineTimerSource = uint32_t (*)();
// Null returns to the system's milliseconds.
void SetEngineTimer(TEngineTimerSource source);

// A reading this far behind an earlier one was taken out of order (on another thread, or across
// the edge of a portal pause), not a whole turn of the timer later.
constexpr uint32_t kTimerStepBack = 60000;

// True when `now` lies up to kTimerStepBack behind `mark`.
bool IsTimerStepBack(uint32_t mark, uint32_t now);

// The milliseconds from `mark` to `now` on a timer that wraps at 32 bits: every span up to the
// timer's whole turn (49.7 days) less kTimerStepBack counts in full; a step back is no time at all.
uint32_t TimeSince(uint32_t mark, uint32_t now);
