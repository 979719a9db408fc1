#pragma once

#include <cstdint>

class TClock;

// A unit of per-frame work kept in a task list. The list deletes the task when DoTask returns
// false.
class TTask {
public:
    TTask() = default;
    TTask(const TTask&) = delete;
    TTask& operator=(const TTask&) = delete;
    virtual ~TTask() = default;

    // Run modes: 0 = frame event, 1 = render pass.
    virtual bool Ready(int mode) { return true; }
    // True keeps the task.
    virtual bool DoTask() = 0;
};

// A task due at a time on a clock (the engine timer without one), repeating with a period.
class TAnimTask : public TTask {
public:
    static constexpr uint32_t kStopped = 0xFFFFFFFFu;

    explicit TAnimTask(TClock* clock = nullptr);

    bool Ready(int mode) override;
    bool DoTask() override;
    // The task's work; false ends the task.
    virtual bool Animate() = 0;

    // While the task runs, the time it was found due at.
    uint32_t Now() const;
    // Due `delay` after now (fromNow) or after the current due time; repeats every `delay` when
    // `repeat` is set. With catch-up, periods missed by a late frame are run at once.
    int SetTiming(int delay, bool repeat, bool fromNow, bool catchUp);
    // -1 when stopped.
    int GetTimeSinceDue() const;
    void Stop();
    // A running task keeps its time since due on the new clock.
    void SetClock(TClock* clock);

    TClock* GetClock() const { return mClock; }
    uint32_t GetDue() const { return mDue; }
    int GetPeriod() const { return mPeriod; }
    bool IsStopped() const { return mDue == kStopped; }
    bool GetRender() const { return mRender; }
    // Makes the task ready in every render pass, due or not.
    void SetRender(bool render) { mRender = render; }

private:
    uint32_t ReadClock() const;

    uint32_t mDue = 0;
    int mPeriod = 0;  // 0 = no repeat
    // The time Ready read, which the run it allows keeps (mHeld): one clock read a task a frame.
    uint32_t mNow = 0;
    bool mNowRead = false;
    bool mHeld = false;
    bool mRender = false;
    bool mFromNow = false;
    bool mCatchUp = false;
    TClock* mClock = nullptr;  // not owned
};
