#pragma once

#include <cstdint>

// A pausable millisecond clock over the engine timer. A new clock is paused; its first Start
// sets it to 0, and later starts resume at the value it was paused at. A running clock never goes
// back, and is read by one thread at a time (it keeps its latest timer reading).
class TClock {
public:
    TClock() = default;
    virtual ~TClock() = default;

    uint32_t GetTime() const;
    uint32_t SetTime(uint32_t t);
    void Start();
    // True when the clock was already paused.
    bool Pause();
    // Paused at 0.
    void Reset();

    bool IsPaused() const { return mPaused; }
    uint32_t GetPausedTotal() const { return mPausedTotal; }

private:
    uint32_t ReadTimer() const;

    bool mPaused = true;
    bool mStarted = false;
    uint32_t mStartMark = 0;    // platform time when the current count began
    uint32_t mBase = 0;         // clock value at the start mark
    uint32_t mPausedValue = 0;  // reported while paused
    uint32_t mPausedTotal = 0;  // time spent paused since the start mark
    mutable uint32_t mLastReading = 0;  // the latest engine timer reading
};
