#pragma once

#include "engine/base/random.h"
#include "engine/base/string.h"
#include "engine/os/messagesource.h"
#include "engine/platform/cursorthread.h"
#include "engine/platform/platformpeers.h"
#include "engine/system/tasklist.h"
#include "engine/ui/inputevent.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTexture;

namespace os {
class THostChannel;
class TInstanceLock;
class TWindow;
} // namespace os

// How the platform object meets the outside world; every member has a working default, tests
// replace the ones they need.
struct TPlatformWin32Config
{
    // Null: SDL's event queue.
    std::shared_ptr<os::TMessageSource> source;
    // Null: nothing is there yet (see TPlatformPeers).
    std::unique_ptr<TPlatformPeers> peers;
    // Empty: the running program's own file.
    std::string programFile;
    // Empty: the user's runtime folder.
    std::string instanceFolder;
    // How the process ends when the platform says it must (a second start, a lost host window).
    std::function<void(int)> exitProcess;
    // Keep the current directory instead of moving to the program's folder.
    bool keepCurrentDirectory = false;
};

// The process-level side of the engine: the single-instance lock, the main window, the window
// procedure, the data folders, the cursor thread, and the flags the window procedure raises and
// the event pump turns into input events.
class TPlatformWin32
{
public:
    TPlatformWin32(const TString& commandLine, bool allowMultiple, TPlatformWin32Config config = {});
    virtual ~TPlatformWin32();
    TPlatformWin32(const TPlatformWin32&) = delete;
    TPlatformWin32& operator=(const TPlatformWin32&) = delete;

    // Embedded: "-wnd=" with that host handle (0 = none); axtest: "--axtest".
    void SetEmbedded(uintptr_t hostHandle, bool axtest);
    // The host's messages arrive over the channel from now on, and what goes to the host leaves
    // by it; the host's hang-up destroys the host window.
    void ConnectHost(std::unique_ptr<os::THostChannel> channel);
    bool CreateMainWindow();
    // The user folder stays empty when no folder of the user's own can hold the data: the game
    // then saves nothing (see TellDataFolderProblem). Its lines wait for the log (LogFolderNotes),
    // which is opened in the user folder and so only after it.
    void InitDataFolders(const TString& applicationName);
    void LogFolderNotes();
    // Why the game cannot save, when it cannot: on standard error and in a box over the main
    // window. Empty when it can.
    const std::string& GetDataFolderProblem() const { return mDataFolderProblem; }
    void TellDataFolderProblem();

    void GetNextEvent(TInputEvent* event);
    static void MakeEvent(TInputEvent* event, int kind, int x, int y, int key, int modifiers);
    static int MouseKeyMods(uint64_t keyFlags);
    // The window procedure; the return value is the message's result.
    virtual intptr_t WindowProc(const os::TMessage& message, os::TMessageOrigin origin);

    // Display mode through the display handler; embedded, the viewport scales to the host's width.
    void SetDisplaySize(int width, int height, bool fullScreen);
    bool IsFullScreen();
    bool SetFullScreen(bool on);
    void KeepFullScreenInFront();
    void SetWindowTitle(const TString& text);
    bool StringToClipboard(const TString& text);
    TString GetClipboardText();
    // False when the address was refused or no program could be started.
    bool OpenURL(const TString& address);
    void SetCursor(const std::shared_ptr<TTexture>& texture, int hotX, int hotY, bool now);
    void SetCursorVisible(bool on);
    bool IsCursorVisible() const { return mCursorShown; }
    bool IsForeground();
    uint32_t GetTimer();
    // Writes the horizontal scale; true when it applies (embedded).
    bool GetViewportScale(float& scale) const;
    bool IsDeviceValid();
    // The display released every asset for lack of memory; the pump reports it once.
    void SetAssetsReleased() { mAssetsReleased = true; }
    void OnSettingChanged(const TString& name, const TString& value);

    const TString& GetAppName() const { return mApplicationName; }
    const TString& GetVersion() const { return mVersion; }
    void SetBuildTag();

    bool IsEmbedded() const { return mEmbedded; }
    bool IsUtf8Mode() const { return mUtf8Mode; }
    const std::string& GetProgramFolder() const { return mProgramFolder; }
    const std::string& GetAssetsFolder() const { return mAssetsFolder; }
    const std::string& GetUserFolder() const { return mUserFolder; }
    const std::string& GetCommonFolder() const { return mCommonFolder; }
    const std::string& GetDesktopFolder() const { return mDesktopFolder; }
    const std::string& GetStartFolder() const { return mStartFolder; }
    os::TWindow* GetMainWindow() const { return mMainWindow.get(); }
    os::TMessageSource& GetMessageSource() { return *mSource; }
    TPlatformPeers& GetPeers() { return *mPeers; }
    TTaskList& GetTaskList() { return mTaskList; }
    TRandom& GetRandom() { return mRandom; }
    // True when the single-instance lock is held (false with "--multiple" or "-wnd=").
    bool HoldsInstanceLock() const { return mInstanceLock != nullptr; }
    // Ends the cursor thread before the objects it reads go.
    void StopCursorThread() { mCursorThread.Stop(); }
    bool IsCursorThreadRunning() const { return mCursorThread.IsRunning(); }

private:
    void FindProgramFolders(const std::string& programFile, bool keepCurrentDirectory);
    void CheckSingleInstance(const std::string& programFile, const std::string& folder);
    std::string OwnDataFolder(const std::string& folder, const char* what, std::string& refused);
    void NoteFolder(std::string line) { mFolderNotes.push_back(std::move(line)); }
    bool HasHostChannel() const;
    bool HostWindowLost() const;
    void SetActive(bool active, bool forced);
    void OnActivateApp(bool active);
    void OnWindowPosChanged(const os::TMessage& message);
    void SendFullScreenToHost(bool on);
    void RaiseMainWindow();
    void Dispatch(const os::TQueuedMessage& queued);
    void FrameStep(TInputEvent* event);
    bool ClickFiltered(bool disarm);
    void FillMouseEvent(TInputEvent* event, int kind, int key, int modifiers);
    void FillMouseEventAt(TInputEvent* event, const os::TMessage& message, int kind, int key, int modifiers);
    void MapMessage(const os::TMessage& message, TInputEvent* event);
    void MapKeyDown(const os::TMessage& message, bool sysKey, TInputEvent* event);
    void MapChar(const os::TMessage& message, TInputEvent* event);
    void MapMouse(const os::TMessage& message, TInputEvent* event);
    void ButtonDown(TInputEvent* event, const os::TMessage& message, int kind, int key, int modifiers);
    void ButtonUp(TInputEvent* event, const os::TMessage& message, int kind, int key);
    static void SettingChangedHook(const TString& name, const TString& value);

    bool mEmbedded = false;
    bool mAxtest = false;
    // Read by the cursor thread too, to map the pointer into the game.
    std::atomic<float> mViewportScaleX{1.0f};
    std::atomic<float> mViewportScaleY{1.0f};
    bool mCursorShown = true;
    std::shared_ptr<TTexture> mCursorTexture;
    int mCursorHotX = 0;
    int mCursorHotY = 0;
    bool mAssetsReleased = false;
    bool mActive = true;
    bool mActivationPending = false;
    bool mClosePending = false;
    bool mApplicationActive = true;
    bool mApplicationActivationPending = false;
    bool mMinimized = false;
    bool mDeactivatedByMinimize = false;
    bool mPaintPending = false;
    std::string mAssetsFolder;
    std::string mProgramFolder;
    std::string mProgramFile;
    std::string mUserFolder;
    std::string mCommonFolder;
    std::string mDesktopFolder;
    std::string mStartFolder;
    std::vector<std::string> mFolderNotes;
    std::string mDataFolderProblem;
    uint32_t mStartTime = 0;
    bool mClickGuardArmed = false;
    uint32_t mClickGuardTime = 0;
    bool mHoverTracking = false;
    bool mMouseLeft = false;
    bool mLeaveTracking = false;
    bool mFirstEvent = true;
    uint32_t mPresentsSeen = 0;  // the display's present count at the last frame step
    uint32_t mStillWaits = 0;  // the frame step's waits since the screen was last dirty (counted to a cap)
    uint16_t mPendingHighSurrogate = 0;
    bool mHostFullScreen = false;
    TRandom mRandom;
    TTaskList mTaskList;
    std::shared_ptr<os::TMessageSource> mSource;
    std::unique_ptr<TPlatformPeers> mPeers;
    std::function<void(int)> mExitProcess;
    std::unique_ptr<os::TWindow> mMainWindow;
    os::TWindowId mHostWindow = 0;
    bool mHostLost = false;
    std::shared_ptr<os::TInstanceLock> mInstanceLock;
    std::shared_ptr<TTexture> mSystemCursorTexture;
    TString mApplicationName;
    TString mVersion;
    TString mBuildTag;
    bool mUtf8Mode = false;
    TCursorThread mCursorThread; // last: stopped before anything above goes
};
