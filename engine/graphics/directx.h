#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/math.h"
#include "engine/base/string.h"
#include "engine/graphics/ddutil.h"
#include "engine/graphics/devicetexture.h"
#include "engine/os/gfx/device.h"

class TDisplayHost;
namespace os { class TCursorImage; }

// The system-version questions of the window code. Every system this runs on behaves like the
// newest the engine knows.
inline bool IsVistaOrLater() { return true; }
inline bool IsXpOrLater() { return true; }

// Option bits of TDXContext::Create.
enum TContextOption : uint32_t
{
    kContextAlways = 1,
    kContextEmbedded = 2,
    kContextAlphaFront = 4,
};

// Owns the display object and the device of the game window, presents frames and draws the
// mouse cursor. Full screen the cursor is drawn by us: into each presented frame, and between
// frames onto the front surface from the cursor thread. Windowed with a cursor image the system
// draws a colour cursor made from it. Every cursor operation runs under one mutex.
class TDXContext
{
public:
    explicit TDXContext(TDisplayHost& host);
    virtual ~TDXContext();
    TDXContext(const TDXContext&) = delete;
    TDXContext& operator=(const TDXContext&) = delete;

    bool Create(SDL_Window* window, bool fullScreen, int width, int height, int bits, uint32_t options);
    void ReleaseDevices();
    void ReadDesktopMode();

    CDisplay& GetDisplay() { return mDisplay; }
    gfx::Surface* GetBackBuffer() const { return mDisplay.GetBackBuffer(); }
    gfx::Device* GetDevice() const { return mDevice.get(); }
    const TString& GetDescription() const { return mDescription; }

    // Shows the frame in the back buffer with the cursor drawn into it: only the `changed`
    // rectangles (and the cursor's places) when given, else the whole frame.
    gfx::Result Present(const std::vector<gfx::Rect>* changed = nullptr);
    // The window lost what it showed: the next present shows the whole frame.
    void Repaint();
    bool RefreshFromFront();

    // Cursor. Unforced, a position is a point of the window (from a pointer message); (-1, -1)
    // means "read the pointer". Forced, it is in game coordinates.
    TPoint UpdateMouseCursor(TPoint position, bool forced);
    // A point of the window in game coordinates, as the window showed the last frame.
    TPoint ToGame(TPoint window) const;
    void EraseMouseCursor();
    void ResetMouseCursor();
    TPoint GetMousePosition();
    void RefreshMouseCursor();
    void ShowMouseCursor(bool on);
    // Windowed with a cursor image and `replaceArrow`: the system shows our image; else no cursor.
    void ApplySystemCursor(bool replaceArrow);
    void SetCursorImage(const TTexturePtr& texture, int hotX, int hotY, bool systemCursor);
    void RestoreMouseImage();
    TPoint GetWindowRect() const;
    // Shows a cursor move the cursor thread found between frames; main thread.
    void PresentCursorMove();
    bool HasCursorImage() const { return mCursorWidth > 0 && mCursorHeight > 0; }
    void SetVSync(bool on);

    // Desktop and device facts the set-up decides by.
    int desktopWidth = 0, desktopHeight = 0, desktopColors = -1;
    bool below256Colors = false;
    bool lowVideoMemoryForWindows = false;
    bool backBufferInVideoMemory = false;
    bool canRenderToTexturesAt16 = true;

private:
    // One row run of the prepared cursor image: premultiplied ARGB pixels from (x, y).
    struct Run
    {
        int x, y;
        std::vector<uint32_t> pixels;
    };
    struct PreparedImage
    {
        std::vector<Run> runs;
    };

    void PrepareImage(const TTexturePtr& texture, PreparedImage& out);
    float DrawingScale() const;
    TPoint ReadPosition();
    // UpdateMouseCursor's work, under the cursor lock.
    TPoint MoveCursor(TPoint p, bool given, bool forced);
    gfx::Rect CursorRect(TPoint p) const;
    bool OnDesktop(TPoint p) const;
    gfx::Result ShowBack(std::vector<gfx::Rect>& rects);
    void DrawCursorAt(gfx::Surface& target, TPoint p, bool onTarget);
    void RestoreUnder(gfx::Surface& target);
    bool HasIcon() const { return mCursorIcon != nullptr; }
    const PreparedImage& ActiveImage() const;
    void BuildIcon(const TTexturePtr& texture);

    TDisplayHost& mHost;
    TString mDescription;
    CDisplay mDisplay;
    std::unique_ptr<gfx::Device> mDevice;
    bool mEmbedded = false;

    std::recursive_timed_mutex mCursorMutex;
    int mBufferIndex = 0;
    bool mDrawingIntoFrame = false;
    uint32_t mLastDrawTime = 0;
    std::shared_ptr<gfx::Surface> mSaveUnder[2];
    std::shared_ptr<gfx::Surface> mScratch;
    bool mCursorDrawn = false;
    bool mRepaint = false;  // the next present shows the whole frame
    bool mCursorDisabled = false;
    bool mVSync = false;
    TPoint mPosition{-1, -1};
    // What UpdateMouseCursor last returned: x in the low half, y in the high one; (-1, -1) at first.
    std::atomic<uint64_t> mAnswered{~uint64_t{0}};
    TPoint mLastRead{-1, -1};  // the pointer as last read from the desktop, in game coordinates
    TPoint mLastDrawn{-1, -1};
    int mHotX = 0, mHotY = 0;
    int mCursorWidth = 0, mCursorHeight = 0;
    bool mInitialised = false;
    TTexturePtr mCursorTexture;
    TTexturePtr mSystemCursorTexture;
    PreparedImage mCursorImage;
    PreparedImage mSystemCursorImage;
    bool mVisible = true;
    bool mInRestoreImage = false;
    // Where the window shows the cursor (empty when it shows none).
    gfx::Rect mShownCursor;
    std::atomic<bool> mMovePending{false};
    std::unique_ptr<os::TCursorImage> mCursorIcon;
};
