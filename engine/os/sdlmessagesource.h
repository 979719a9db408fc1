#pragma once

#include "engine/os/messagesource.h"

#include <cstddef>
#include <cstdint>

union SDL_Event;

namespace os {

// Turns SDL's events into window messages: key codes, key-message bits, mouse-key flags and
// packed points as the engine's message tables read them, and text as UTF-16 character
// messages (or ANSI bytes outside Unicode mode).
class TSdlMessageSource : public TMessageSource
{
public:
    explicit TSdlMessageSource(bool unicodeChars);

    void SetUnicodeChars(bool on) override { mUnicodeChars = on; }
    void Wait(uint32_t milliseconds) override;

    // Exposed for tests: translates one event as the pump would.
    void Translate(const SDL_Event& event);

protected:
    void Pump() override;
    void OnCaptureChanged(bool captured) override;

private:
    void OnKey(const SDL_Event& event, bool down);
    void OnText(const char* utf8, TWindowId window);
    void OnMouseButton(const SDL_Event& event, bool down);
    bool IsActivatingPress(const SDL_Event& event);
    bool FocusQueuedWith(uint32_t pressedAt);
    void OnMouseMove(const SDL_Event& event);
    void OnWheel(const SDL_Event& event);
    void OnWindowEvent(const SDL_Event& event);
    void Post(TWindowId window, uint32_t id, uint64_t wParam, int64_t lParam);
    void PostChar(TWindowId window, uint32_t unit);
    void CheckHover(uint32_t now);

    bool mUnicodeChars;
    // The events SDL queued after the one being translated, in the same read (Pump).
    const SDL_Event* mQueuedAfter = nullptr;
    size_t mQueuedAfterCount = 0;
    uint32_t mFocusGainedAt = 0;
    bool mFocusClickPending = false;  // the focus came first: the next button event may be its press
    bool mFocusClickTaken = false;    // its press came first and was taken ahead of the focus
    uint32_t mLastMoveAt = 0;
    TWindowId mMouseWindow = 0;
    int64_t mLastPoint = 0;
};

// The key code of an SDL key, 0 when the key has none; `extended` tells the extended-key bit.
uint32_t VirtualKeyFromSdl(int sdlKeycode, int sdlScancode, bool& extended);

} // namespace os
