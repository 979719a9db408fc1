#pragma once

#include <cstdint>

// The milliseconds that clocks, tasks and frames count: the engine's timer once the engine object
// registers it, the system's milliseconds before. Safe to call from any thread.
uint32_t GetEngineTimer();

using TEngineTimerSource = uint32_t (*)();
// Null returns to the system's milliseconds.
void SetEngineTimer(TEngineTimerSource source);
