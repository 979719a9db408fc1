#include "engine/graphics/ddutil.h"

#include "engine/os/gfx/driver.h"
#include "engine/system/log.h"

CDisplay::~CDisplay()
{
    DestroyObjects();
}

void CDisplay::DestroyObjects()
{
    mPresenter.reset();
    mFront.reset();
    mBack.reset();
}

gfx::Result CDisplay::CreateSurfaces(SDL_Window* window, int width, int height, bool videoMemory)
{
    gfx::Driver& driver = gfx::Driver::Get();
    gfx::Result r = driver.CreateSurface(width, height, gfx::Format::A8R8G8B8, true, mFront);
    if (gfx::Succeeded(r))
        r = driver.CreateSurface(width, height, gfx::Format::A8R8G8B8, videoMemory, mBack);
    if (!gfx::Succeeded(r)) {
        DestroyObjects();
        return r;
    }
    mWindow = window;
    mOwnerThread = std::this_thread::get_id();
    if (window)
        mPresenter = std::make_unique<gfx::Presenter>(window);
    mFront->Fill(nullptr, 0xFF000000u);
    mBack->Fill(nullptr, 0xFF000000u);
    mCreatedOnce = true;
    return gfx::Result::Ok;
}

gfx::Result CDisplay::CreateFullScreenDisplay(SDL_Window* window, int width, int height, int bits, uint32_t attempt)
{
    DestroyObjects();
    gfx::Driver& driver = gfx::Driver::Get();
    if (gfx::Driver::Take(driver.faults.failFullScreen)) {
        Log("Failed to create screen at %d bpp.", bits);
        return gfx::Result::NotAvailable;
    }
    // Cards with little memory get the 16-bit mode whatever was asked.
    if (driver.caps.videoMemory < (16u << 20) && bits > 16)
        bits = 16;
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
    if (mFront)
        mFront->Restore();
    if (mBack)
        mBack->Restore();
    return gfx::Result::Ok;
}

gfx::Result CDisplay::Present()
{
    if (!mBack)
        return gfx::Result::NotAvailable;
    gfx::Result r = mFront->Blit(nullptr, *mBack, nullptr);
    if (r == gfx::Result::SurfaceLost) {
        RestoreAllSurfaces();
        return r;
    }
    return PresentFront();
}

gfx::Result CDisplay::PresentFront(const std::vector<gfx::Rect>* changed)
{
    if (!mFront)
        return gfx::Result::NotAvailable;
    if (!mPresenter)
        return mFront->IsLost() ? gfx::Result::SurfaceLost : gfx::Result::Ok;
    const gfx::Result r = mPresenter->Present(*mFront, changed);
    std::lock_guard<std::mutex> lock(mFitMutex);
    mFit = mPresenter->GetFit();
    return r;
}
