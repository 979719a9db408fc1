#pragma once

#include "engine/graphics/displayhost.h"

class TPlatformWin32;
class TTaskList;

// The display's view of the running program: the platform object's main window, its state and
// the engine's restore tasks.
class TPlatformDisplayHost : public TDisplayHost
{
public:
    TPlatformDisplayHost(TPlatformWin32& platform, TTaskList& restoreTasks)
        : mPlatform(platform), mRestoreTasks(restoreTasks)
    {
    }

    SDL_Window* GetWindow() override;
    bool IsMinimized() override;
    bool IsForeground() override;
    bool HasExternalParent() override;
    bool IsHostedByPortal() override;
    bool IsQuarvMode() override;
    bool GetViewportScale(float& factor) override;
    void PostQuit() override;
    void ShapeWindow(bool fullScreen) override;
    void RunRestoreTasks() override;

private:
    TPlatformWin32& mPlatform;
    TTaskList& mRestoreTasks;
};
