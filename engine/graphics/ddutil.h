#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/os/gfx/presenter.h"
#include "engine/os/gfx/surface.h"

struct SDL_Window;

// The display object: the back buffer the device draws into and the presenter that shows it in
// the window. The window's own surface is the front: a present scales the back buffer's changed
// parts straight into it. The back buffer is always 32 bits with alpha; the display's depth (16
// or 32) is the format textures are made in.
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

    // Shows the back buffer in the window: whole, or only its `changed` rectangles. At most one
    // present a refresh of the display (`SetRefreshRate`): a present due sooner waits for it, as a
    // flip waits for the vertical blank. A lost back buffer is restored and the loss reported.
    gfx::Result Present(const std::vector<gfx::Rect>* changed = nullptr);
    // The window must be shown anew: the next present shows the whole back buffer.
    void ForgetShown();
    // How many presents have reached the window so far.
    uint32_t GetPresentCount() const { return mPresents; }
    // Still drawing while an injected fault says so.
    gfx::Result GetFlipStatus() const;
    void SetRefreshRate(int hz);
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
    gfx::Surface* GetBackBuffer() const { return mBack.get(); }
    const std::shared_ptr<gfx::Surface>& GetBackBufferPtr() const { return mBack; }
    gfx::Presenter* GetPresenter() const { return mPresenter.get(); }
    bool WasCreatedBefore() const { return mCreatedOnce; }
    // The thread that made the display, the only one that may show frames.
    std::thread::id GetOwnerThread() const { return mOwnerThread; }

private:
    gfx::Result CreateSurfaces(SDL_Window* window, int width, int height, bool videoMemory);

    std::shared_ptr<gfx::Surface> mBack;
    std::unique_ptr<gfx::Presenter> mPresenter;
    SDL_Window* mWindow = nullptr;
    bool mWindowed = true;
    int mBits = 32;
    gfx::Rect mBounds;
    bool mCreatedOnce = false;
    int mRefreshRate = 60;
    uint64_t mLastPresent = 0;  // performance-counter ticks
    uint32_t mPresents = 0;
    std::thread::id mOwnerThread;
    mutable std::mutex mFitMutex;
    gfx::FrameFit mFit;
};
