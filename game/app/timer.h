#pragma once

#include "engine/system/clock.h"

#include <cstdint>

// A per-frame time step in seconds over a pausable clock. The step is capped so that a long frame
// (a load, a dragged window) never makes the game jump; paused time never counts.
class TTimer {
public:
    static constexpr float kMaxStep = 0.06f;

    TTimer();
    virtual ~TTimer() = default;

    void Tick();
    float GetDelta() const { return mPaused ? 0.0f : mStep; }
    void SetPaused(bool paused);
    bool IsPaused() const { return mPaused; }

    // Animated sprites take this as their time source.
    TClock& GetClock() { return mClock; }

private:
    TClock mClock;
    uint32_t mLastTick = 0;
    float mStep = 0.0f;
    bool mPaused = false;
};
