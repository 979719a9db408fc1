#pragma once

#include <cstdint>

// The milliseconds that clocks, tasks and frames count: the engine's timer once the engine object
// registers it, the system's milliseconds before. Safe to call from any thread.
uint32_t GetEngineTimer();

using TEngineTimerSource = uint32_t (*)();
// Null returns to the system's milliseconds.
void SetEngineTimer(TEngineTimerSource source);

// The milliseconds from `mark` to `now` on a timer that wraps at 32 bits. A `now` a little before
// the mark (read on another thread, or while a paused timer's value settled) is no time at all
// rather than some 49 days: spans up to about 24 days are told apart from such readings.
uint32_t TimeSince(uint32_t mark, uint32_t now);
