#pragma once

#include "engine/base/string.h"

#include <cstdint>
#include <memory>

class TTexture;

// What the platform object, its event pump and its cursor thread ask of the display handler,
// the window manager, the sound manager, the game-state store and the portal bridge. The engine
// runner connects the real objects; without them every question has the answer of "not there",
// which is also what the headless tests start from.
//
// The cursor thread calls HasCursorTargets, IsMoviePlaying and UpdateMouseCursor from its own
// thread; an implementation makes those safe to call concurrently with the main thread.
class TPlatformPeers
{
public:
    virtual ~TPlatformPeers() = default;

    // Display handler.
    virtual bool HasDisplay() { return false; }
    virtual bool IsDeviceValid() { return true; }
    virtual void RestoreDisplay() {}
    virtual void ResetWorkingCount() {}
    // How many frames (and cursor moves) the window has shown so far.
    virtual uint32_t GetPresentCount() { return 0; }
    // Sets the display mode; the first call also runs the start-up calibrations.
    virtual bool SetDisplay(int width, int height, bool fullScreen, bool hostWindow) { return false; }
    virtual bool IsDisplayFullScreen() { return false; }
    virtual bool SetDisplayFullScreen(bool on) { return false; }
    virtual void SetVSync(bool on) {}
    virtual void ReadDesktopMode() {}
    // The software cursor's position in game coordinates.
    virtual void GetMousePosition(int& x, int& y) { x = 0; y = 0; }
    // A mouse-move point in window pixels: refresh the cursor, move the software cursor there and
    // turn the point into game coordinates in place.
    virtual void OnMouseMove(int& x, int& y) {}
    // A pointer message's point in window pixels turned into game coordinates in place.
    virtual void WindowToGame(int& x, int& y) {}
    virtual void RestoreMouseImage() {}
    // Shows a cursor move the cursor thread found (main thread, between frames).
    virtual void ShowCursorMove() {}
    virtual void SetCursorImage(const std::shared_ptr<TTexture>& texture, int hotX, int hotY) {}
    virtual void ShowMouseCursor(bool on) {}
    virtual std::shared_ptr<TTexture> LoadSystemCursorTexture() { return nullptr; }
    virtual void ToggleDebugOverlay() {}

    // Window manager.
    virtual bool HasWindowManager() { return false; }
    // Something marked the screen for drawing (the window manager's dirty flag).
    virtual bool IsScreenDirty() { return true; }
    virtual void SetDirty() {}
    // The window lost what it showed (a paint request): the next frame is shown whole.
    virtual void RepaintDisplay() {}
    virtual bool IsMouseInputSuspended() { return false; }
    // Stops a playing movie and resumes the script waiting on it.
    virtual void UpdateWindowScript() {}

    // Sound manager.
    virtual void UpdateSound() {}
    virtual void SetSoundActive(bool active) {}

    // Game-state store and portal bridge.
    virtual void SetStateInt(const TString& name, int value) {}
    virtual bool QueryPauseGame() { return false; }
    virtual bool IsQuarvMode() { return false; }
    // Up to `now`, the system milliseconds the caller read.
    virtual uint32_t GetPortalPausedTime(uint32_t now) { return 0; }

    // Cursor thread. True when both the display handler and the window manager exist.
    virtual bool HasCursorTargets() { return false; }
    virtual bool IsMoviePlaying() { return false; }
    // Moves the software cursor to the pointer; returns the new x, -1 when the pointer is outside.
    virtual int UpdateMouseCursor() { return -1; }
};
