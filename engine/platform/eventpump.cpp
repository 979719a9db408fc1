// The event pump: one input event per call, from the platform's pending flags and the message
// queue; an empty queue gives the frame (idle) event.
#include "engine/platform/platformwin32.h"

#include <algorithm>

#include "engine/os/window.h"
#include "engine/platform/platform.h"
#include "engine/system/commandline.h"
#include "engine/system/timer.h"

namespace {

// Clicks this soon after the click that activated the window are dropped.
constexpr uint32_t kClickGuardTime = 400;
// While nothing on the screen waits to be drawn and no frame was shown since the last step, the
// frame step waits for input in place of a millisecond: a frame's length, so that a still moment
// between two animation frames costs next to nothing; once the screen has stayed still for some
// twenty such waits (a paused game, a menu left alone), four frames' length. Input ends a wait at
// once; a change that comes of itself after a long still spell is drawn at most that much late.
constexpr uint32_t kStillWait = 12;
constexpr uint32_t kLongStillWait = 48;
constexpr uint32_t kStillWaitsBeforeLong = 20;

bool IsHighSurrogate(uint64_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint64_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

void TPlatformWin32::MakeEvent(TInputEvent* event, int kind, int x, int y, int key, int modifiers)
{
    event->kind = kind;
    event->key = key;
    event->x = int16_t(x);
    event->y = int16_t(y);
    event->modifiers = modifiers;
}

int TPlatformWin32::MouseKeyMods(uint64_t keyFlags)
{
    int modifiers = 0;
    if (keyFlags & os::kMouseKeyControl)
        modifiers |= kModCtrl;
    if (keyFlags & os::kMouseKeyShift)
        modifiers |= kModShift;
    return modifiers;
}

bool TPlatformWin32::HostWindowLost() const { return mHostWindow != 0 && mHostLost; }

void TPlatformWin32::GetNextEvent(TInputEvent* event)
{
    os::TQueuedMessage queued;
    if ((mPeers->IsQuarvMode() || IsHostedMode()) && HostWindowLost())
        return MakeEvent(event, kEventQuit, 0, 0, 0, 0);
    if (mFirstEvent) {
        mFirstEvent = false;
        mPeers->SetStateInt("sessionready", 0);
    }
    while (mPeers->QueryPauseGame()) {
        mSource->Wait(1);
        if (!mSource->PeekMessage(queued))
            continue;
        if (queued.message.message == os::kMsgQuit)
            return MakeEvent(event, kEventQuit, 0, 0, 0, 0);
        Dispatch(queued);
    }
    if (mActivationPending) {
        mActivationPending = false;
        if (!mActive)
            mPeers->ResetWorkingCount();
        return MakeEvent(event, kEventActivation, 0, 0, mActive ? 1 : 0, 0);
    }
    bool deviceValid = mPeers->IsDeviceValid();
    if (!deviceValid && mSource->RemoveMessage(os::kMsgQuit, queued))
        return MakeEvent(event, kEventQuit, 0, 0, 0, 0);
    if (!mMinimized && mActive && !deviceValid) {
        mPeers->RestoreDisplay();
        return MakeEvent(event, kEventNothing, 0, 0, 0, 0);
    }
    if (mAssetsReleased) {
        mAssetsReleased = false;
        return MakeEvent(event, kEventAssetsReleased, 0, 0, 0, 0);
    }
    if (mPaintPending) {
        mPaintPending = false;
        MakeEvent(event, kEventPaint, 0, 0, 0, 0);
        if (!mPeers->IsDeviceValid() && !mMinimized)
            mPeers->RestoreDisplay();
        return;
    }
    if (mApplicationActivationPending) {
        mApplicationActivationPending = false;
        return MakeEvent(event, kEventActivation, 0, 0, mApplicationActive ? 1 : 0, 0);
    }
    if (mClosePending) {
        mClosePending = false;
        if (mPeers->HasWindowManager())
            mPeers->UpdateWindowScript();
        return MakeEvent(event, kEventClose, 0, 0, 0, 0);
    }
    if (mMouseLeft) {
        mMouseLeft = false;
        return FillMouseEvent(event, kEventMouseLeave, 0, 0);
    }
    if (!mSource->PeekMessage(queued))
        return FrameStep(event);
    MapMessage(queued.message, event);
    // The right button of an embedded game is its own; the host must not see it (its context menu).
    uint32_t id = queued.message.message;
    bool ownRightButton = mEmbedded && (id == os::kMsgRightButtonDown || id == os::kMsgRightButtonUp) &&
                          mMainWindow && queued.message.window == mMainWindow->Id();
    if (!ownRightButton)
        Dispatch(queued);
}

void TPlatformWin32::Dispatch(const os::TQueuedMessage& queued)
{
    WindowProc(queued.message, queued.origin);
}

void TPlatformWin32::FrameStep(TInputEvent* event)
{
    if (mPeers->IsDisplayFullScreen() && mActive && !mActivationPending)
        KeepFullScreenInFront();
    mPeers->UpdateSound();
    mPeers->ShowCursorMove();
    mTaskList.RunAll(0);
    MakeEvent(event, kEventIdle, 0, 0, 0, 0);
    // The last frame event's update and render ran since the last step: a screen that moves has
    // either drawn and shown a frame since (which cleared its dirty mark) or waits to be drawn.
    const uint32_t presents = mPeers->GetPresentCount();
    const bool changing = mPeers->IsScreenDirty() || presents != mPresentsSeen;
    mPresentsSeen = presents;
    if (changing) {
        mStillWaits = 0;
        mSource->Wait(1);
        return;
    }
    mSource->Wait(mStillWaits < kStillWaitsBeforeLong ? kStillWait : kLongStillWait);
    mStillWaits = std::min(mStillWaits + 1, kStillWaitsBeforeLong);
}

void TPlatformWin32::FillMouseEvent(TInputEvent* event, int kind, int key, int modifiers)
{
    int x = 0, y = 0;
    mPeers->GetMousePosition(x, y);
    MakeEvent(event, kind, x, y, key, modifiers);
}

// A mouse message's own point, in game coordinates (the window may show the frame scaled): a click
// acts where it was pressed and released. The pointer read when the message is taken from the
// queue may have moved on since, and the desktop's pointer position can lag behind a pointer that
// was warped without a device moving it.
void TPlatformWin32::FillMouseEventAt(TInputEvent* event, const os::TMessage& message, int kind, int key,
                                      int modifiers)
{
    int x = os::PointX(message.lParam), y = os::PointY(message.lParam);
    mPeers->WindowToGame(x, y);
    MakeEvent(event, kind, x, y, key, modifiers);
}

// True when the message must be dropped: it falls within the guard time after an activating
// click, or mouse input is suspended. Button-up messages disarm the guard first.
bool TPlatformWin32::ClickFiltered(bool disarm)
{
    bool filtered = false;
    if (mClickGuardArmed) {
        if (disarm)
            mClickGuardArmed = false;
        filtered = TimeSince(mClickGuardTime, TPlatform::GetTimer()) < kClickGuardTime;
    }
    return filtered || mPeers->IsMouseInputSuspended();
}

void TPlatformWin32::ButtonDown(TInputEvent* event, const os::TMessage& message, int kind, int key, int modifiers)
{
    if (ClickFiltered(false))
        return MakeEvent(event, kEventNothing, 0, 0, 0, 0);
    if (mHostWindow != 0 && mMainWindow)
        mMainWindow->TakeFocus();
    if (mMainWindow)
        mSource->SetCapture(mMainWindow->Id());
    FillMouseEventAt(event, message, kind, key, modifiers);
}

void TPlatformWin32::ButtonUp(TInputEvent* event, const os::TMessage& message, int kind, int key)
{
    bool filtered = ClickFiltered(true);
    // Released also when the press was dropped, so a capture can never outlive its button.
    mSource->ReleaseCapture();
    if (filtered)
        return MakeEvent(event, kEventNothing, 0, 0, 0, 0);
    FillMouseEventAt(event, message, kind, key, 0);
}

void TPlatformWin32::MapMessage(const os::TMessage& message, TInputEvent* event)
{
    switch (message.message) {
    case os::kMsgKeyDown:
        return MapKeyDown(message, false, event);
    case os::kMsgSysKeyDown:
        return MapKeyDown(message, (message.lParam & os::kKeyAltContextBit) != 0, event);
    case os::kMsgKeyUp:
        return MakeEvent(event, kEventKeyUp, 0, 0, int(message.wParam), 0);
    case os::kMsgChar:
        return MapChar(message, event);
    case os::kMsgQuit:
        return MakeEvent(event, kEventQuit, 0, 0, 0, 0);
    case os::kMsgPaint:
        mHoverTracking = false;
        return MakeEvent(event, kEventPaint, 0, 0, 0, 0);
    case os::kMsgCaptureChanged:
        if (!mMainWindow || os::TWindowId(message.lParam) != mMainWindow->Id())
            return MakeEvent(event, kEventMouseLeave, 0, 0, 0, 0);
        return MakeEvent(event, kEventNothing, 0, 0, 0, 0);
    case os::kMsgMouseHover:
        mHoverTracking = mSource->TrackMouse(true, false);
        return FillMouseEventAt(event, message, kEventHover, 0, 0);
    default:
        return MapMouse(message, event);
    }
}

void TPlatformWin32::MapMouse(const os::TMessage& message, TInputEvent* event)
{
    int modifiers = MouseKeyMods(message.wParam);
    switch (message.message) {
    case os::kMsgMouseMove:
        FillMouseEventAt(event, message, kEventMouseMove, 0, 0);
        if (!mHoverTracking)
            mHoverTracking = mSource->TrackMouse(true, false);
        if (!mLeaveTracking)
            mLeaveTracking = mSource->TrackMouse(false, true);
        return;
    case os::kMsgLeftButtonDown:
        return ButtonDown(event, message, kEventLeftDown, 0, modifiers);
    case os::kMsgLeftButtonUp:
        return ButtonUp(event, message, kEventLeftUp, 0);
    case os::kMsgRightButtonDown:
        return ButtonDown(event, message, kEventButton, kButtonRightDown, modifiers);
    case os::kMsgRightButtonUp:
        return ButtonUp(event, message, kEventButton, kButtonRightUp);
    case os::kMsgMiddleButtonDown:
        return ButtonDown(event, message, kEventButton, kButtonMiddleDown, modifiers);
    case os::kMsgMiddleButtonUp:
        return ButtonUp(event, message, kEventButton, kButtonMiddleUp);
    case os::kMsgMouseWheel:
        if (ClickFiltered(false))
            return MakeEvent(event, kEventNothing, 0, 0, 0, 0);
        return FillMouseEventAt(event, message, kEventButton,
                                int16_t(os::HighWord(message.wParam)) > 0 ? kButtonWheelForward
                                                                          : kButtonWheelBackward,
                                modifiers);
    case os::kMsgXButtonDown: {
        uint64_t keys = os::LowWord(message.wParam);
        int key = (keys & os::kMouseKeyX1) ? kButtonX1Down : (keys & os::kMouseKeyX2) ? kButtonX2Down : -1;
        ButtonDown(event, message, kEventButton, key, 0);
        if (key < 0)
            MakeEvent(event, kEventNothing, 0, 0, 0, 0);
        return;
    }
    case os::kMsgXButtonUp:
        // No event of its own, but it ends the capture its press took.
        ButtonUp(event, message, kEventNothing, 0);
        return MakeEvent(event, kEventNothing, 0, 0, 0, 0);
    default:
        return MakeEvent(event, kEventNothing, 0, 0, 0, 0);
    }
}

void TPlatformWin32::MapKeyDown(const os::TMessage& message, bool altChord, TInputEvent* event)
{
    int key = int(message.wParam);
    int modifiers = 0;
    if (mSource->IsKeyDown(os::kVkControl))
        modifiers |= kModCtrl;
    if (mSource->IsKeyDown(os::kVkShift))
        modifiers |= kModShift;
    if (message.lParam & os::kKeyExtendedBit)
        modifiers |= kModExtended;
    if (!altChord) {
        // Insert types only as Shift+Insert (paste); Ctrl+Insert (copy) and the rest are dropped.
        if (key == os::kVkInsert && (modifiers & ~kModExtended) != kModShift)
            return MakeEvent(event, kEventNothing, 0, 0, 0, 0);
        return MakeEvent(event, kEventKeyDown, 0, 0, key, modifiers);
    }
    if (key == os::kVkReturn) {
        if (mEmbedded && !IsHostedMode())
            return MakeEvent(event, kEventNothing, 0, 0, 0, 0);
        if (IsHostedMode())
            SetFullScreen(!IsFullScreen());
        else
            mPeers->SetDisplayFullScreen(!mPeers->IsDisplayFullScreen());
        return MakeEvent(event, kEventFullScreen, 0, 0, mPeers->IsDisplayFullScreen() ? 1 : 0, 0);
    }
    if (key == os::kVkF1) {
        mPeers->ToggleDebugOverlay();
        return MakeEvent(event, kEventNothing, 0, 0, 0, 0);
    }
    MakeEvent(event, kEventKeyDown, 0, 0, key, modifiers | kModAlt);
}

void TPlatformWin32::MapChar(const os::TMessage& message, TInputEvent* event)
{
    uint64_t unit = message.wParam;
    if (!mUtf8Mode)
        return MakeEvent(event, kEventCharAnsi, 0, 0, int(unit), 0);
    if (IsHighSurrogate(unit)) {
        mPendingHighSurrogate = uint16_t(unit);
        return MakeEvent(event, kEventNothing, 0, 0, 0, 0);
    }
    if (IsLowSurrogate(unit)) {
        if (mPendingHighSurrogate == 0)
            return MakeEvent(event, kEventNothing, 0, 0, 0, 0);
        int codePoint = 0x10000 + ((mPendingHighSurrogate - 0xD800) << 10) + int(unit - 0xDC00);
        mPendingHighSurrogate = 0;
        return MakeEvent(event, kEventCharUnicode, 0, 0, codePoint, 0);
    }
    MakeEvent(event, kEventCharUnicode, 0, 0, int(unit), 0);
}
