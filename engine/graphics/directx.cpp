#include "engine/graphics/directx.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/graphics/displayhost.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/os/gfx/driver.h"
#include "engine/os/window.h"
#include "engine/system/log.h"

namespace {

constexpr TPoint kNoPosition{-1, -1};

// A point in one word, for a lock-free atomic.
uint64_t PackPoint(TPoint p)
{
    return uint64_t{static_cast<uint32_t>(p.x)} | uint64_t{static_cast<uint32_t>(p.y)} << 32;
}

TPoint UnpackPoint(uint64_t word)
{
    return TPoint(static_cast<int32_t>(word & 0xFFFFFFFFu), static_cast<int32_t>(word >> 32));
}

// Hexadecimal text of a record, two upper-case digits per byte.
template <typename T>
TString HexDump(const T& record)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    std::string text;
    char digits[3];
    for (size_t i = 0; i < sizeof(T); ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return TString(text.c_str());
}

struct CapsRecord
{
    uint32_t hardware, transformAndLighting, gouraudSpecular, separateTextureMemories, pow2, square;
    uint32_t maxAspect, maxWidth, maxHeight, videoMemory;
};

uint32_t Premultiply(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    auto ch = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | ch((argb >> 16) & 0xFF) << 16 | ch((argb >> 8) & 0xFF) << 8 | ch(argb & 0xFF);
}

// Destination times (1 - alpha) plus the premultiplied source, per byte.
uint32_t Over(uint32_t src, uint32_t dst)
{
    const uint32_t ia = 255 - (src >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t v = ((src >> shift) & 0xFF) + (((dst >> shift) & 0xFF) * ia + 127) / 255;
        out |= std::min(v, 255u) << shift;
    }
    return out;
}

}  // namespace

TDXContext::TDXContext(TDisplayHost& host) : mHost(host)
{
    ReadDesktopMode();
}

TDXContext::~TDXContext()
{
    if (mCursorIcon)
        os::SetSystemCursor(nullptr);
    ReleaseDevices();
}

void TDXContext::ReadDesktopMode()
{
    std::lock_guard<std::recursive_timed_mutex> lock(mCursorMutex);
    const gfx::DesktopMode& d = gfx::Driver::Get().desktop;
    desktopWidth = d.width;
    desktopHeight = d.height;
    desktopColors = d.colors;
}

void TDXContext::ReleaseDevices()
{
    std::lock_guard<std::recursive_timed_mutex> lock(mCursorMutex);
    mDevice.reset();
    mDisplay.DestroyObjects();
}

bool TDXContext::Create(SDL_Window* window, bool fullScreen, int width, int height, int bits, uint32_t options)
{
    // The cursor thread waits while the display is made.
    std::lock_guard<std::recursive_timed_mutex> lock(mCursorMutex);
    mEmbedded = (options & kContextEmbedded) != 0;
    if (mEmbedded) {
        lowVideoMemoryForWindows = false;
        fullScreen = false;
    }
    ReleaseDevices();
    ReadDesktopMode();
    if (!mEmbedded && !fullScreen && (width >= desktopWidth || height >= desktopHeight))
        return false;
    if (desktopColors != -1) {
        if (desktopColors <= 16) {
            below256Colors = true;
            return false;
        }
        if (!fullScreen)
            return false;
    }
    gfx::Result r;
    if (fullScreen || lowVideoMemoryForWindows) {
        if (!fullScreen)
            return false;
        r = mDisplay.CreateFullScreenDisplay(window, width, height, bits, options);
        if (!gfx::Succeeded(r)) {
            LogDxError(r, "directx", __LINE__);
            return false;
        }
    } else {
        float factor = 1.0f;
        if (mHost.GetViewportScale(factor)) {
            width = static_cast<int>(width * factor + 0.5f);
            height = static_cast<int>(height * factor + 0.5f);
        }
        r = mDisplay.CreateWindowedDisplay(window, width, height, backBufferInVideoMemory, options);
        if (r == gfx::Result::OutOfVideoMemory) {
            lowVideoMemoryForWindows = true;
            if (TDisplayHandler* display = GetDisplayHandler())
                display->OnOutOfVideoMemory();
        }
        if (!gfx::Succeeded(r)) {
            LogDxError(r, "directx", __LINE__);
            return false;
        }
    }
    const gfx::Capabilities& caps = gfx::Driver::Get().caps;
    if (!caps.hardware && !mEmbedded) {
        Log("TDXContext::Create failed! Could not find a hardware renderer.");
        ReleaseDevices();
        return false;
    }
    mDevice = std::make_unique<gfx::Device>(mDisplay.GetBackBufferPtr());
    ResetMouseCursor();
    if (caps.maxTextureWidth < 1024 || caps.maxTextureHeight < 1024) {
        Log("TDXContext::Create - context does not support 1024x1024 textures! Failing!");
        ReleaseDevices();
        return false;
    }
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Device identifier:  \n  Driver: '%s'\n  Description: '%s'\n  Version: %x:%x\n  Vendor ID: %x (%d)\n"
                  "  Device ID: %x (%d)\n  SubSys:  : %x (%d)\n  Revision:  %x (%d)\n  GUID:      %x:%x:%x:%x\n",
                  caps.driverName.c_str(), caps.description.c_str(), caps.driverVersionHigh, caps.driverVersionLow,
                  caps.vendorId, caps.vendorId, caps.deviceId, caps.deviceId, caps.subSysId, caps.subSysId,
                  caps.revision, caps.revision, 0u, 0u, 0u, 0u);
    Log("%s", text);
    mDescription = TString(text);
    const std::string& d = caps.description;
    if (d.find("Intel") != std::string::npos &&
        (d.find("82810E") != std::string::npos || d.find("82845") != std::string::npos ||
         d.find(" 965 ") != std::string::npos))
        mHost.SetSetting("brokenindexedverts", "1");
    const CapsRecord record{caps.hardware, caps.transformAndLighting, caps.gouraudSpecular,
                            caps.separateTextureMemories, caps.pow2Textures, caps.squareTextures,
                            static_cast<uint32_t>(caps.maxTextureAspect), static_cast<uint32_t>(caps.maxTextureWidth),
                            static_cast<uint32_t>(caps.maxTextureHeight), static_cast<uint32_t>(caps.videoMemory)};
    mDescription = mDescription + TString("DDCAPS: ") + HexDump(record) + TString("\n");
    mDescription = mDescription + TString("D3DDESC: ") + HexDump(record) + TString("\n");
    return true;
}

gfx::Result TDXContext::Present(const std::vector<gfx::Rect>* changed)
{
    std::lock_guard<std::recursive_timed_mutex> lock(mCursorMutex);
    mDisplay.UpdateBounds();
    if (mCursorDisabled) {
        RestoreMouseImage();
        if (mCursorDisabled)
            return gfx::Result::Ok;
    }
    const bool whole = !changed || mRepaint;
    mRepaint = false;
    // Nothing changed and the cursor is shown where it is: the window shows this frame already.
    if (!whole && changed->empty() &&
        (!mVisible || !HasCursorImage() || (mCursorDrawn && mPosition == mLastDrawn)))
        return gfx::Result::Ok;
    mCursorDrawn = false;
    UpdateMouseCursor(mPosition, true);
    std::vector<gfx::Rect> rects;
    if (!whole)
        rects = *changed;
    else if (mDisplay.GetBackBuffer())
        rects.push_back(mDisplay.GetBackBuffer()->Bounds());
    return ShowBack(rects);
}

// What the window showed is gone (covered, hidden, minimised): the frame in the back buffer is
// still right, but no change list would name the pixels the window needs again.
void TDXContext::Repaint()
{
    std::lock_guard<std::recursive_timed_mutex> lock(mCursorMutex);
    mRepaint = true;
    mDisplay.ForgetShown();
}

// Shows `rects` of the back buffer and, when it is drawn there, the cursor (and where it was
// shown before); then takes the cursor out of the back buffer again, so that the next frame,
// which draws only what changed, finds the frame's own pixels.
gfx::Result TDXContext::ShowBack(std::vector<gfx::Rect>& rects)
{
    gfx::Surface* back = mDisplay.GetBackBuffer();
    if (!back)
        return gfx::Result::NotAvailable;
    const bool drawn = mCursorDrawn;
    if (!mShownCursor.IsEmpty())
        rects.push_back(mShownCursor);
    if (drawn)
        rects.push_back(CursorRect(mLastDrawn));
    for (gfx::Rect& r : rects)
        r = gfx::Intersect(r, back->Bounds());
    std::erase_if(rects, [](const gfx::Rect& r) { return r.IsEmpty(); });
    const gfx::Result r = rects.empty() ? gfx::Result::Ok : mDisplay.Present(&rects);
    if (drawn)
        RestoreUnder(*back);
    mShownCursor = drawn ? CursorRect(mLastDrawn) : gfx::Rect{};
    if (mDevice)
        mDevice->Settle();
    return r;
}

// The back buffer keeps the last frame's pixels without the cursor: there is nothing to refresh.
bool TDXContext::RefreshFromFront() { return true; }

float TDXContext::DrawingScale() const
{
    float factor = 1.0f;
    if (!mHost.GetViewportScale(factor) || factor <= 0)
        factor = 1.0f;
    return factor;
}

// A point of the window in game coordinates: into the frame as the window shows it (scaled to fit
// full screen), then out of the drawing scale of an embedded game.
TPoint TDXContext::ToGame(TPoint window) const
{
    int x = 0, y = 0;
    mDisplay.ToFrame(window.x, window.y, x, y);
    const float factor = DrawingScale();
    return TPoint(static_cast<int>(x / factor), static_cast<int>(y / factor));
}

TPoint TDXContext::ReadPosition()
{
    int x = 0, y = 0;
    if (!gfx::GetPointerOnDesktop(x, y))
        return mPosition;
    const gfx::Rect& b = mDisplay.GetBounds();
    // The desktop's pointer can lag behind the window's own mouse messages (X answers another
    // thread from a cache the event loop refreshes): a reading that has not moved since the last
    // leaves the place a message gave.
    const TPoint read = ToGame(TPoint(x - b.left, y - b.top));
    if (!(read == mLastRead) || !mInitialised)
        mPosition = read;
    mLastRead = read;
    return mPosition;
}

// The cursor image at `p` lies wholly on the desktop (part of it off the desktop would be drawn
// clipped by the front surface and leave a torn cursor; the next frame draws it instead).
bool TDXContext::OnDesktop(TPoint p) const
{
    const float factor = DrawingScale();
    const gfx::Rect r = CursorRect(p);
    const gfx::Rect& b = mDisplay.GetBounds();
    int left = 0, top = 0, right = 0, bottom = 0;
    mDisplay.FromFrame(static_cast<int>(r.left * factor), static_cast<int>(r.top * factor), left, top);
    mDisplay.FromFrame(static_cast<int>(r.right * factor), static_cast<int>(r.bottom * factor), right, bottom);
    return b.left + left >= 0 && b.top + top >= 0 && b.left + right <= desktopWidth && b.top + bottom <= desktopHeight;
}

gfx::Rect TDXContext::CursorRect(TPoint p) const
{
    return {p.x - mHotX, p.y - mHotY, p.x - mHotX + mCursorWidth, p.y - mHotY + mCursorHeight};
}

const TDXContext::PreparedImage& TDXContext::ActiveImage() const
{
    return mCursorImage.runs.empty() && !mSystemCursorImage.runs.empty() ? mSystemCursorImage : mCursorImage;
}

void TDXContext::RestoreUnder(gfx::Surface& target)
{
    const gfx::Rect r = CursorRect(mLastDrawn);
    gfx::Surface* saved = mSaveUnder[mBufferIndex ^ 1].get();
    if (saved)
        target.Blit(&r, *saved, nullptr);
}

// Puts the cursor at `p` on `target`: the old background back, the new one saved, the image
// blended over a scratch copy and the copy written in one piece.
void TDXContext::DrawCursorAt(gfx::Surface& target, TPoint p, bool onTarget)
{
    if (onTarget)
        RestoreUnder(target);
    gfx::Driver& driver = gfx::Driver::Get();
    for (auto* s : {&mSaveUnder[0], &mSaveUnder[1], &mScratch})
        if (!*s || (*s)->Width() != mCursorWidth || (*s)->Height() != mCursorHeight)
            driver.CreateSurface(mCursorWidth, mCursorHeight, gfx::Format::A8R8G8B8, false, *s);
    const gfx::Rect r = CursorRect(p);
    gfx::Surface& save = *mSaveUnder[mBufferIndex];
    gfx::Result result = save.Blit(nullptr, target, &r);
    if (result == gfx::Result::SurfaceLost) {
        mCursorDisabled = true;
        return;
    }
    mScratch->Blit(nullptr, save, nullptr);
    for (const Run& run : ActiveImage().runs)
        for (size_t i = 0; i < run.pixels.size(); ++i) {
            const int x = run.x + static_cast<int>(i);
            mScratch->SetArgb(x, run.y, Over(run.pixels[i], mScratch->GetArgb(x, run.y)));
        }
    target.Blit(&r, *mScratch, nullptr);
    mLastDrawn = p;
    mBufferIndex ^= 1;
    mCursorDrawn = true;
    mLastDrawTime = mHost.GetTimer();
}

TPoint TDXContext::UpdateMouseCursor(TPoint p, bool forced)
{
    // Every cursor field is read and written under the lock. A forced call or one with a position
    // waits for it; a reading of the pointer (the cursor thread's) waits at most 5 ms and otherwise
    // leaves the cursor as it is this time. The wait ends by the system clock: a timed lock on the
    // steady clock (try_lock_for) is one that ThreadSanitizer does not see taken, so it would
    // report every cursor field as raced. A clock set back meanwhile only lengthens a wait that
    // ends anyway when the main thread lets go.
    const bool given = !(p == kNoPosition);
    std::unique_lock<std::recursive_timed_mutex> lock(mCursorMutex, std::defer_lock);
    if (forced || given)
        lock.lock();
    else if (!lock.try_lock_until(std::chrono::system_clock::now() + std::chrono::milliseconds(5)))
        return UnpackPoint(mAnswered.load(std::memory_order_relaxed));
    const TPoint answer = MoveCursor(p, given, forced);
    mAnswered.store(PackPoint(answer), std::memory_order_relaxed);
    return answer;
}

TPoint TDXContext::MoveCursor(TPoint p, bool given, bool forced)
{
    if (mCursorDisabled || mHost.IsMinimized())
        return mPosition;
    if (mDisplay.IsWindowed() && HasIcon())
        return ReadPosition();  // the system draws the cursor
    if (!mVisible)
        return mPosition;
    if (given && !forced)
        p = ToGame(p);
    if (!forced) {
        if (!given && !mInitialised) {
            ReadPosition();
            mInitialised = true;
        }
        if (!mInitialised)
            return mPosition;
        if (!given && mHost.GetTimer() - mLastDrawTime < 16)
            return mPosition;
        if (!OnDesktop(given ? p : mPosition)) {
            if (given)
                mPosition = p;  // the next frame draws it there
            mHost.SetDirty();
            return mPosition;
        }
        if (given && mDisplay.IsWindowed())
            return mPosition;
    }
    if (!HasCursorImage())
        return p;
    if (given)
        mPosition = p;
    else
        ReadPosition();
    gfx::Surface* back = mDisplay.GetBackBuffer();
    if (!back)
        return mPosition;
    if (forced) {
        mCursorDrawn = false;
        if (!gfx::Intersect(CursorRect(mPosition), back->Bounds()).IsEmpty())
            DrawCursorAt(*back, mPosition, false);
        return mPosition;
    }
    if (mPosition == mLastDrawn && mCursorDrawn && mInitialised)
        return mPosition;
    // The move is shown by the thread that owns the window, now or at its next pass.
    mMovePending = true;
    mLastDrawTime = mHost.GetTimer();
    if (std::this_thread::get_id() == mDisplay.GetOwnerThread())
        PresentCursorMove();
    return mPosition;
}

// Shows the cursor where it now is: drawn into the back buffer for the two places it leaves and
// takes, and taken out again. A cursor that left a window is erased.
void TDXContext::PresentCursorMove()
{
    std::lock_guard<std::recursive_timed_mutex> lock(mCursorMutex);
    if (!mMovePending.exchange(false))
        return;
    gfx::Surface* back = mDisplay.GetBackBuffer();
    if (!back || !mVisible || !HasCursorImage())
        return;
    if (gfx::Intersect(CursorRect(mPosition), back->Bounds()).IsEmpty()) {
        if (mDisplay.IsWindowed())
            EraseMouseCursor();
        return;
    }
    mCursorDrawn = false;
    DrawCursorAt(*back, mPosition, false);
    std::vector<gfx::Rect> rects;
    ShowBack(rects);
}

void TDXContext::EraseMouseCursor()
{
    std::lock_guard<std::recursive_timed_mutex> lock(mCursorMutex);
    mCursorDrawn = false;
    if (!mShownCursor.IsEmpty() && mDisplay.GetBackBuffer()) {
        std::vector<gfx::Rect> rects;
        ShowBack(rects);
    }
    if (mInitialised) {
        mPosition = mLastDrawn = kNoPosition;
        mInitialised = false;
        mHost.SetDirty();
    }
}

void TDXContext::ResetMouseCursor()
{
    std::lock_guard<std::recursive_timed_mutex> lock(mCursorMutex);
    mPosition = mLastDrawn = mLastRead = kNoPosition;
    mInitialised = false;
    mCursorDrawn = false;
    mShownCursor = {};
    mBufferIndex = 0;
    mDisplay.UpdateBounds();
}

TPoint TDXContext::GetMousePosition()
{
    std::lock_guard<std::recursive_timed_mutex> lock(mCursorMutex);
    return ReadPosition();
}

void TDXContext::RefreshMouseCursor()
{
    std::lock_guard<std::recursive_timed_mutex> lock(mCursorMutex);
    const gfx::Rect before = mDisplay.GetBounds();
    mDisplay.UpdateBounds();
    const gfx::Rect& after = mDisplay.GetBounds();
    if (before.left != after.left || before.top != after.top || before.right != after.right ||
        before.bottom != after.bottom) {
        mCursorDrawn = false;
        ReadPosition();
    }
}

void TDXContext::ShowMouseCursor(bool on)
{
    std::lock_guard<std::recursive_timed_mutex> lock(mCursorMutex);
    ApplySystemCursor(on && mHost.HideSystemCursor());
    if (mDisplay.IsWindowed() && HasIcon()) {
        os::ShowSystemCursor(on);
        return;
    }
    if (on == mVisible)
        return;
    mVisible = on;
    if (on)
        UpdateMouseCursor(mPosition, true);
    else
        EraseMouseCursor();
}

void TDXContext::ApplySystemCursor(bool replaceArrow)
{
    const bool useIcon = replaceArrow && mDisplay.IsWindowed() && HasIcon();
    os::SetSystemCursor(useIcon ? mCursorIcon.get() : nullptr);
    os::ShowSystemCursor(useIcon || !mDisplay.IsCreated());
}

void TDXContext::PrepareImage(const TTexturePtr& texture, PreparedImage& out)
{
    out.runs.clear();
    gfx::Surface* s = texture ? texture->GetDeviceSurface() : nullptr;
    if (!s || s->IsLost())
        return;
    for (int y = 0; y < std::min(s->Height(), mCursorHeight); ++y) {
        Run run{0, y, {}};
        for (int x = 0; x <= std::min(s->Width(), mCursorWidth); ++x) {
            const uint32_t argb = x < std::min(s->Width(), mCursorWidth) ? s->GetArgb(x, y) : 0;
            if (argb >> 24) {
                if (run.pixels.empty())
                    run.x = x;
                run.pixels.push_back(Premultiply(argb));
            } else if (!run.pixels.empty()) {
                out.runs.push_back(std::move(run));
                run = Run{0, y, {}};
            }
        }
    }
}

void TDXContext::BuildIcon(const TTexturePtr& texture)
{
    gfx::Surface* s = texture ? texture->GetDeviceSurface() : nullptr;
    if (!s || mCursorWidth <= 0 || mCursorHeight <= 0)
        return;
    std::vector<uint32_t> pixels(static_cast<size_t>(mCursorWidth) * mCursorHeight, 0);
    for (int y = 0; y < std::min(s->Height(), mCursorHeight); ++y)
        for (int x = 0; x < std::min(s->Width(), mCursorWidth); ++x)
            pixels[static_cast<size_t>(y) * mCursorWidth + x] = s->GetArgb(x, y);
    mCursorIcon = os::TCursorImage::Create(pixels.data(), mCursorWidth, mCursorHeight, mHotX, mHotY);
}

void TDXContext::SetCursorImage(const TTexturePtr& texture, int hotX, int hotY, bool systemCursor)
{
    if (!mDevice)
        return;
    EraseMouseCursor();
    std::lock_guard<std::recursive_timed_mutex> lock(mCursorMutex);
    gfx::Surface* s = texture ? texture->GetDeviceSurface() : nullptr;
    mCursorWidth = s ? s->Width() : 0;
    mCursorHeight = s ? s->Height() : 0;
    mHotX = hotX;
    mHotY = hotY;
    if (systemCursor) {
        mSystemCursorTexture = texture;
        PrepareImage(texture, mSystemCursorImage);
    } else {
        mCursorTexture = texture;
        PrepareImage(texture, mCursorImage);
    }
    if (mCursorIcon)
        os::SetSystemCursor(nullptr);
    mCursorIcon.reset();
    BuildIcon(texture);
    ApplySystemCursor(mHost.HideSystemCursor());
}

void TDXContext::RestoreMouseImage()
{
    std::lock_guard<std::recursive_timed_mutex> lock(mCursorMutex);
    if (mInRestoreImage) {
        Log("Second concurrent call to RestoreMouseImage");
        return;
    }
    if (mHost.IsMoviePlaying()) {
        mCursorDrawn = false;
        return;
    }
    mInRestoreImage = true;
    PrepareImage(mCursorTexture, mCursorImage);
    PrepareImage(mSystemCursorTexture, mSystemCursorImage);
    mCursorDisabled = false;
    mInRestoreImage = false;
}

TPoint TDXContext::GetWindowRect() const
{
    return TPoint(mDisplay.GetBounds().left, mDisplay.GetBounds().top);
}

void TDXContext::SetVSync(bool on) { mVSync = on; }
