#pragma once

#include <cstdint>

struct SDL_Window;

// What the display asks of the rest of the engine: the platform window and its state, message
// boxes and process exit, the windows it shows, the asset manager and the settings. The default
// answers reach the real objects where they exist (asset manager, the registered screen content,
// settings, engine timer) and otherwise describe an active, visible, unhosted window; the engine runner
// gives the display a host built on the platform object, tests give it a scripted one.
class TDisplayHost
{
public:
    virtual ~TDisplayHost() = default;

    // The game window; null leaves the display without a window (frames are drawn, not shown).
    virtual SDL_Window* GetWindow() { return nullptr; }
    virtual bool IsMinimized() { return false; }
    // Active: the window is the active window (and, while an activation is pending, so is the
    // application). Foreground: it is the desktop's foreground window.
    virtual bool IsActive() { return true; }
    virtual bool IsForeground() { return true; }
    // The game runs inside a host program's window; and whether that window still exists.
    virtual bool HasExternalParent() { return false; }
    virtual bool ExternalParentExists() { return true; }
    // Hosted by a game portal (command line "-pq="), and the portal edition that is always windowed.
    virtual bool IsHostedByPortal() { return false; }
    virtual bool IsQuarvMode() { return false; }
    // The factor by which the game's drawing is scaled into the window, when it is.
    virtual bool GetViewportScale(float& factor) { return false; }
    // Render-target passes draw unscaled: the scale is suspended for their duration.
    virtual void SuspendViewportScale(bool suspended) {}

    virtual void ShowMessageBox(const char* text, const char* title) {}
    virtual void ExitProcess(int code);
    virtual void PostQuit() {}
    // Puts the window into full-screen or windowed shape, shows it and, full screen, activates it.
    virtual void ShapeWindow(bool fullScreen) {}

    virtual void SetDirty();
    virtual bool IsMoviePlaying();
    virtual void ReleaseAssets();
    virtual void RestoreAllAssets();
    // The platform's task list, run once after the display and the assets were restored.
    virtual void RunRestoreTasks() {}
    virtual void RenderTargetsDropped() {}
    // Sets the platform cursor to the system cursor with the given hot spot.
    virtual void UseSystemCursor(int hotX, int hotY) {}
    // The platform's setting that our cursor image replaces the system arrow.
    virtual bool HideSystemCursor() { return true; }
    virtual void SetSetting(const char* name, const char* value);
    virtual uint32_t GetTimer();
    virtual void Sleep(int ms);
};
