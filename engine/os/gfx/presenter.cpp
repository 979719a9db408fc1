#include "engine/os/gfx/presenter.h"

#include <SDL.h>

namespace gfx {

namespace {

bool SameFit(const FrameFit& a, const FrameFit& b)
{
    return a.frameWidth == b.frameWidth && a.frameHeight == b.frameHeight && a.dest.left == b.dest.left &&
           a.dest.top == b.dest.top && a.dest.right == b.dest.right && a.dest.bottom == b.dest.bottom;
}

SDL_Rect ToSdl(const Rect& r) { return {r.left, r.top, r.Width(), r.Height()}; }

}  // namespace

Presenter::Presenter(SDL_Window* window) : mWindow(window)
{
    // The frame is made in memory: shown through the window surface it goes to the X server in
    // shared memory. SDL's accelerated stand-in for that surface adds a texture upload and a GL
    // pass, which without a GPU (Xvfb, many virtual machines) costs more than the frame itself.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

Result Presenter::Present(const Surface& frame, const std::vector<Rect>* changed)
{
    if (frame.IsLost())
        return Result::SurfaceLost;
    if (!mWindow || BytesPerPixel(frame.GetFormat()) != 4)
        return Result::NotAvailable;
    SDL_Surface* shown = SDL_GetWindowSurface(mWindow);
    if (!shown)
        return Result::NotAvailable;
    const FrameFit fit = FrameFit::Make(frame.Width(), frame.Height(), shown->w, shown->h);
    const bool fresh = shown != mShown || shown->w != mShownWidth || shown->h != mShownHeight || !SameFit(fit, mFit);
    mFit = fit;
    if (SDL_MUSTLOCK(shown) && SDL_LockSurface(shown) != 0)
        return Result::NotAvailable;
    std::vector<SDL_Rect> rects;
    if (fresh || !changed) {
        if (fresh)
            SDL_FillRect(shown, nullptr, SDL_MapRGB(shown->format, 0, 0, 0));  // the bars
        Scale(frame, *shown, fit, fit.dest);
        rects.push_back({0, 0, shown->w, shown->h});
    } else {
        for (const Rect& r : *changed) {
            const Rect area = fit.ToDrawable(r);
            if (area.IsEmpty())
                continue;
            Scale(frame, *shown, fit, area);
            rects.push_back(ToSdl(area));
        }
    }
    if (SDL_MUSTLOCK(shown))
        SDL_UnlockSurface(shown);
    mShown = shown;
    mShownWidth = shown->w;
    mShownHeight = shown->h;
    if (!rects.empty() && SDL_UpdateWindowSurfaceRects(mWindow, rects.data(), static_cast<int>(rects.size())) != 0)
        return Result::NotAvailable;
    return Result::Ok;
}

// Window surfaces of 32-bit RGB take the scaled pixels as they are (the alpha byte is not shown);
// others get them through a conversion of the area.
void Presenter::Scale(const Surface& frame, SDL_Surface& shown, const FrameFit& fit, const Rect& area)
{
    auto* pixels = static_cast<uint8_t*>(shown.pixels);
    if (shown.format->format == SDL_PIXELFORMAT_RGB888) {
        mScaler.Scale(fit, frame.Row(0), frame.Pitch(), pixels, shown.pitch, area);
        return;
    }
    const int width = shown.w;
    mConverted.resize(static_cast<size_t>(width) * shown.h);
    mScaler.Scale(fit, frame.Row(0), frame.Pitch(), reinterpret_cast<uint8_t*>(mConverted.data()), width * 4, area);
    const Rect part = Intersect(area, fit.dest);
    SDL_ConvertPixels(part.Width(), part.Height(), SDL_PIXELFORMAT_RGB888,
                      &mConverted[static_cast<size_t>(part.top) * width + part.left], width * 4, shown.format->format,
                      pixels + static_cast<ptrdiff_t>(part.top) * shown.pitch + part.left * shown.format->BytesPerPixel,
                      shown.pitch);
}

bool Presenter::ReadBack(uint32_t* pixels, int width, int height)
{
    SDL_Surface* shown = mWindow ? SDL_GetWindowSurface(mWindow) : nullptr;
    if (!shown || width > shown->w || height > shown->h)
        return false;
    return SDL_ConvertPixels(width, height, shown->format->format, shown->pixels, shown->pitch,
                             SDL_PIXELFORMAT_ARGB8888, pixels, width * 4) == 0;
}

}  // namespace gfx

namespace gfx {

bool GetPointerOnDesktop(int& x, int& y)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    SDL_GetGlobalMouseState(&x, &y);
    return true;
}

bool GetWindowBounds(SDL_Window* window, Rect& bounds)
{
    if (!window)
        return false;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    bounds = {x, y, x + w, y + h};
    return true;
}

}  // namespace gfx
