#pragma once

#include "engine/os/messages.h"

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace os {

// Keeps SDL's video subsystem up while any holder lives.
class TVideoSession
{
public:
    TVideoSession();
    ~TVideoSession();
    TVideoSession(const TVideoSession&) = delete;
    TVideoSession& operator=(const TVideoSession&) = delete;

    bool IsReady() const { return mReady; }
    // Why the session is not ready.
    const std::string& Problem() const { return mProblem; }

private:
    bool mReady = false;
    std::string mProblem;
};

// The game's top-level window. A host program does not lend it a window of its own: it speaks to
// the game over the host channel (hostchannel.h).
class TWindow
{
public:
    // Null when no window can be made; `why` then says why.
    static std::unique_ptr<TWindow> Create(const std::string& title, int width, int height,
                                           std::string* why);
    ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    TWindowId Id() const { return mId; }
    SDL_Window* Handle() const { return mWindow; }

    void Show();
    void Hide();
    void Raise();
    void TakeFocus();
    void Minimize();
    void Restore();
    bool IsMinimized() const;
    bool IsVisible() const;
    bool SetFullScreen(bool on);
    bool IsFullScreen() const;
    void SetTitle(const std::string& utf8);
    std::string GetTitle() const;
    void SetClientSize(int width, int height);
    void GetClientSize(int& width, int& height) const;
    // A window at the top-left corner of its display (new, or back from full screen) moves to the
    // display's centre; one placed elsewhere stays.
    void CentreIfInCorner();
    // True when this window has the keyboard focus of the desktop.
    bool IsForeground() const;
    // An error box over the window, shown until the player closes it. False when none can show
    // (SDL's dummy video driver has none): the caller's log line must then say it all.
    bool ShowErrorBox(const std::string& title, const std::string& text);

private:
    TWindow() = default;

    TVideoSession mVideo;
    SDL_Window* mWindow = nullptr;
    TWindowId mId = 0;
};

bool GetDesktopSize(int& width, int& height);

bool SetClipboardText(const std::string& text);
// Empty when the clipboard holds no text.
std::string GetClipboardText();

// A cursor picture made from 32-bit pixels (0xAARRGGBB, rows top to bottom).
class TCursorImage
{
public:
    static std::unique_ptr<TCursorImage> Create(const uint32_t* pixels, int width, int height,
                                                int hotX, int hotY);
    ~TCursorImage();
    TCursorImage(const TCursorImage&) = delete;
    TCursorImage& operator=(const TCursorImage&) = delete;

    void* Handle() const { return mCursor; }

private:
    TCursorImage() = default;
    void* mCursor = nullptr;
};

// Null restores the arrow. The image must live as long as it is shown.
void SetSystemCursor(const TCursorImage* image);
void ShowSystemCursor(bool on);

} // namespace os
