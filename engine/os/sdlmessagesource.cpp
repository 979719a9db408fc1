#include "engine/os/sdlmessagesource.h"

#include <SDL.h>

#include <utility>
#include <vector>

#include "engine/os/signals.h"

namespace os {
namespace {

// The press that activated the window and its focus event come from one read of the display
// server's events, so SDL gives them one timestamp (a millisecond apart when the read is split); a
// hand's click after a focus from the keyboard comes tens of milliseconds later at the soonest.
constexpr uint32_t kSameRead = 10;
constexpr uint32_t kHoverTime = 400;

struct TKeyRow
{
    SDL_Scancode scancode;
    uint32_t vk;
    bool extended;
};

// Keys whose code does not follow from the character they type.
const TKeyRow kKeyTable[] = {
    {SDL_SCANCODE_BACKSPACE, kVkBack, false},       {SDL_SCANCODE_TAB, kVkTab, false},
    {SDL_SCANCODE_RETURN, kVkReturn, false},        {SDL_SCANCODE_KP_ENTER, kVkReturn, true},
    {SDL_SCANCODE_LSHIFT, kVkShift, false},         {SDL_SCANCODE_RSHIFT, kVkShift, false},
    {SDL_SCANCODE_LCTRL, kVkControl, false},        {SDL_SCANCODE_RCTRL, kVkControl, true},
    {SDL_SCANCODE_LALT, kVkMenu, false},            {SDL_SCANCODE_RALT, kVkMenu, true},
    {SDL_SCANCODE_PAUSE, kVkPause, false},          {SDL_SCANCODE_CAPSLOCK, kVkCapital, false},
    {SDL_SCANCODE_ESCAPE, kVkEscape, false},        {SDL_SCANCODE_SPACE, kVkSpace, false},
    {SDL_SCANCODE_PAGEUP, kVkPrior, true},          {SDL_SCANCODE_PAGEDOWN, kVkNext, true},
    {SDL_SCANCODE_END, kVkEnd, true},               {SDL_SCANCODE_HOME, kVkHome, true},
    {SDL_SCANCODE_LEFT, kVkLeft, true},             {SDL_SCANCODE_UP, kVkUp, true},
    {SDL_SCANCODE_RIGHT, kVkRight, true},           {SDL_SCANCODE_DOWN, kVkDown, true},
    {SDL_SCANCODE_PRINTSCREEN, kVkSnapshot, true},  {SDL_SCANCODE_INSERT, kVkInsert, true},
    {SDL_SCANCODE_DELETE, kVkDelete, true},         {SDL_SCANCODE_LGUI, kVkLeftWin, true},
    {SDL_SCANCODE_RGUI, kVkRightWin, true},         {SDL_SCANCODE_APPLICATION, kVkApps, true},
    {SDL_SCANCODE_KP_MULTIPLY, kVkMultiply, false}, {SDL_SCANCODE_KP_PLUS, kVkAdd, false},
    {SDL_SCANCODE_KP_MINUS, kVkSubtract, false},    {SDL_SCANCODE_KP_PERIOD, kVkDecimal, false},
    {SDL_SCANCODE_KP_DIVIDE, kVkDivide, true},      {SDL_SCANCODE_NUMLOCKCLEAR, kVkNumLock, true},
    {SDL_SCANCODE_SCROLLLOCK, kVkScroll, false},    {SDL_SCANCODE_SEMICOLON, kVkOem1, false},
    {SDL_SCANCODE_EQUALS, kVkOemPlus, false},       {SDL_SCANCODE_COMMA, kVkOemComma, false},
    {SDL_SCANCODE_MINUS, kVkOemMinus, false},       {SDL_SCANCODE_PERIOD, kVkOemPeriod, false},
    {SDL_SCANCODE_SLASH, kVkOem2, false},           {SDL_SCANCODE_GRAVE, kVkOem3, false},
    {SDL_SCANCODE_LEFTBRACKET, kVkOem4, false},     {SDL_SCANCODE_BACKSLASH, kVkOem5, false},
    {SDL_SCANCODE_RIGHTBRACKET, kVkOem6, false},    {SDL_SCANCODE_APOSTROPHE, kVkOem7, false},
    {SDL_SCANCODE_NONUSBACKSLASH, kVkOem102, false},
};

uint32_t MouseKeys()
{
    uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
    SDL_Keymod mods = SDL_GetModState();
    uint32_t keys = 0;
    if (buttons & SDL_BUTTON_LMASK) keys |= kMouseKeyLeft;
    if (buttons & SDL_BUTTON_RMASK) keys |= kMouseKeyRight;
    if (buttons & SDL_BUTTON_MMASK) keys |= kMouseKeyMiddle;
    if (buttons & SDL_BUTTON_X1MASK) keys |= kMouseKeyX1;
    if (buttons & SDL_BUTTON_X2MASK) keys |= kMouseKeyX2;
    if (mods & KMOD_SHIFT) keys |= kMouseKeyShift;
    if (mods & KMOD_CTRL) keys |= kMouseKeyControl;
    return keys;
}

// Alt held without AltGr; AltGr types characters and is not a menu chord.
bool AltChord(uint16_t mods)
{
    return (mods & KMOD_LALT) != 0 || ((mods & KMOD_RALT) != 0 && (mods & KMOD_CTRL) == 0);
}

} // namespace

uint32_t VirtualKeyFromSdl(int sdlKeycode, int sdlScancode, bool& extended)
{
    extended = false;
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z)
        return kVkA + uint32_t(sdlKeycode - SDLK_a);
    if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9)
        return kVk0 + uint32_t(sdlKeycode - SDLK_0);
    if (sdlScancode >= SDL_SCANCODE_F1 && sdlScancode <= SDL_SCANCODE_F12)
        return kVkF1 + uint32_t(sdlScancode - SDL_SCANCODE_F1);
    if (sdlScancode >= SDL_SCANCODE_F13 && sdlScancode <= SDL_SCANCODE_F24)
        return kVkF1 + 12 + uint32_t(sdlScancode - SDL_SCANCODE_F13);
    if (sdlScancode >= SDL_SCANCODE_KP_1 && sdlScancode <= SDL_SCANCODE_KP_9)
        return kVkNumpad0 + 1 + uint32_t(sdlScancode - SDL_SCANCODE_KP_1);
    if (sdlScancode == SDL_SCANCODE_KP_0)
        return kVkNumpad0;
    // Letters and digits by position when the layout gives no Latin character.
    if (sdlScancode >= SDL_SCANCODE_A && sdlScancode <= SDL_SCANCODE_Z)
        return kVkA + uint32_t(sdlScancode - SDL_SCANCODE_A);
    if (sdlScancode >= SDL_SCANCODE_1 && sdlScancode <= SDL_SCANCODE_9)
        return kVk0 + 1 + uint32_t(sdlScancode - SDL_SCANCODE_1);
    if (sdlScancode == SDL_SCANCODE_0)
        return kVk0;
    for (const TKeyRow& row : kKeyTable) {
        if (row.scancode == sdlScancode) {
            extended = row.extended;
            return row.vk;
        }
    }
    return 0;
}

TSdlMessageSource::TSdlMessageSource(bool unicodeChars) : mUnicodeChars(unicodeChars)
{
    InstallQuitSignals();
    SDL_StartTextInput();
}

void TSdlMessageSource::Wait(uint32_t milliseconds)
{
    if (SDL_WasInit(SDL_INIT_EVENTS))
        SDL_WaitEventTimeout(nullptr, static_cast<int>(milliseconds));
    else
        SDL_Delay(milliseconds);
}

// Everything SDL has is taken before any of it is translated: a press may need to see the focus
// event queued behind it.
void TSdlMessageSource::Pump()
{
    std::vector<SDL_Event> events;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        events.push_back(event);
    for (size_t i = 0; i < events.size(); ++i) {
        mQueuedAfter = events.data() + i + 1;
        mQueuedAfterCount = events.size() - i - 1;
        Translate(events[i]);
    }
    mQueuedAfter = nullptr;
    mQueuedAfterCount = 0;
    while (TakeQuitSignal())
        PostQuitMessage(0);
    CheckHover(SDL_GetTicks());
}

void TSdlMessageSource::OnCaptureChanged(bool captured)
{
    SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
}

void TSdlMessageSource::Post(TWindowId window, uint32_t id, uint64_t wParam, int64_t lParam)
{
    TMessage message;
    message.window = window;
    message.message = id;
    message.wParam = wParam;
    message.lParam = lParam;
    Enqueue(message);
}

void TSdlMessageSource::Translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN: OnKey(event, true); break;
    case SDL_KEYUP: OnKey(event, false); break;
    case SDL_TEXTINPUT: OnText(event.text.text, event.text.windowID); break;
    case SDL_MOUSEBUTTONDOWN: OnMouseButton(event, true); break;
    case SDL_MOUSEBUTTONUP: OnMouseButton(event, false); break;
    case SDL_MOUSEMOTION: OnMouseMove(event); break;
    case SDL_MOUSEWHEEL: OnWheel(event); break;
    case SDL_WINDOWEVENT: OnWindowEvent(event); break;
    // SIGTERM, SIGINT and SIGHUP arrive as quit requests too (signals.h): nobody is there to
    // answer a question, so the game ends at once, saving as it goes. Closing the window is a
    // request of its own, which the game may ask about.
    case SDL_QUIT: PostQuitMessage(0); break;
    case SDL_DISPLAYEVENT: Post(0, kMsgDisplayChange, 0, 0); break;
    default: break;
    }
}

void TSdlMessageSource::OnKey(const SDL_Event& event, bool down)
{
    bool extended = false;
    uint32_t vk = VirtualKeyFromSdl(event.key.keysym.sym, event.key.keysym.scancode, extended);
    if (vk == 0)
        return;
    uint16_t mods = event.key.keysym.mod;
    bool alt = AltChord(mods) || (vk == kVkMenu && down);
    int64_t lParam = 1; // repeat count
    if (extended)
        lParam |= kKeyExtendedBit;
    if (alt)
        lParam |= kKeyAltContextBit;
    if (event.key.repeat)
        lParam |= int64_t(1) << 30;
    if (!down)
        lParam |= (int64_t(1) << 30) | (int64_t(1) << 31);
    uint32_t id = alt ? (down ? kMsgSysKeyDown : kMsgSysKeyUp) : (down ? kMsgKeyDown : kMsgKeyUp);
    Post(event.key.windowID, id, vk, lParam);

    // The control characters a keyboard types but SDL reports no text for.
    if (!down || alt)
        return;
    bool ctrl = (mods & KMOD_CTRL) != 0 && (mods & KMOD_ALT) == 0; // AltGr is Ctrl+Alt
    if (vk == kVkBack || vk == kVkTab || vk == kVkReturn || vk == kVkEscape)
        PostChar(event.key.windowID, vk);
    else if (ctrl && vk >= kVkA && vk <= kVkA + 25)
        PostChar(event.key.windowID, vk - kVkA + 1);
}

void TSdlMessageSource::PostChar(TWindowId window, uint32_t unit)
{
    Post(window, kMsgChar, unit, 1);
}

void TSdlMessageSource::OnText(const char* utf8, TWindowId window)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        uint32_t cp = 0;
        int extra = 0;
        if (*p < 0x80) { cp = *p; }
        else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; extra = 1; }
        else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; extra = 2; }
        else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; extra = 3; }
        else { ++p; continue; }
        ++p;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p)
            cp = (cp << 6) | (*p & 0x3F);
        if (extra > 0)
            continue; // truncated sequence
        if (!mUnicodeChars) {
            PostChar(window, cp < 0x100 ? cp : '?');
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            PostChar(window, 0xD800 + (cp >> 10));
            PostChar(window, 0xDC00 + (cp & 0x3FF));
        } else {
            PostChar(window, cp);
        }
    }
}

void TSdlMessageSource::OnMouseButton(const SDL_Event& event, bool down)
{
    const auto& b = event.button;
    int64_t point = PackPoint(b.x, b.y);
    if (IsActivatingPress(event))
        Post(b.windowID, kMsgMouseActivate, 0, 0);
    uint32_t keys = MouseKeys();
    switch (b.button) {
    case SDL_BUTTON_LEFT:
        Post(b.windowID, down ? kMsgLeftButtonDown : kMsgLeftButtonUp, keys, point);
        break;
    case SDL_BUTTON_RIGHT:
        Post(b.windowID, down ? kMsgRightButtonDown : kMsgRightButtonUp, keys, point);
        break;
    case SDL_BUTTON_MIDDLE:
        Post(b.windowID, down ? kMsgMiddleButtonDown : kMsgMiddleButtonUp, keys, point);
        break;
    case SDL_BUTTON_X1:
    case SDL_BUTTON_X2: {
        uint64_t which = b.button == SDL_BUTTON_X1 ? kXButton1 : kXButton2;
        Post(b.windowID, down ? kMsgXButtonDown : kMsgXButtonUp, (which << 16) | keys, point);
        break;
    }
    default:
        break;
    }
}

// A window manager gives the focus on the press that activates the window and passes that press
// on in the same breath: SDL queues the two together, in either order. The first button event after
// a focus event is that press when it came with it; a press queued ahead of the focus is when the
// focus follows it in the same read. Anything later is a click of its own, also one that waited in
// the queue behind the focus while the loop was busy.
bool TSdlMessageSource::IsActivatingPress(const SDL_Event& event)
{
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    if (std::exchange(mFocusClickPending, false))
        return down && event.button.timestamp - mFocusGainedAt <= kSameRead;
    return down && FocusQueuedWith(event.button.timestamp);
}

// The focus event queued behind this press, before any other press or focus change, came with it.
bool TSdlMessageSource::FocusQueuedWith(uint32_t pressedAt)
{
    for (size_t i = 0; i < mQueuedAfterCount; ++i) {
        const SDL_Event& next = mQueuedAfter[i];
        if (next.type == SDL_MOUSEBUTTONDOWN)
            return false;
        if (next.type != SDL_WINDOWEVENT)
            continue;
        if (next.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            return false;
        if (next.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            mFocusClickTaken = next.window.timestamp - pressedAt <= kSameRead;
            return mFocusClickTaken;
        }
    }
    return false;
}

void TSdlMessageSource::OnMouseMove(const SDL_Event& event)
{
    mLastMoveAt = event.motion.timestamp;
    mMouseWindow = event.motion.windowID;
    mLastPoint = PackPoint(event.motion.x, event.motion.y);
    Post(event.motion.windowID, kMsgMouseMove, MouseKeys(), mLastPoint);
}

void TSdlMessageSource::OnWheel(const SDL_Event& event)
{
    int steps = event.wheel.y;
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        steps = -steps;
    if (steps == 0)
        return;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    uint64_t delta = uint16_t(int16_t(steps * kWheelDelta));
    Post(event.wheel.windowID, kMsgMouseWheel, (delta << 16) | MouseKeys(), PackPoint(x, y));
}

// A hover message once the mouse has rested in the window for a while after tracking was asked.
void TSdlMessageSource::CheckHover(uint32_t now)
{
    if (!IsTrackingHover() || mMouseWindow == 0 || now - mLastMoveAt < kHoverTime)
        return;
    Post(mMouseWindow, kMsgMouseHover, MouseKeys(), mLastPoint);
    mLastMoveAt = now; // one hover per rest; a new request waits for the next rest
}

void TSdlMessageSource::OnWindowEvent(const SDL_Event& event)
{
    const auto& w = event.window;
    switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE:
        Post(w.windowID, kMsgClose, 0, 0);
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
        Post(w.windowID, kMsgPaint, 0, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        Post(w.windowID, kMsgSize, kSizeMinimized, 0);
        Post(w.windowID, kMsgWindowPosChanged, 0, 0);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: {
        SDL_Window* window = SDL_GetWindowFromID(w.windowID);
        int width = 1, height = 1, x = 0, y = 0;
        if (window) {
            SDL_GetWindowSize(window, &width, &height);
            SDL_GetWindowPosition(window, &x, &y);
        }
        Post(w.windowID, kMsgSize,
             w.event == SDL_WINDOWEVENT_RESTORED ? kSizeRestored : kSizeMaximized, 0);
        Post(w.windowID, kMsgWindowPosChanged,
             (uint64_t(uint16_t(width)) << 16) | uint16_t(height), PackPoint(x, y));
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // A focus from the keyboard or from the pointer moving in has no press of its own: the
        // first press after it is a click unless it came in the same read (IsActivatingPress).
        mFocusGainedAt = w.timestamp;
        mFocusClickPending = !std::exchange(mFocusClickTaken, false);
        Post(w.windowID, kMsgActivateApp, 1, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        mFocusClickPending = false;
        mFocusClickTaken = false;
        Post(w.windowID, kMsgActivateApp, 0, 0);
        break;
    case SDL_WINDOWEVENT_ENTER:
        mMouseWindow = w.windowID;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        mMouseWindow = 0;
        if (IsTrackingLeave())
            Post(w.windowID, kMsgMouseLeave, 0, 0);
        break;
    default:
        break;
    }
}

} // namespace os
