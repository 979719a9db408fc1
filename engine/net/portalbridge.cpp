/*
 * Relays the game's state to a host as short text commands, and turns the host's numbered events
 * into pauses, mutes and restart or menu requests. Each command is cut into 8-byte pieces and
 * posted as two little-endian words. Host pauses are timed under a mutex, so GetPortalPausedTime
 * can report their total. PortalUpdateMute sets the volume to zero while any silencing condition
 * holds and puts back the saved level once none does. Requests from the host are kept as flags,
 * which the Take methods clear when they report them.
 */
#include "engine/net/portalbridge.h"

#include "engine/data/gamestate.h"
#include "engine/net/zuvquarvhandler.h"
#include "engine/os/time.h"
#include "engine/system/commandline.h"
#include "engine/system/timer.h"

#include <cstring>

namespace {

constexpr size_t kPieceSize = 8;
// Compared with differences of Now(), so at most one score broadcast goes out per 5000 ms.
constexpr uint32_t kScoreInterval = 5000;

// The bridge before the engine object hands it the running engine: nobody to talk to, full volume.
class TNoPortalHost : public TPortalHost
{
public:
    void PostToHost(uint32_t low, uint32_t high) override {}
    float GetMasterVolume() override { return 1.0f; }
    void SetMasterVolume(float volume) override {}
    void HideGameCursor() override {}
    void RestoreGameCursor() override {}
    void ReleaseMouseCapture() override {}
};

uint32_t Now() { return os::GetMilliseconds(); }

// Little-endian: the bytes {1, 2, 3, 4} give 0x04030201.
uint32_t Piece(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

} // namespace

// A null host is replaced by TNoPortalHost, so calls on mHost always have an object behind them.
TPortalBridge::TPortalBridge(std::unique_ptr<TPortalHost> host)
    : mHost(host ? std::move(host) : std::make_unique<TNoPortalHost>())
{
}

void TPortalBridge::SetHost(std::unique_ptr<TPortalHost> host) { mHost = std::move(host); }

TPortalBridge::~TPortalBridge()
{
    if (mHandler)
        mHandler->ForgetBridge();
}

// At most one handler is made; while mHandler is set, later calls return at once.
void TPortalBridge::RegisterHandler()
{
    if (mHandler)
        return;
    GetGameState();
    mHandler = new TZuvQuarvHandler(*this);
    AddGameStateHandler(mHandler);
}

// Cleared only when it matches, so a handler that was replaced cannot clear its successor.
void TPortalBridge::OnHandlerGone(const TZuvQuarvHandler* handler)
{
    if (mHandler == handler)
        mHandler = nullptr;
}

void TPortalBridge::SendPortalCommand(const char* text, bool pause)
{
    // In hosted mode nothing is posted; the command only marks the game as running.
    if (IsHostedMode()) {
        mRunning = true;
        return;
    }
    if (mQuarvMode)
        pause = false;
    // The terminating zero goes too; the bytes after it in the last piece are zeros.
    size_t size = std::strlen(text) + 1;
    // Example: 10 characters plus the zero make 11 bytes, which go out as two pieces: 8 bytes,
    // then 3 bytes followed by 5 zeros.
    for (size_t at = 0; at < size; at += kPieceSize) {
        uint8_t piece[kPieceSize] = {};
        std::memcpy(piece, text + at, std::min(kPieceSize, size - at));
        mHost->PostToHost(Piece(piece), Piece(piece + 4));
    }
    if (pause)
        PortalPauseGame();
    PortalUpdateMute();
}

void TPortalBridge::PortalSessionReady()
{
    if (!IsPortalMode() || mReadySent)
        return;
    mReadySent = true;
    SendPortalCommand("SessionReady(\"<data></data>\")", true);
}

void TPortalBridge::PortalGameReady(const TString& mode)
{
    if (!IsPortalMode())
        return;
    TString text = TString::Format("GameReady(\"<data><mode>%s</mode></data>\")", mode.CStr());
    SendPortalCommand(text.CStr(), true);
}

void TPortalBridge::PortalGameBreak()
{
    if (!IsPortalMode())
        return;
    // Numbered from 1, since StartHostGame resets the count to 0.
    TString text = TString::Format("GameBreak(\"<data><breakpoint>%d</breakpoint></data>\")", ++mBreakpoints);
    SendPortalCommand(text.CStr(), true);
}

void TPortalBridge::PortalGameEnd()
{
    if (!IsPortalMode())
        return;
    mRunning = false;
    SendPortalCommand("GameEnd(\"<gamedata></gamedata>\")", true);
}

void TPortalBridge::PortalScoreBroadcast(long score)
{
    // The unsigned subtraction stays correct when the millisecond clock wraps.
    if (!IsPortalMode() || !mRunning || Now() - mLastScoreBroadcast < kScoreInterval)
        return;
    mLastScoreBroadcast = Now();
    TString text = TString::Format("ScoreBroadcast(\"<game><score>%ld</score><time>%ld</time></game>\")",
                                   score, long(mGameClock.GetTime() / 1000));
    SendPortalCommand(text.CStr(), false);
}

void TPortalBridge::PortalSetPaused(bool paused)
{
    if (!IsPortalMode() || paused == mGamePaused)
        return;
    mGamePaused = paused;
    // While a host pause holds, the clock is left alone. The clock runs only when neither kind of
    // pause holds, and PortalResumeGame restarts it later.
    if (!mHostPaused) {
        if (paused)
            mGameClock.Pause();
        else
            mGameClock.Start();
        if (mQuarvMode)
            SendPortalCommand(paused ? "GamePause(\"<data>true</data>\")"
                                     : "GamePause(\"<data>false</data>\")",
                              false);
    }
    PortalUpdateMute();
}

void TPortalBridge::PortalSetMuted(bool muted)
{
    if (!IsPortalMode())
        return;
    mHostMuted = muted;
    PortalUpdateMute();
}

void TPortalBridge::PortalCheckRestart()
{
    // Sent once each time mRestartArmed is set, and only once the advert is due.
    if (!mQuarvMode || !mRestartArmed || !IsAdvertDue())
        return;
    mRestartArmed = false;
    SendPortalCommand("Restart", false);
}

// A `now` read just before a pause began counts none of it.
uint32_t TPortalBridge::GetPortalPausedTime(uint32_t now) const
{
    // The same mutex guards the writes in PortalPauseGame and PortalResumeGame, so the total and
    // the start time are read as one pair.
    std::lock_guard<std::mutex> lock(mPauseMutex);
    if (!IsPortalMode())
        return 0;
    return mPausedTotal + (mHostPaused ? TimeSince(mPauseStart, now) : 0);
}

uint32_t TPortalBridge::GetPortalPausedTime() const { return GetPortalPausedTime(Now()); }

void TPortalBridge::PortalPauseGame()
{
    // A second pause while one holds is ignored, which keeps the first start time.
    if (mHostPaused)
        return;
    {
        std::lock_guard<std::mutex> lock(mPauseMutex);
        mHostPaused = true;
        mPauseStart = Now();
    }
    if (mGamePaused)
        return;
    mGameClock.Pause();
    mHost->HideGameCursor();
}

void TPortalBridge::PortalResumeGame()
{
    if (!mHostPaused)
        return;
    {
        std::lock_guard<std::mutex> lock(mPauseMutex);
        mHostPaused = false;
        // The unsigned difference counts correctly across a clock wrap.
        mPausedTotal += Now() - mPauseStart;
        mPauseStart = 0;
    }
    if (mGamePaused)
        return;
    mGameClock.Start();
    mHost->RestoreGameCursor();
}

void TPortalBridge::PortalUpdateMute()
{
    bool silent = mHostBreak || mGamePaused || mHostPaused || mHostMuted || (mZuvMode && !mRunning);
    // The volume is saved only when silencing first begins; saving it again would record the zero
    // set here.
    if (silent && !mVolumeTaken) {
        mVolumeTaken = true;
        mSavedVolume = mHost->GetMasterVolume();
        mHost->SetMasterVolume(0);
    } else if (!silent && mVolumeTaken) {
        mHost->SetMasterVolume(mSavedVolume);
        mVolumeTaken = false;
        mSavedVolume = 0;
    }
}

bool TPortalBridge::PortalTakeJumpToMenu()
{
    // A jump to the menu stops the game and marks the next StartHostGame as a first start, so that
    // start requests no restart.
    if (!IsPortalMode() || !mJumpToMenuRequested)
        return false;
    mJumpToMenuRequested = false;
    mFirstStartPending = true;
    mRunning = false;
    PortalUpdateMute();
    return true;
}

bool TPortalBridge::PortalTakeRestart()
{
    if (!IsPortalMode() || !mRestartRequested)
        return false;
    mRestartRequested = false;
    mRunning = true;
    PortalUpdateMute();
    return true;
}

bool TPortalBridge::IsAdvertDue() const
{
    // -1 turns adverts off. With an interval of 60, the advert is due once GetTime() reaches
    // 61000, because the integer division must exceed 60.
    return mAdvertInterval > -1 && long(mGameClock.GetTime() / 1000) > mAdvertInterval;
}

void TPortalBridge::StartHostGame()
{
    mRunning = true;
    mLastScoreBroadcast = 0;
    mGamePaused = false;
    PortalResumeGame();
    mGameClock.Reset();
    mGameClock.Start();
    mBreakpoints = 0;
    // Only a start that follows another start requests a restart, which PortalTakeRestart then
    // reports.
    if (mFirstStartPending)
        mFirstStartPending = false;
    else
        mRestartRequested = true;
}

void TPortalBridge::HandlePortalEvent(int kind)
{
    if (!IsPortalMode())
        return;
    switch (kind) {
    case 1:
        mJumpToMenuRequested = true;
        break;
    case 2:
        mHostBreak = true;
        break;
    case 3:
        mHostBreak = false;
        break;
    // In hosted mode the mouse capture is released before the pause starts.
    case 4:
        if (IsHostedMode())
            mHost->ReleaseMouseCapture();
        PortalPauseGame();
        break;
    case 5:
    // Kinds 5, 6, 9 and 10 all resume; unknown kinds only refresh the mute.
    case 6:
    case 9:
    case 10:
        PortalResumeGame();
        break;
    case 7:
        StartHostGame();
        break;
    case 8:
        mRestartRequested = true;
        break;
    default:
        break;
    }
    PortalUpdateMute();
}

TPortalBridge& GetPortalBridge()
{
    // Made on the first call, and shared by every free function below.
    static TPortalBridge bridge;
    return bridge;
}

void EnableZuvMode()
{
    // The mode is set before the handler is registered.
    GetPortalBridge().SetZuvMode();
    GetPortalBridge().RegisterHandler();
}

void EnableQuarvMode()
{
    GetPortalBridge().SetQuarvMode();
    GetPortalBridge().RegisterHandler();
}

bool IsZuvMode() { return GetPortalBridge().IsZuvMode(); }
bool IsQuarvMode() { return GetPortalBridge().IsQuarvMode(); }
uint32_t GetPortalPausedTime(uint32_t now) { return GetPortalBridge().GetPortalPausedTime(now); }
