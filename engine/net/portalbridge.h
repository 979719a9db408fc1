#pragma once

#include "engine/base/string.h"
#include "engine/system/clock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class TZuvQuarvHandler;

// What the portal bridge needs of the engine around it.
class TPortalHost
{
public:
    virtual ~TPortalHost() = default;
    // One piece of a command, as the host's user message with its two 32-bit halves.
    virtual void PostToHost(uint32_t low, uint32_t high) = 0;
    virtual float GetMasterVolume() = 0;
    virtual void SetMasterVolume(float volume) = 0;
    // While the host pauses, the system arrow stands in for the game's software cursor.
    virtual void HideGameCursor() = 0;
    virtual void RestoreGameCursor() = 0;
    virtual void ReleaseMouseCapture() = 0;
};

// The game's side of the conversation with a portal page that hosts it: commands go out as short
// texts cut into 8-byte pieces, the host's events come in as numbers, and the host's pauses,
// breaks and mute silence the game and stop its clock.
class TPortalBridge
{
public:
    // Null: no host until SetHost.
    explicit TPortalBridge(std::unique_ptr<TPortalHost> host = nullptr);
    ~TPortalBridge();
    TPortalBridge(const TPortalBridge&) = delete;
    TPortalBridge& operator=(const TPortalBridge&) = delete;

    // The engine object hands the process's bridge the running engine at start-up.
    void SetHost(std::unique_ptr<TPortalHost> host);

    void SetZuvMode() { mZuvMode = true; }
    void SetQuarvMode() { mQuarvMode = true; }
    bool IsZuvMode() const { return mZuvMode; }
    bool IsQuarvMode() const { return mQuarvMode; }
    bool IsPortalMode() const { return mZuvMode || mQuarvMode; }

    bool PortalIsPaused() const { return IsPortalMode() && mHostPaused; }
    bool PortalIsMuted() const { return mHostMuted; }
    // The ended host pauses and the one under way up to `now` (system milliseconds); the
    // platform's timer leaves them out, from the cursor thread too, reading the time only once.
    uint32_t GetPortalPausedTime(uint32_t now) const;
    uint32_t GetPortalPausedTime() const;

    void PortalSessionReady();
    void PortalGameReady(const TString& mode);
    void PortalGameBreak();
    void PortalGameEnd();
    void PortalScoreBroadcast(long score);
    void PortalSetPaused(bool paused);
    void PortalSetMuted(bool muted);
    void PortalCheckRestart();
    bool PortalTakeJumpToMenu();
    bool PortalTakeRestart();
    void HandlePortalEvent(int kind);

    void SetAdvertInterval(int seconds) { mAdvertInterval = seconds; }
    int GetAdvertInterval() const { return mAdvertInterval; }
    bool IsAdvertDue() const;
    // The game was told the restart button shows: a press may now ask the host for a restart.
    void ArmRestart() { mRestartArmed = true; }

    // The process's handler, registered once however many switches ask for it.
    void RegisterHandler();
    void OnHandlerGone(const TZuvQuarvHandler* handler);

    const TClock& GetGameClock() const { return mGameClock; }

private:
    void SendPortalCommand(const char* text, bool pause);
    void PortalPauseGame();
    void PortalResumeGame();
    void PortalUpdateMute();
    void StartHostGame();

    std::unique_ptr<TPortalHost> mHost;
    TZuvQuarvHandler* mHandler = nullptr;
    std::atomic<bool> mZuvMode{false};
    std::atomic<bool> mQuarvMode{false};
    bool mReadySent = false;
    bool mJumpToMenuRequested = false;
    bool mRestartRequested = false;
    bool mHostBreak = false;
    bool mHostMuted = false;
    bool mVolumeTaken = false;
    float mSavedVolume = 0;
    mutable std::mutex mPauseMutex;  // over the three below, which the cursor thread reads
    bool mHostPaused = false;
    uint32_t mPauseStart = 0;
    uint32_t mPausedTotal = 0;
    bool mRunning = false;
    bool mGamePaused = false;
    bool mRestartArmed = false;
    int mBreakpoints = 0;
    uint32_t mLastScoreBroadcast = 0;
    int mAdvertInterval = -1;
    bool mFirstStartPending = true;
    TClock mGameClock;
};

// The process's bridge.
TPortalBridge& GetPortalBridge();

// "-zuv" and the hosted mode; "-quarv".
void EnableZuvMode();
void EnableQuarvMode();
bool IsZuvMode();
bool IsQuarvMode();
// Milliseconds a portal host kept the game paused up to `now`; the platform timer leaves them out.
uint32_t GetPortalPausedTime(uint32_t now);
