#pragma once

class TString;
class TTask;

// What the window manager needs of the engine object and its display beyond the timer: pacing
// facts for the render step, the platform task list and the quit request.
class TWindowManagerPlatform
{
public:
    virtual ~TWindowManagerPlatform() = default;

    // The main window is the foreground window.
    virtual bool IsForeground() const = 0;
    // Hosted by a portal ("-pq=" on the command line) or embedded in a host window ("-wnd="):
    // the program keeps its full frame rate in the background.
    virtual bool IsHostedOrEmbedded() const = 0;
    // The display has its primary surface; nothing can be drawn before.
    virtual bool HasPrimarySurface() const = 0;
    // The display is set up, so tasks that wait for the render step may run.
    virtual bool IsDisplayReady() const = 0;
    virtual bool IsDeviceValid() const = 0;
    // Runs the platform task list in the render pass (mode 1).
    virtual void RunRenderTasks() = 0;
    virtual void AddTask(TTask* task) = 0;
    virtual void PostQuit(int exitCode) = 0;
    // Opens a web or mail address in the desktop's program for it; nothing opens without a desktop.
    virtual bool OpenURL(const TString& url) { return false; }
};
