#pragma once

#include "engine/os/messagesource.h"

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
    // The mouse buttons down at this moment, wherever the pointer is (SDL's button mask).
    virtual uint32_t HeldButtons() const;

private:
    void OnKey(const SDL_Event& event, bool down);
    void OnText(const char* utf8, TWindowId window);
    void OnMouseButton(const SDL_Event& event, bool down);
    void OnMouseMove(const SDL_Event& event);
    void OnWheel(const SDL_Event& event);
    void OnWindowEvent(const SDL_Event& event);
    void Post(TWindowId window, uint32_t id, uint64_t wParam, int64_t lParam);
    void PostChar(TWindowId window, uint32_t unit);
    void CheckHover(uint32_t now);

    bool mUnicodeChars;
    uint32_t mFocusGainedAt = 0;
    bool mFocusClickPending = false;
    uint32_t mLastMoveAt = 0;
    TWindowId mMouseWindow = 0;
    int64_t mLastPoint = 0;
};

// The key code of an SDL key, 0 when the key has none; `extended` tells the extended-key bit.
uint32_t VirtualKeyFromSdl(int sdlKeycode, int sdlScancode, bool& extended);

} // namespace os
