#pragma once

#include <cstdint>
#include <vector>

#include "engine/os/gfx/framescaler.h"
#include "engine/os/gfx/surface.h"

struct SDL_Window;
struct SDL_Surface;

namespace gfx {

// Shows finished frames in an SDL window through its window surface. Whatever the size of the
// window's drawable, the frame is fitted into it whole (FrameFit: aspect kept, black bars) and
// scaled straight from the frame into the surface SDL shows. Main thread only, like SDL's window
// calls.
class Presenter
{
public:
    explicit Presenter(SDL_Window* window);

    SDL_Window* GetWindow() const { return mWindow; }

    // Shows `frame` (32 bits per pixel, the alpha byte not shown): the whole frame, or only what
    // the frame's rectangles `changed` cover. Lost surfaces are refused.
    Result Present(const Surface& frame, const std::vector<Rect>* changed = nullptr);
    // The window lost what it showed (another window lay over it, or it was hidden): the next
    // present shows the whole frame and its bars, whatever changed.
    void Forget() { mShown = nullptr; }
    // How the last frame was fitted into the window (window surfaces measure in window
    // coordinates).
    const FrameFit& GetFit() const { return mFit; }
    // Reads back what the window shows, for tests: ARGB pixels of the drawable's top-left
    // `width` x `height`.
    bool ReadBack(uint32_t* pixels, int width, int height);

private:
    void Scale(const Surface& frame, SDL_Surface& shown, const FrameFit& fit, const Rect& area);

    SDL_Window* mWindow;
    FrameScaler mScaler;
    FrameFit mFit;
    // The window surface the last frame went to and its size: a new one needs its bars painted.
    const SDL_Surface* mShown = nullptr;
    int mShownWidth = 0, mShownHeight = 0;
    // Drawable-sized pixels for window surfaces that are not 32-bit RGB.
    std::vector<uint32_t> mConverted;
};

}  // namespace gfx

namespace gfx {

// The pointer in desktop coordinates and the window's client area on the desktop. False when the
// video driver cannot say.
bool GetPointerOnDesktop(int& x, int& y);
bool GetWindowBounds(SDL_Window* window, Rect& bounds);

}  // namespace gfx
