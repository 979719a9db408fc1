#include "engine/os/window.h"

#include <SDL.h>

#include <cstring>

#include "engine/os/signals.h"

namespace os {

namespace {

// SDL falls back to a driver that draws into memory when no display answers; the game would then
// run where nobody sees it. Such a driver is used only when SDL_VIDEODRIVER asks for it (tests).
bool DrawsNowhere(const char* driver)
{
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool DriverRequested()
{
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked && *asked;
}

// A busy X server now and then hangs up a new connection before its set-up is answered.
constexpr int kDisplayAttempts = 3;
constexpr unsigned kDisplayRetryMs = 200;

} // namespace

TVideoSession::TVideoSession()
{
    // The game decides when a close request ends it; SDL must not turn one into a quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A click that activates the window is filtered by the engine, not dropped by SDL.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    for (int attempt = 1; attempt <= kDisplayAttempts; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            mProblem = SDL_GetError();
            return;
        }
        if (!DrawsNowhere(SDL_GetCurrentVideoDriver()) || DriverRequested()) {
            mReady = true;
            return;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (attempt < kDisplayAttempts)
            SDL_Delay(kDisplayRetryMs);
    }
    const char* display = SDL_getenv("DISPLAY");
    mProblem = std::string("no display could be opened (DISPLAY=") + (display ? display : "") + ")";
}

TVideoSession::~TVideoSession()
{
    if (mReady)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<TWindow> TWindow::Create(const std::string& title, int width, int height,
                                         std::string* why)
{
    std::unique_ptr<TWindow> window(new TWindow);
    if (!window->mVideo.IsReady()) {
        if (why)
            *why = window->mVideo.Problem();
        return nullptr;
    }
    window->mWindow = SDL_CreateWindow(title.c_str(), 0, 0, width, height, SDL_WINDOW_HIDDEN);
    if (!window->mWindow) {
        if (why)
            *why = SDL_GetError();
        return nullptr;
    }
    window->mId = SDL_GetWindowID(window->mWindow);
    return window;
}

TWindow::~TWindow()
{
    if (mWindow)
        SDL_DestroyWindow(mWindow);
}

void TWindow::Show() { SDL_ShowWindow(mWindow); }
void TWindow::Hide() { SDL_HideWindow(mWindow); }
void TWindow::Raise() { SDL_RaiseWindow(mWindow); }
void TWindow::TakeFocus() { SDL_SetWindowInputFocus(mWindow); }
void TWindow::Minimize() { SDL_MinimizeWindow(mWindow); }
void TWindow::Restore() { SDL_RestoreWindow(mWindow); }

bool TWindow::IsMinimized() const
{
    return (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_MINIMIZED) != 0;
}

bool TWindow::IsVisible() const
{
    return (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_SHOWN) != 0;
}

// Full screen is the desktop's: the window asks the window manager to cover the display it is on,
// and takes the display's place and size itself first, for a desktop where no window manager acts
// on that request.
bool TWindow::SetFullScreen(bool on)
{
    SDL_Rect display;
    if (on && !IsFullScreen() && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(mWindow), &display) == 0) {
        SDL_SetWindowPosition(mWindow, display.x, display.y);
        SDL_SetWindowSize(mWindow, display.w, display.h);
    }
    return SDL_SetWindowFullscreen(mWindow, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool TWindow::IsFullScreen() const
{
    return (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

void TWindow::SetTitle(const std::string& utf8) { SDL_SetWindowTitle(mWindow, utf8.c_str()); }

std::string TWindow::GetTitle() const { return SDL_GetWindowTitle(mWindow); }

void TWindow::SetClientSize(int width, int height) { SDL_SetWindowSize(mWindow, width, height); }

void TWindow::GetClientSize(int& width, int& height) const
{
    SDL_GetWindowSize(mWindow, &width, &height);
}

void TWindow::CentreIfInCorner()
{
    SDL_Rect display;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(mWindow), &display) != 0)
        return;
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(mWindow, &x, &y);
    if (x != display.x || y != display.y)
        return;
    SDL_GetWindowSize(mWindow, &width, &height);
    SDL_SetWindowPosition(mWindow, display.x + (display.w - width) / 2, display.y + (display.h - height) / 2);
}

bool TWindow::IsForeground() const
{
    return (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool TWindow::ShowErrorBox(const std::string& title, const std::string& text)
{
    // A headless run (SDL's dummy driver) has no box to show, and one that SDL found on some
    // display all the same would wait for a click that never comes.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0)
        return false;
    TBlockingBox blocking;
    bool shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), mWindow) == 0;
    // A quit signal ends the box before the player does; it was shown all the same.
    return shown || QuitSignalled();
}

bool GetDesktopSize(int& width, int& height)
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return false;
    width = mode.w;
    height = mode.h;
    return true;
}

bool SetClipboardText(const std::string& text)
{
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::string GetClipboardText()
{
    if (!SDL_HasClipboardText())
        return {};
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

std::unique_ptr<TCursorImage> TCursorImage::Create(const uint32_t* pixels, int width, int height,
                                                   int hotX, int hotY)
{
    if (!pixels || width <= 0 || height <= 0)
        return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(pixels), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    if (!cursor)
        return nullptr;
    std::unique_ptr<TCursorImage> image(new TCursorImage);
    image->mCursor = cursor;
    return image;
}

TCursorImage::~TCursorImage()
{
    if (SDL_GetCursor() == mCursor)
        SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(static_cast<SDL_Cursor*>(mCursor));
}

void SetSystemCursor(const TCursorImage* image)
{
    SDL_SetCursor(image ? static_cast<SDL_Cursor*>(image->Handle()) : SDL_GetDefaultCursor());
}

void ShowSystemCursor(bool on) { SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); }

} // namespace os
