#pragma once

#include <cstdint>

// One input event, as the event pump hands it to the window manager. The layout (five 32-bit
// fields in this order) is shared with code that copies events around as plain records.
struct TInputEvent
{
    int32_t kind = 0;      // one of TInputEventKind
    int32_t key = 0;       // virtual-key code, character, button code or state, by kind
    int32_t x = 0;         // game coordinates (a signed 16-bit value widened)
    int32_t y = 0;
    int32_t modifiers = 0; // TInputModifier bits
};

// Event kinds. The numbers are part of the interface (scripts and recorded input use them);
// there is no kind 16.
enum TInputEventKind : int32_t
{
    kEventIdle = 1,          // frame: no message was waiting
    kEventNothing = 2,       // message with no event, a dropped click, a display restore
    kEventClose = 3,         // close requested
    kEventQuit = 4,          // quit, or the host window vanished
    kEventLeftDown = 5,
    kEventButton = 6,        // other button or wheel; key is a TInputButton
    kEventLeftUp = 7,
    kEventMouseMove = 8,
    kEventMouseLeave = 9,    // mouse left the window, or another window took the capture
    kEventHover = 10,
    kEventKeyDown = 11,      // key = virtual-key code
    kEventKeyUp = 12,        // key = virtual-key code
    kEventCharAnsi = 13,     // key = character byte, not in UTF-8 mode
    kEventCharUnicode = 14,  // key = Unicode code point, in UTF-8 mode
    kEventPaint = 15,
    kEventAssetsReleased = 17,
    kEventActivation = 18,   // key = 1 active, 0 inactive
    kEventFullScreen = 19,   // key = full-screen state after an Alt+Enter toggle
};

// The key of a kEventButton event.
enum TInputButton : int32_t
{
    kButtonRightUp = 0,
    kButtonRightDown = 1,
    kButtonMiddleUp = 2,
    kButtonMiddleDown = 3,
    kButtonX1Down = 4,
    kButtonX2Down = 5,
    kButtonWheelForward = 6,
    kButtonWheelBackward = 7,
};

// Bits of TInputEvent::modifiers.
enum TInputModifier : int32_t
{
    kModShift = 1,
    kModCtrl = 2,
    kModAlt = 4,
    kModExtended = 8,
};

static_assert(sizeof(TInputEvent) == 5 * sizeof(int32_t), "TInputEvent is five 32-bit fields");
