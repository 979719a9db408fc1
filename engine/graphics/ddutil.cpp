/*
 * Creates and runs the display. CreateFullScreenDisplay and CreateWindowedDisplay each first drop
 * any earlier objects, honour an injected driver fault and pick the depth; CreateSurfaces then
 * makes the 32-bit back buffer, cleared to opaque black, and a presenter when a window is given.
 * Present paces presents to the refresh rate, restores a lost back buffer, hands the buffer to the
 * presenter, counts each successful present and copies the presenter's fit. ToFrame and FromFrame
 * read that fit under the same mutex, so any thread may map points.
 */
#include "engine/graphics/ddutil.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "engine/os/gfx/driver.h"
#include "engine/system/log.h"

namespace {

// With OSTRAND_PRESENT_COUNT naming a file in the environment, the file always holds the number of
// presents made so far, for the end-to-end runs that measure the frame rate from outside.
void NotePresentCount(uint32_t count)
{
    // Opened once, on the first call, and left open; without the variable or when fopen fails,
    // every call returns at once.
    static std::FILE* const file = [] {
        const char* path = std::getenv("OSTRAND_PRESENT_COUNT");
        return path ? std::fopen(path, "w") : nullptr;
    }();
    if (!file)
        return;
    // Rewinding and writing ten digits wide overwrites the old number in place, since any uint32_t
    // fits in ten digits, so the file holds only the latest count.
    std::rewind(file);
    std::fprintf(file, "%10u\n", count);
    // Flushing lets an outside reader see the count right away.
    std::fflush(file);
}

}  // namespace

CDisplay::~CDisplay()
{
    DestroyObjects();
}

void CDisplay::DestroyObjects()
{
    mPresenter.reset();
    mBack.reset();
}

gfx::Result CDisplay::CreateSurfaces(SDL_Window* window, int width, int height, bool videoMemory)
{
    gfx::Driver& driver = gfx::Driver::Get();
    // The back buffer is always made in this format, whatever mBits says.
    gfx::Result r = driver.CreateSurface(width, height, gfx::Format::A8R8G8B8, videoMemory, mBack);
    if (!gfx::Succeeded(r)) {
        // On failure the presenter goes too; mWindow and the owner thread keep their earlier
        // values.
        DestroyObjects();
        return r;
    }
    mWindow = window;
    mOwnerThread = std::this_thread::get_id();
    if (window)
        mPresenter = std::make_unique<gfx::Presenter>(window);
    mBack->Fill(nullptr, 0xFF000000u);
    mCreatedOnce = true;
    return gfx::Result::Ok;
}

gfx::Result CDisplay::CreateFullScreenDisplay(SDL_Window* window, int width, int height, int bits, uint32_t attempt)
{
    DestroyObjects();
    gfx::Driver& driver = gfx::Driver::Get();
    // An injected fault fails the call before any surface is made.
    if (gfx::Driver::Take(driver.faults.failFullScreen)) {
        Log("Failed to create screen at %d bpp.", bits);
        return gfx::Result::NotAvailable;
    }
    // Cards with little memory get the 16-bit mode whatever was asked.
    if (driver.caps.videoMemory < (16u << 20) && bits > 16)
        bits = 16;
    // Any depth above 16 becomes 32 and any other 16: 24 gives 32, 8 gives 16.
    mBits = bits > 16 ? 32 : 16;
    gfx::Result r = CreateSurfaces(window, width, height, true);
    if (!gfx::Succeeded(r)) {
        Log("Failed to create screen at %d bpp.", mBits);
        return r;
    }
    Log("Created screen at %d bpp.", mBits);
    mWindowed = false;
    UpdateBounds();
    return gfx::Result::Ok;
}

gfx::Result CDisplay::CreateWindowedDisplay(SDL_Window* window, int width, int height, bool videoMemory,
                                            uint32_t options)
{
    DestroyObjects();
    gfx::Driver& driver = gfx::Driver::Get();
    if (gfx::Driver::Take(driver.faults.failWindowed))
        return gfx::Result::NotAvailable;
    // A desktop colour count of -1 selects 32 bits; any other count selects 16.
    mBits = driver.desktop.colors == -1 ? 32 : 16;
    gfx::Result r = CreateSurfaces(window, width, height, videoMemory);
    if (!gfx::Succeeded(r))
        return r;
    mWindowed = true;
    UpdateBounds();
    return gfx::Result::Ok;
}

// Full screen too the window is what shows the frame: the platform gives it the display's place.
void CDisplay::UpdateBounds()
{
    // When the window's bounds cannot be had, the back buffer's are used; with no back buffer,
    // mBounds keeps its old value.
    if (!gfx::GetWindowBounds(mWindow, mBounds) && mBack)
        mBounds = mBack->Bounds();
}

void CDisplay::ToFrame(int x, int y, int& frameX, int& frameY) const
{
    std::lock_guard<std::mutex> lock(mFitMutex);
    mFit.ToFrame(x, y, frameX, frameY);
}

void CDisplay::FromFrame(int frameX, int frameY, int& x, int& y) const
{
    std::lock_guard<std::mutex> lock(mFitMutex);
    mFit.FromFrame(frameX, frameY, x, y);
}

gfx::Result CDisplay::GetFlipStatus() const
{
    return gfx::Driver::Take(gfx::Driver::Get().faults.flipPending) ? gfx::Result::StillDrawing : gfx::Result::Ok;
}

gfx::Result CDisplay::RestoreAllSurfaces()
{
    if (mBack)
        mBack->Restore();
    return gfx::Result::Ok;
}

void CDisplay::ForgetShown()
{
    if (mPresenter)
        mPresenter->Forget();
}

// Zero or negative rates fall back to 60, which also keeps the division in Present from being by
// zero.
void CDisplay::SetRefreshRate(int hz) { mRefreshRate = hz > 0 ? hz : 60; }

gfx::Result CDisplay::Present(const std::vector<gfx::Rect>* changed)
{
    if (!mBack)
        return gfx::Result::NotAvailable;
    // The frame is not shown; the caller learns of the loss and must draw again.
    if (mBack->IsLost()) {
        RestoreAllSurfaces();
        return gfx::Result::SurfaceLost;
    }
    // Without a window there is nothing to show: success, but no count and no new fit.
    if (!mPresenter)
        return gfx::Result::Ok;
    // In step with the display: one present a refresh, the early one waiting for its turn.
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    // With a frequency of 10,000,000 and 60 Hz, presents are 166,666 ticks apart; 66,666 ticks
    // early gives a 6 ms delay, as the division truncates.
    const uint64_t due = mLastPresent + frequency / static_cast<uint64_t>(mRefreshRate);
    const uint64_t now = SDL_GetPerformanceCounter();
    if (now < due)
        SDL_Delay(static_cast<uint32_t>((due - now) * 1000 / frequency));
    // Taken after the wait, so the next due time counts from this present.
    mLastPresent = SDL_GetPerformanceCounter();
    const gfx::Result r = mPresenter->Present(*mBack, changed);
    if (gfx::Succeeded(r))
        NotePresentCount(++mPresents);
    // The fit is copied after every attempt, so ToFrame and FromFrame map as the last present
    // showed.
    std::lock_guard<std::mutex> lock(mFitMutex);
    mFit = mPresenter->GetFit();
    return r;
}
