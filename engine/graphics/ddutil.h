#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/os/gfx/presenter.h"
#include "engine/os/gfx/surface.h"

struct SDL_Window;

// The display object: the front surface (what the window shows), the back buffer the device draws
// into, and the presenter that puts the front surface into the window. The back buffer is always
// 32 bits with alpha; the display's depth (16 or 32) decides the front surface's format, which is
// the format textures are made in.
class CDisplay
{
public:
    CDisplay() = default;
    virtual ~CDisplay();
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;

    gfx::Result CreateFullScreenDisplay(SDL_Window* window, int width, int height, int bits, uint32_t attempt);
    gfx::Result CreateWindowedDisplay(SDL_Window* window, int width, int height, bool videoMemory, uint32_t options);
    void DestroyObjects();

    // Windowed: the back buffer is copied to the window; full screen: flipped. A lost surface
    // restores both surfaces and reports the loss.
    gfx::Result Present();
    // Shows the front surface as it stands, or only its `changed` rectangles (after the cursor
    // moved on it between frames).
    gfx::Result PresentFront(const std::vector<gfx::Rect>* changed = nullptr);
    gfx::Result GetFlipStatus() const;
    gfx::Result RestoreAllSurfaces();
    void UpdateBounds();
    // The frame pixel under a point of the window (window coordinates) and back, as the window
    // showed the last frame; any thread may ask.
    void ToFrame(int x, int y, int& frameX, int& frameY) const;
    void FromFrame(int frameX, int frameY, int& x, int& y) const;

    bool IsCreated() const { return mBack != nullptr; }
    bool IsWindowed() const { return mWindowed; }
    int GetBits() const { return mBits; }
    const gfx::Rect& GetBounds() const { return mBounds; }
    gfx::Surface* GetFrontBuffer() const { return mFront.get(); }
    gfx::Surface* GetBackBuffer() const { return mBack.get(); }
    const std::shared_ptr<gfx::Surface>& GetBackBufferPtr() const { return mBack; }
    gfx::Presenter* GetPresenter() const { return mPresenter.get(); }
    bool WasCreatedBefore() const { return mCreatedOnce; }
    // The thread that made the display, the only one that may show frames.
    std::thread::id GetOwnerThread() const { return mOwnerThread; }

private:
    gfx::Result CreateSurfaces(SDL_Window* window, int width, int height, bool videoMemory);

    std::shared_ptr<gfx::Surface> mFront;
    std::shared_ptr<gfx::Surface> mBack;
    std::unique_ptr<gfx::Presenter> mPresenter;
    SDL_Window* mWindow = nullptr;
    bool mWindowed = true;
    int mBits = 32;
    gfx::Rect mBounds;
    bool mCreatedOnce = false;
    std::thread::id mOwnerThread;
    mutable std::mutex mFitMutex;
    gfx::FrameFit mFit;
};
