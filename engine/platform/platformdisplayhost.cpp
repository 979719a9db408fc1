/*
 * Answers the display handler's questions about the main window and the run mode by reading the
 * platform object it was built with, and reshapes the window when the display mode changes.
 * Without a main window, the window getters answer null or false and ShapeWindow does nothing.
 */
#include "engine/platform/platformdisplayhost.h"

#include "engine/graphics/dxdisplayhandler.h"
#include "engine/os/window.h"
#include "engine/platform/platformwin32.h"
#include "engine/system/commandline.h"

SDL_Window* TPlatformDisplayHost::GetWindow()
{
    os::TWindow* window = mPlatform.GetMainWindow();
    return window ? window->Handle() : nullptr;
}

bool TPlatformDisplayHost::IsMinimized()
{
    os::TWindow* window = mPlatform.GetMainWindow();
    return window && window->IsMinimized();
}

bool TPlatformDisplayHost::IsForeground() { return mPlatform.IsForeground(); }
bool TPlatformDisplayHost::HasExternalParent() { return mPlatform.IsEmbedded(); }
bool TPlatformDisplayHost::IsHostedByPortal() { return IsHostedMode(); }
bool TPlatformDisplayHost::IsQuarvMode() { return mPlatform.GetPeers().IsQuarvMode(); }
bool TPlatformDisplayHost::GetViewportScale(float& factor) { return mPlatform.GetViewportScale(factor); }
void TPlatformDisplayHost::PostQuit() { mPlatform.GetMessageSource().PostQuitMessage(0); }
// Runs the engine's own restore tasks, the list that AddOwnTask fills.
void TPlatformDisplayHost::RunRestoreTasks() { mRestoreTasks.RunAll(0); }

void TPlatformDisplayHost::ShapeWindow(bool fullScreen)
{
    os::TWindow* window = mPlatform.GetMainWindow();
    if (!window)
        return;
    window->SetFullScreen(fullScreen);
    int width = 0, height = 0;
    bool full = false;
    if (TDisplayHandler* display = GetDisplayHandler())
        display->GetTargetSize(width, height, full);
    // A windowed shape takes the display handler's target size as its client area. A zero size, or
    // no display handler, keeps the window's current size.
    if (!fullScreen && width > 0 && height > 0) {
        window->SetClientSize(width, height);
        window->CentreIfInCorner();
    }
    window->Show();
    // The window is shown in either mode, but takes focus only when full screen.
    if (fullScreen)
        window->TakeFocus();
}
