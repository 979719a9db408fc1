/*
 * Builds and runs the process side of the engine. The constructor reads "utf8mode", picks the
 * message source and exit hook, finds the program folders, takes the single-instance lock and
 * starts the cursor thread last. After that, CreateMainWindow, InitDataFolders and LogFolderNotes
 * run in that order. WindowProc turns system and host messages into flags (active, close, paint,
 * minimized) for the event pump and into calls on the peers. Display and full-screen requests go
 * to the host in hosted mode and to the display handler otherwise. Setting changes arrive through
 * a static hook that reaches the one registered object.
 */
#include "engine/platform/platformwin32.h"

#include "engine/files/file.h"
#include "engine/os/folders.h"
#include "engine/os/hostchannel.h"
#include "engine/os/instance.h"
#include "engine/os/process.h"
#include "engine/os/sdlmessagesource.h"
#include "engine/os/time.h"
#include "engine/os/window.h"
#include "engine/platform/platform.h"
#include "engine/system/commandline.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kWindowTitle[] = "Korvane";
// The same size is used to create the window and, when embedded, as the client area that stands in
// for the host page.
constexpr int kInitialWidth = 480;
constexpr int kInitialHeight = 360;
// Opens addresses by default; when embedded, a host program named on the command line replaces it.
constexpr char kDefaultUrlProgram[] = "xdg-open";

// The settings table reaches the platform object through a plain function hook.
TPlatformWin32* gSettingsTarget = nullptr;

std::string FolderOf(const std::string& file)
{
    // Keeps the trailing slash so folder names can be joined by plain concatenation:
    // "/opt/k/bin/game" gives "/opt/k/bin/", and a bare "game" gives "./".
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
}

void DropTrailingSlash(std::string& folder)
{
    // The size test leaves the root "/" intact, and only one slash is removed: "/home/u/" becomes
    // "/home/u".
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
}

// Only addresses a browser or mail program opens; anything else (files, other schemes, option-like
// text) would let the caller start arbitrary handlers.
bool IsOpenableAddress(const std::string& address)
{
    // Any control byte, including tab, newline and DEL, refuses the address before the scheme is
    // looked at.
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7F)
            return false;
    // The scheme is the text before the first colon; with no colon there is no scheme and nothing
    // opens.
    size_t colon = address.find(':');
    if (colon == std::string::npos)
        return false;
    std::string scheme = address.substr(0, colon);
    // Lower-cases ASCII letters only, so "HTTPS" and "MailTo" match, while a scheme with a leading
    // "-" can never match.
    for (char& c : scheme)
        c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // "mailto:" alone is refused; "mailto:a" passes.
    if (scheme == "mailto")
        return colon + 1 < address.size();
    return (scheme == "http" || scheme == "https") && address.compare(colon, 3, "://") == 0 &&
           colon + 3 < address.size();
}

std::string Printable(std::string text)
{
    // Works on a copy, so the caller's text stays as it was; control bytes become '?', which keeps
    // a logged address on one line.
    for (char& c : text)
        if ((unsigned char)c < 0x20 || c == 0x7F)
            c = '?';
    return text;
}

// Titles in ANSI mode are Latin-1 bytes; the window system takes UTF-8.
std::string Latin1ToUtf8(const char* text)
{
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x80) {
            out += char(*p);
        } else {
            // Each byte from 0x80 up becomes two UTF-8 bytes: 0xE9 gives 0xC3 (0xC0 | 3) then 0xA9
            // (0x80 | 0x29). Reading stops at the first NUL.
            out += char(0xC0 | (*p >> 6));
            out += char(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

} // namespace

// Members start in declaration order, so mPeers, including the do-nothing default, exists before
// mCursorThread takes a reference to it.
TPlatformWin32::TPlatformWin32(const TString& commandLine, bool allowMultiple,
                               TPlatformWin32Config config)
    : mSource(config.source),
      mPeers(config.peers ? std::move(config.peers) : std::make_unique<TPlatformPeers>()),
      mExitProcess(std::move(config.exitProcess)), mCursorThread(*mPeers)
{
    // Read before the default source is made, so the source starts with the right character mode.
    mUtf8Mode = IsEnabled("utf8mode");
    if (!mSource)
        mSource = std::make_shared<os::TSdlMessageSource>(mUtf8Mode);
    mSource->SetUnicodeChars(mUtf8Mode);
    if (!mExitProcess)
        mExitProcess = [](int code) { std::exit(code); };
    // Set before anything reads the command line, including the working-folder switch in
    // InitDataFolders.
    SetCommandLineText(commandLine);

    std::string programFile = config.programFile.empty() ? os::GetProgramFile() : config.programFile;
    // The folders come before the lock, because the lock is keyed on the program file. If the lock
    // is refused, CheckSingleInstance calls mExitProcess(0); a test hook that returns lets
    // construction go on without a lock.
    FindProgramFolders(programFile, config.keepCurrentDirectory);
    if (!allowMultiple)
        CheckSingleInstance(programFile, config.instanceFolder.empty()
                                             ? os::TInstanceLock::DefaultFolder()
                                             : config.instanceFolder);

    // mProgramFolder always ends in '/' (see FolderOf), so this yields ".../assets/".
    mAssetsFolder = mProgramFolder + "assets/";
    // The zero point of GetTimer.
    mStartTime = os::GetMilliseconds();
    // All three data folders point at the program folder until InitDataFolders, and stay there
    // when it skips them (embedded but not hosted).
    mUserFolder = mCommonFolder = mDesktopFolder = mProgramFolder;
    // The version comes from the build; a program here carries no product name of its own.
    mVersion = OSTRAND_PROGRAM_VERSION;
    mApplicationName = GetConfig("gamename", "Ostrand Application");

    // Only one object can receive setting changes: the last one constructed takes the hook.
    gSettingsTarget = this;
    SetSettingChangedHook(&TPlatformWin32::SettingChangedHook);
    mCursorThread.Start();
}

TPlatformWin32::~TPlatformWin32()
{
    // First: the cursor thread reads the display handler and window manager that go below.
    mCursorThread.Stop();
    // Clears the hook only when it still points here, so another object's registration is left in
    // place.
    if (gSettingsTarget == this) {
        SetSettingChangedHook(nullptr);
        gSettingsTarget = nullptr;
    }
    mSystemCursorTexture.reset();
    mCursorTexture.reset();
    mInstanceLock.reset();
    mMainWindow.reset();
    // The peers go last, after the window and textures that were made against them.
    mPeers.reset();
}

void TPlatformWin32::FindProgramFolders(const std::string& programFile, bool keepCurrentDirectory)
{
    mProgramFile = programFile;
    mProgramFolder = FolderOf(programFile);
    // Records the folder the program was started from before moving into the program folder. A
    // failed move is only logged.
    mStartFolder = os::GetCurrentFolder();
    if (!keepCurrentDirectory && !os::SetCurrentFolder(mProgramFolder))
        Log("Cannot make \"%s\" the current directory", mProgramFolder.c_str());
}

void TPlatformWin32::CheckSingleInstance(const std::string& programFile, const std::string& folder)
{
    // Made shared so the feed below can hold a weak reference to it.
    auto lock = std::make_shared<os::TInstanceLock>(folder, programFile);
    switch (lock->Acquire()) {
    case os::TInstanceLock::TResult::Acquired: {
        mInstanceLock = lock;
        // Being weak, the feed does not keep the lock alive. Once mInstanceLock is released, the
        // feed reports no message.
        std::weak_ptr<os::TInstanceLock> weak = lock;
        // Polled by the message source. A raise request from a second start comes out as
        // kMsgRaiseRequest, which WindowProc turns into RaiseMainWindow.
        mSource->AddFeed([weak](os::TMessage& message) {
            auto held = weak.lock();
            if (!held || !held->PollRaiseRequest())
                return false;
            // Clears every field first, so nothing left from an earlier message travels with the
            // request.
            message = os::TMessage();
            message.message = os::kMsgRaiseRequest;
            return true;
        });
        break;
    }
    // The log is not open yet, and it belongs to the copy that runs: a refused start speaks on
    // stderr, and still ends as a normal start does.
    case os::TInstanceLock::TResult::AlreadyRunning:
        std::fprintf(stderr, "%s is running already%s\n", programFile.c_str(),
                     lock->RequestRaise() ? "; its window was asked to come to the front"
                                          : ", but did not take the request to come to the front");
        std::fflush(stderr);
        // Exit code 0, as for a normal end. The default hook does not return; a test hook that
        // returns falls through with no lock held.
        mExitProcess(0);
        break;
    case os::TInstanceLock::TResult::Failed:
        // An empty lock path means no folder was found for the lock. Either way the start goes on
        // and HoldsInstanceLock stays false.
        if (lock->LockPath().empty())
            std::fprintf(stderr, "No folder of the user's own holds the single-instance lock; running without it\n");
        else
            std::fprintf(stderr, "Cannot take the single-instance lock \"%s\"; running without it\n",
                         lock->LockPath().c_str());
        break;
    }
}

void TPlatformWin32::SetEmbedded(uintptr_t hostHandle, bool axtest)
{
    mAxtest = axtest;
    // Axtest counts as embedded even without a host handle.
    mEmbedded = hostHandle != 0 || axtest;
    if (mEmbedded)
        SetSetting("activex", "1");
}

void TPlatformWin32::ConnectHost(std::unique_ptr<os::THostChannel> channel)
{
    // Shared so that the sender and the feed both keep the same channel alive.
    std::shared_ptr<os::THostChannel> line = std::move(channel);
    // A non-zero host window makes SetDisplay run in host-window mode, and its destroy message
    // sets mHostLost.
    mHostWindow = os::THostChannel::kHostWindow;
    mSource->SetHostSender([line](const os::TMessage& message) { line->Send(message); });
    // Messages from this feed carry the Host origin, which WindowProc requires before it accepts
    // kMsgUser commands.
    mSource->AddFeed([line](os::TMessage& message) { return line->Receive(message); },
                     os::TMessageOrigin::Host);
}

bool TPlatformWin32::CreateMainWindow()
{
    // Read again because settings may have changed since construction. This can switch UTF-8 mode
    // on but never off.
    if (IsEnabled("utf8mode")) {
        mUtf8Mode = true;
        mSource->SetUnicodeChars(true);
    }
    std::string why;
    mMainWindow = os::TWindow::Create(kWindowTitle, kInitialWidth, kInitialHeight, &why);
    if (!mMainWindow) {
        Log("Error: cannot create the main window: %s", why.c_str());
        std::fprintf(stderr, "Error: cannot create the main window: %s\n", why.c_str());
        std::fflush(stderr);
        return false;
    }
    // An embedded display never shapes or shows its window (a host's page would): the game's own
    // window stands in for the page's area, at the size an embedding test host gives it.
    if (mEmbedded) {
        mMainWindow->SetClientSize(kInitialWidth, kInitialHeight);
        mMainWindow->Show();
    }
    // With axtest and no connected host, the game's own window acts as the host window, so
    // destroying it marks the host as lost.
    if (mAxtest && mHostWindow == 0)
        mHostWindow = mMainWindow->Id();
    return true;
}

void TPlatformWin32::InitDataFolders(const TString& applicationName)
{
    // An embedded program that is not hosted keeps all its data in the program folder.
    if (!mEmbedded || IsHostedMode()) {
        mUserFolder = OwnDataFolder(OsUserDataFolder(), "user", mDataFolderProblem);
        std::string commonRefused;
        // The common folder is tried only when there is a user folder. Its refusal reason is
        // dropped; only the user folder's reason becomes mDataFolderProblem.
        mCommonFolder = mUserFolder.empty() ? mUserFolder : OwnDataFolder(OsCommonDataFolder(), "common", commonRefused);
        if (mCommonFolder.empty() && !mUserFolder.empty()) {
            NoteFolder("Using the user folder for the common folder");
            mCommonFolder = mUserFolder;
        }
        mDesktopFolder = OsDesktopFolder();
        // Falls back to the user folder, which itself may be empty.
        if (mDesktopFolder.empty() || !OsCreateFolderTree(mDesktopFolder)) {
            NoteFolder("Cannot create the desktop folder \"" + mDesktopFolder + "\"; using \"" + mUserFolder + "\"");
            mDesktopFolder = mUserFolder;
        }
    }
    // Only the user and common folders lose a trailing slash; the desktop folder is passed on as
    // it came.
    DropTrailingSlash(mUserFolder);
    DropTrailingSlash(mCommonFolder);
    // "user:", "common:" and "desktop:" names resolve against these from now on.
    SetFileFolders(mUserFolder.c_str(), mCommonFolder.c_str(), mDesktopFolder.c_str());

    TString folder;
    // A working-folder switch on the command line is applied after the data folders are fixed, so
    // it does not move them.
    if (GetWorkingFolderSwitch(GetCommandLineText(), folder)) {
        NoteFolder(std::string("Switching current directory to: ") + folder.CStr());
        if (!os::SetCurrentFolder(folder.CStr()))
            NoteFolder(std::string("Cannot switch to \"") + folder.CStr() + "\"");
    }
}

// The data folder, made when missing and closed to other users when it was made before (by hand,
// or under a looser umask); empty when there is none of the user's own, with the reason in
// `refused`. What the game keeps is the user's alone: a folder someone else owns (however open
// they left it) could be read and changed by them, and no other place (the program's folder,
// perhaps shared) is safe instead.
std::string TPlatformWin32::OwnDataFolder(const std::string& folder, const char* what, std::string& refused)
{
    // `refused` must be empty on entry: any text already in it makes the folder count as refused.
    const std::string named = std::string("The ") + what + " folder \"" + folder + "\"";
    if (folder.empty()) {
        refused = "No home folder is known (HOME is not set, and the user's account names none)";
    } else if (!OsCreateFolderTree(folder)) {
        // errno is read straight after the failed creation, before anything else can change it.
        refused = named + " cannot be made (" + std::strerror(errno) + ")";
    } else {
        // A folder that was made private, or that could not be closed, is still used, with only a
        // note. A folder owned by someone else is refused. Any other result is accepted as it
        // stands.
        switch (OsKeepFolderPrivate(folder)) {
        case OsFolderPrivacy::kMadePrivate:
            NoteFolder(named + " was open to other users; it is now its owner's only");
            break;
        case OsFolderPrivacy::kFailed:
            NoteFolder("Cannot close the " + std::string(what) + " folder \"" + folder + "\" to other users");
            break;
        case OsFolderPrivacy::kNotOwned:
            refused = named + " belongs to another user";
            break;
        default: break;
        }
    }
    if (refused.empty())
        return folder;
    NoteFolder(refused + "; the game keeps nothing there");
    return std::string();
}

void TPlatformWin32::LogFolderNotes()
{
    // The notes are kept until the log exists, then written once; clearing them means a second
    // call logs nothing again.
    for (const std::string& line : mFolderNotes)
        Log("%s", line.c_str());
    mFolderNotes.clear();
}

void TPlatformWin32::TellDataFolderProblem()
{
    // Nothing is shown when saving works.
    if (mDataFolderProblem.empty())
        return;
    std::string text = mDataFolderProblem + ". You can play, but nothing will be saved.";
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    // The box needs the main window; without it the message goes only to standard error.
    if (mMainWindow)
        mMainWindow->ShowErrorBox(mApplicationName.CStr(), text);
}

bool TPlatformWin32::HasHostChannel() const { return mEmbedded || IsHostedMode(); }

intptr_t TPlatformWin32::WindowProc(const os::TMessage& message, os::TMessageOrigin origin)
{
    switch (message.message) {
    case os::kMsgDestroy:
        // Only the destroy of the host window marks the host as lost, but every destroy ends the
        // message loop.
        if (message.window != 0 && message.window == mHostWindow)
            mHostLost = true;
        mSource->PostQuitMessage(0);
        return 0;
    case os::kMsgSize:
        // Minimizing forces the game inactive; any other resize forces it active again.
        if (message.wParam == os::kSizeMinimized)
            SetActive(false, true);
        else
            SetActive(true, true);
        return 0;
    case os::kMsgPaint:
        mPeers->RepaintDisplay();
        mPeers->SetDirty();
        // The whole next frame is drawn, and the pump sees the flag.
        mPaintPending = true;
        return 0;
    case os::kMsgClose:
        // Closing is only flagged here; the pump decides what happens next.
        mClosePending = true;
        return 0;
    case os::kMsgActivateApp:
        OnActivateApp(message.wParam != 0);
        return 0;
    case os::kMsgMouseActivate:
        if (!mEmbedded) {
            // Records when the click that activated the window arrived, so the pump can filter it.
            // Embedded windows are never guarded.
            mClickGuardArmed = true;
            mClickGuardTime = TPlatform::GetTimer();
        }
        return 0;
    case os::kMsgWindowPosChanged:
        OnWindowPosChanged(message);
        return 0;
    case os::kMsgDisplayChange:
        // The desktop mode is re-read only while inactive.
        if (!mActive)
            mPeers->ReadDesktopMode();
        return 0;
    case os::kMsgMouseMove: {
        int x = os::PointX(message.lParam), y = os::PointY(message.lParam);
        // OnMouseMove turns the point into game coordinates in place; the result is not used here.
        mPeers->OnMouseMove(x, y);
        return 0;
    }
    case os::kMsgMouseLeave:
        mPeers->RestoreMouseImage();
        mHoverTracking = false;
        mMouseLeft = true;
        mLeaveTracking = false;
        return 0;
    case os::kMsgRaiseRequest:
        RaiseMainWindow();
        return 0;
    case os::kMsgUser:
        // Commands of a host program: only over the channel it started us with.
        if (origin != os::TMessageOrigin::Host || !HasHostChannel()) {
            Log("Ignored a host command that did not come from the host channel");
            return 0;
        }
        mPeers->SetStateInt("windowmessage", int(message.wParam));
        return 1;
    // Forwarded with the window replaced by the host window. The result is 1 even when there is no
    // channel and nothing is sent.
    case os::kMsgUser + 2:
        if (HasHostChannel()) {
            os::TMessage forward = message;
            forward.window = mHostWindow;
            mSource->SendToHost(forward);
        }
        return 1;
    case os::kMsgUser + 100:
        return 1;
    default:
        return 0;
    }
}

void TPlatformWin32::SetActive(bool active, bool forced)
{
    // Only real changes count. Sound follows every change, even one whose activation is held back
    // below.
    if (mActive == active)
        return;
    mPeers->SetSoundActive(active);
    // In full screen, an unforced change leaves mActive and the pending flag as they were.
    if (mPeers->IsDisplayFullScreen() && !forced)
        return;
    mActivationPending = !mActivationPending; // two changes before the pump reads them cancel
    mActive = active;
}

void TPlatformWin32::OnActivateApp(bool active)
{
    if (mApplicationActive == active)
        return;
    SetActive(active, true);
    mApplicationActive = active;
    mApplicationActivationPending = true;
    mPeers->SetSoundActive(active);
    // Losing the application in full screen marks the window minimized; getting it back clears the
    // mark in any mode.
    if (!active && mPeers->IsDisplayFullScreen())
        mMinimized = true;
    if (active)
        mMinimized = false;
}

void TPlatformWin32::OnWindowPosChanged(const os::TMessage& message)
{
    // Width is in the high word of wParam and height in the low word; the position is in lParam.
    int width = os::HighWord(message.wParam), height = os::LowWord(message.wParam);
    int x = os::PointX(message.lParam), y = os::PointY(message.lParam);
    // A zero size, or a position far off screen (below -10000), is treated as minimized.
    if (width != 0 && height != 0 && x >= -10000 && y >= -10000) {
        mMinimized = false;
        // Reactivates only after a deactivation this method caused, so activation lost some other
        // way is not undone here.
        if (mDeactivatedByMinimize) {
            OnActivateApp(true);
            mDeactivatedByMinimize = false;
        }
    } else {
        mMinimized = true;
        OnActivateApp(false);
        mDeactivatedByMinimize = true;
    }
}

void TPlatformWin32::RaiseMainWindow()
{
    if (!mMainWindow)
        return;
    // Restored before it is raised, so a minimized window comes back first.
    mMainWindow->Restore();
    mMainWindow->Show();
    mMainWindow->Raise();
}

void TPlatformWin32::SetDisplaySize(int width, int height, bool fullScreen)
{
    if (IsHostedMode()) {
        // In hosted mode the host is asked for full screen, while the game's own display stays
        // windowed.
        SendFullScreenToHost(fullScreen);
        fullScreen = false;
    }
    // Reset on each call. When embedded, the host client width divided by the game width gives the
    // scale for both axes: 960 / 480 = 2.0. The width > 0 test avoids dividing by zero.
    mViewportScaleX = mViewportScaleY = 1.0f;
    if (mEmbedded && mMainWindow && width > 0) {
        int hostWidth = 0, hostHeight = 0;
        mMainWindow->GetClientSize(hostWidth, hostHeight);
        mViewportScaleX = mViewportScaleY = float(hostWidth) / float(width);
    }
    mPeers->SetDisplay(width, height, fullScreen, mHostWindow != 0);
}

bool TPlatformWin32::IsFullScreen()
{
    // In hosted mode this is the state last sent to the host, not one the host reported back.
    if (IsHostedMode())
        return mHostFullScreen;
    return mPeers->HasDisplay() && mPeers->IsDisplayFullScreen();
}

bool TPlatformWin32::SetFullScreen(bool on)
{
    if (IsHostedMode()) {
        SendFullScreenToHost(on);
        // In hosted mode the request always counts as done, and the game's own display is held
        // windowed.
        mPeers->SetDisplayFullScreen(false);
        return true;
    }
    return mPeers->SetDisplayFullScreen(on);
}

void TPlatformWin32::SendFullScreenToHost(bool on)
{
    mHostFullScreen = on;
    os::TMessage request;
    request.window = mHostWindow;
    // Uses the same message number as incoming host commands; wParam is 1 for full screen and 0
    // for windowed.
    request.message = os::kMsgUser;
    request.wParam = on ? 1 : 0;
    mSource->SendToHost(request);
}

void TPlatformWin32::KeepFullScreenInFront()
{
    if (mMinimized) {
        // While minimized, waits 50 ms instead of raising, which keeps the loop from spinning.
        os::SleepMs(50);
        return;
    }
    // The window's focus is read after the system's news is taken in: a focus that went to another
    // window comes with a message the game has not handled yet, which makes it inactive; a raise
    // before that would put the game back over the window the player just turned to.
    if (mSource->HasMessages())
        return;
    if (mMainWindow && !mMainWindow->IsForeground())
        mMainWindow->Raise();
}

void TPlatformWin32::SetWindowTitle(const TString& text)
{
    if (mMainWindow)
        mMainWindow->SetTitle(mUtf8Mode ? std::string(text.CStr()) : Latin1ToUtf8(text.CStr()));
}

bool TPlatformWin32::StringToClipboard(const TString& text)
{
    return os::SetClipboardText(text.CStr());
}

TString TPlatformWin32::GetClipboardText()
{
    // The text ends at the first NUL of the clipboard text.
    return TString(os::GetClipboardText().c_str());
}

bool TPlatformWin32::OpenURL(const TString& address)
{
    std::string url = address.CStr();
    if (!IsOpenableAddress(url)) {
        Log("Refused to open \"%s\": only http, https and mailto addresses are opened",
            Printable(url).c_str());
        return false;
    }
    // When hosted and full screen, the game minimizes so the program that opens the address can be
    // seen.
    if (IsHostedMode() && mHostFullScreen && mMainWindow)
        mMainWindow->Minimize();
    std::string program = kDefaultUrlProgram;
    if (mEmbedded) {
        TString host = GetHostProgram(GetCommandLineText());
        if (!host.IsEmpty())
            program = host.CStr();
    }
    // The address goes to the program as its one argument.
    if (!os::SpawnDetached(program, {url})) {
        Log("Cannot start \"%s\" to open an address", program.c_str());
        return false;
    }
    return true;
}

void TPlatformWin32::SetCursor(const std::shared_ptr<TTexture>& texture, int hotX, int hotY, bool now)
{
    // A deferred call stores the cursor. It is applied only while the cursor is shown; an
    // immediate call applies it without storing it.
    if (!now) {
        mCursorTexture = texture;
        mCursorHotX = hotX;
        mCursorHotY = hotY;
        if (!mCursorShown)
            return;
    }
    std::shared_ptr<TTexture> image = texture;
    if (!image) {
        // The system cursor is loaded on first need and then reused; the hot spot given by the
        // caller still applies to it.
        if (!mSystemCursorTexture)
            mSystemCursorTexture = mPeers->LoadSystemCursorTexture();
        image = mSystemCursorTexture;
    }
    mPeers->SetCursorImage(image, hotX, hotY);
}

void TPlatformWin32::SetCursorVisible(bool on)
{
    if (on == mCursorShown)
        return;
    mCursorShown = on;
    mPeers->ShowMouseCursor(on);
}

// Hosted mode would accept an ancestor too; a window SDL took over from a host is the host's own
// window, so the test is the same.
bool TPlatformWin32::IsForeground() { return mMainWindow && mMainWindow->IsForeground(); }

uint32_t TPlatformWin32::GetTimer()
{
    uint32_t now = os::GetMilliseconds();
    // Unsigned arithmetic keeps the difference right across a 32-bit wrap. For example, now 5000,
    // start 1000 and 500 ms paused in the portal give 3500.
    return now - mStartTime - mPeers->GetPortalPausedTime(now);
}

bool TPlatformWin32::GetViewportScale(float& scale) const
{
    // Always writes the horizontal scale, even when it does not apply.
    scale = mViewportScaleX;
    return mEmbedded;
}

bool TPlatformWin32::IsDeviceValid() { return mPeers->IsDeviceValid(); }

void TPlatformWin32::OnSettingChanged(const TString& name, const TString& value)
{
    if (name == "vsync")
        mPeers->SetVSync(value.ToInt() != 0);
    else if (name == "viewportscale")
        mViewportScaleX = value.ToFloat();
}

void TPlatformWin32::SettingChangedHook(const TString& name, const TString& value)
{
    // Does nothing when no object is registered.
    if (gSettingsTarget)
        gSettingsTarget->OnSettingChanged(name, value);
}

void TPlatformWin32::SetBuildTag() { SetSetting("buildtag", mBuildTag); }
