/*
 * Keeps one texture's pixels in a device surface of the DirectX display and converts between that
 * surface and 32-bit ARGB memory. CreateSurface fits the requested size to the device's
 * power-of-two or square limits, centring the image with margins, and MakeSurface allocates the
 * surface in video or system memory. Upload, ReadPixels and Lock/Unlock move pixels in and out,
 * Lock giving either the surface memory itself or a shadow copy that Unlock writes back, so each
 * Lock needs its Unlock. Blit copies to another texture or to the back buffer, and Restore
 * rebuilds the surface after device loss, from its files or as a cleared surface.
 */
#include "engine/graphics/dxtexturedata.h"

#include "engine/os/gfx/device.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/directx.h"
#include "engine/graphics/displayhost.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/image.h"
#include "engine/graphics/texture.h"
#include "engine/os/gfx/device.h"
#include "engine/os/gfx/driver.h"
#include "engine/os/gfx/surface.h"
#include "engine/system/log.h"

namespace {

constexpr const char* kTextureUnit = "dxtexturedata";

// A failing copy is logged once per kind (plain, scaled to the window): it would repeat every frame.
bool sBlitErrorLogged = false;
bool sScaledBlitErrorLogged = false;

// The display's device, or null while there is none to make surfaces for.
TDXContext* DisplayContext()
{
    // Null when there is no handler, no context, no device or the display is not yet created;
    // callers treat that as no surface can be made now.
    TDisplayHandler* display = GetDisplayHandler();
    TDXContext* context = display ? display->GetContext() : nullptr;
    if (!context || !context->GetDevice() || !context->GetDisplay().IsCreated())
        return nullptr;
    return context;
}

gfx::Format SurfaceFormat(int bits, bool alpha)
{
    // Only 16 selects the 16-bit formats; any other depth gets the 32-bit ones, with or without
    // alpha.
    if (bits == 16)
        return alpha ? gfx::Format::A4R4G4B4 : gfx::Format::R5G6B5;
    return alpha ? gfx::Format::A8R8G8B8 : gfx::Format::X8R8G8B8;
}

uint32_t ReadRaw(const uint8_t* p, int bytes)
{
    uint32_t raw = 0;
    // Copies the first bytes bytes of p into the low-addressed bytes of the word; bytes must be at
    // most 4.
    std::memcpy(&raw, p, static_cast<size_t>(bytes));
    return raw;
}

void WriteRaw(uint8_t* p, int bytes, uint32_t raw) { std::memcpy(p, &raw, static_cast<size_t>(bytes)); }

}  // namespace

TDxTextureData::~TDxTextureData() { Release(); }

void TDxTextureData::Release()
{
    // shrink_to_fit frees the shadow buffer's memory, not just its contents.
    mSurface.reset();
    mShadow.clear();
    mShadow.shrink_to_fit();
    mShadowLocked = false;
}

bool TDxTextureData::CreateSurface(uint32_t width, uint32_t height, bool clear)
{
    const uint32_t askedWidth = width, askedHeight = height;
    mMarginX = mMarginY = 0;
    TDisplayHandler* display = GetDisplayHandler();
    // A square side is the larger power of two of the two sides, at least 2. Example: 100x40 gives
    // 128x128 with margins 14 and 44; with power-of-two only (branch below), 100x40 gives 128x64
    // with margins 14 and 12.
    if (!HasFlag(kTextureSimple) && display && display->NeedsSquareTextures() && width != height) {
        const uint32_t side = std::max({NextPowerOfTwo(width), NextPowerOfTwo(height), 2u});
        mMarginX = (side - width) / 2;
        mMarginY = (side - height) / 2;
        width = height = side;
    } else if (!HasFlag(kTextureSimple) && display && display->NeedsPow2Textures()) {
        width = NextPowerOfTwo(width);
        height = NextPowerOfTwo(height);
        mMarginX = (width - askedWidth) / 2;
        mMarginY = (height - askedHeight) / 2;
    }
    // Without a display nothing is created and the margins just computed stay recorded.
    if (!DisplayContext())
        return false;
    mImageWidth = askedWidth;
    mImageHeight = askedHeight;
    // A failure counts as success while the device is invalid, because Restore will make the
    // surface again after the device comes back.
    if (!MakeSurface(width, height))
        return !display->IsDeviceValid();
    // The real surface size can differ from the size asked for, so it is read back from the
    // surface.
    mSurfaceWidth = static_cast<uint32_t>(mSurface->Width());
    mSurfaceHeight = static_cast<uint32_t>(mSurface->Height());
    if (clear)
        Clear();
    return true;
}

// Creates the surface in the display's format, in video memory where the device has it, else (or
// when that fails) in system memory.
bool TDxTextureData::MakeSurface(uint32_t width, uint32_t height)
{
    TDXContext* context = DisplayContext();
    gfx::Driver& driver = gfx::Driver::Get();
    const int bits = context->GetDisplay().GetBits();
    // Textures flagged both simple and large start in system memory; all others start in video
    // memory when the device is hardware.
    bool video = driver.caps.hardware && !(HasFlag(kTextureSimple) && HasFlag(kTextureLarge));
    // Example: 256x256 at 32 bits needs 262144 bytes; if free video memory is reported (non-zero)
    // and not above that, the display switches to low-memory mode, yet this surface is still
    // attempted.
    const uint64_t bytes = static_cast<uint64_t>(width) * height * static_cast<uint64_t>(bits) / 8;
    const uint64_t free = driver.VideoMemoryFree();
    if (video && free != 0 && free <= bytes && bits == 32) {
        Log("TDxTextureData::CreateSurface: Out of Memory in 32 bit mode. Tagging to restart.");
        GetDisplayHandler()->OnOutOfVideoMemory();
    }
    const gfx::Format format = SurfaceFormat(bits, HasFlag(kTextureAlpha));
    mSurface.reset();
    // Two attempts, switching memory kind in between: video then system, or system then video when
    // video was not chosen first.
    for (int attempt = 0; attempt < 2; ++attempt, video = !video) {
        gfx::Result r = driver.CreateSurface(static_cast<int>(width), static_cast<int>(height), format, video, mSurface);
        if (gfx::Succeeded(r) && mSurface)
            return true;
        LogDxError(r, kTextureUnit, __LINE__);
        mSurface.reset();
    }
    return false;
}

bool TDxTextureData::Upload(uint32_t width, uint32_t height, const uint8_t* pixels)
{
    if (!mSurface)
        return false;
    uint8_t* target = nullptr;
    int pitch = 0;
    gfx::Result r = mSurface->Lock(target, pitch);
    if (!gfx::Succeeded(r)) {
        LogDxError(r, kTextureUnit, __LINE__);
        return false;
    }
    const gfx::Format format = mSurface->GetFormat();
    const int bytes = gfx::BytesPerPixel(format);
    // Without the alpha flag every pixel is forced fully opaque.
    const uint32_t opaque = HasFlag(kTextureAlpha) ? 0 : 0xFF000000u;
    // Rows and columns past the surface are dropped; the source stride is always width*4 bytes
    // even when fewer columns are copied.
    const uint32_t w = std::min(width, mSurfaceWidth), h = std::min(height, mSurfaceHeight);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* source = pixels + static_cast<size_t>(y) * width * 4;
        uint8_t* row = target + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        for (uint32_t x = 0; x < w; ++x)
            WriteRaw(row + x * bytes, bytes, gfx::PackArgb(format, ReadRaw(source + x * 4, 4) | opaque));
    }
    mSurface->Unlock();
    return true;
}

void TDxTextureData::Clear()
{
    if (!mSurface)
        return;
    gfx::Result r = mSurface->Fill(nullptr, 0);
    if (!gfx::Succeeded(r))
        LogDxError(r, kTextureUnit, __LINE__);
}

bool TDxTextureData::Lock(uint32_t*& pixels, int& pitch)
{
    if (!mSurface)
        return false;
    uint8_t* bytes = nullptr;
    int bytePitch = 0;
    gfx::Result r = mSurface->Lock(bytes, bytePitch);
    if (!gfx::Succeeded(r)) {
        LogDxError(r, kTextureUnit, __LINE__);
        return false;
    }
    // Only A8R8G8B8 matches the caller's ARGB words, so its memory is handed out directly and
    // stays locked until Unlock; the pitch is converted from bytes to pixels.
    if (mSurface->GetFormat() == gfx::Format::A8R8G8B8) {
        pixels = reinterpret_cast<uint32_t*>(bytes);
        pitch = bytePitch / 4;
        return true;
    }
    // Other formats are converted into a shadow buffer and the surface is unlocked at once; the
    // caller writes to the shadow and Unlock uploads it.
    mShadow.assign(static_cast<size_t>(mSurfaceWidth) * mSurfaceHeight, 0);
    ReadPixels(mShadow.data());
    mSurface->Unlock();
    mShadowLocked = true;
    pixels = mShadow.data();
    pitch = static_cast<int>(mSurfaceWidth);
    return true;
}

void TDxTextureData::ReadPixels(uint32_t* out) const
{
    const gfx::Format format = mSurface->GetFormat();
    const uint32_t opaque = HasFlag(kTextureAlpha) ? 0 : 0xFF000000u;
    for (uint32_t y = 0; y < mSurfaceHeight; ++y)
        for (uint32_t x = 0; x < mSurfaceWidth; ++x)
            out[y * mSurfaceWidth + x] =
                gfx::UnpackArgb(format, mSurface->GetRaw(static_cast<int>(x), static_cast<int>(y))) | opaque;
}

void TDxTextureData::Unlock()
{
    // The direct path unlocks the surface; the shadow path uploads the edited copy, which locks
    // the surface again, then frees the shadow memory.
    if (!mShadowLocked) {
        if (mSurface)
            mSurface->Unlock();
        return;
    }
    mShadowLocked = false;
    Upload(mSurfaceWidth, mSurfaceHeight, reinterpret_cast<const uint8_t*>(mShadow.data()));
    mShadow.clear();
    mShadow.shrink_to_fit();
}

void TDxTextureData::Blit(int x, int y, const TRect* source, TTexture* target)
{
    TDisplayHandler* display = GetDisplayHandler();
    if (!mSurface || !display)
        return;
    // Without a target the blit goes to the back buffer.
    gfx::Surface* destination = target ? target->GetDeviceSurface() : display->GetData().backBuffer;
    if (!destination)
        return;
    // Without a source rectangle the whole image is copied, excluding any margin added to reach a
    // power-of-two or square size.
    const gfx::Rect from = source ? gfx::Rect{source->left, source->top, source->right, source->bottom}
                                  : gfx::Rect{0, 0, static_cast<int>(mImageWidth), static_cast<int>(mImageHeight)};
    if (from.IsEmpty())
        return;
    gfx::Rect to{x, y, x + from.Width(), y + from.Height()};
    float factor = 1.0f;
    // Only blits to the back buffer are scaled to the window. Example: at factor 1.5, x=3 becomes
    // 5 (3*1.5+0.5 truncated).
    const bool scaled = !target && display->GetHost().GetViewportScale(factor);
    if (scaled) {
        auto scale = [factor](int v) { return static_cast<int>(static_cast<float>(v) * factor + 0.5f); };
        to = {scale(to.left), scale(to.top), scale(to.right), scale(to.bottom)};
    }
    gfx::Result r = destination->Blit(&to, *mSurface, &from);
    // The back-buffer area is passed to the device's Invalidate whether or not the blit succeeded.
    if (!target && display->GetData().device)
        display->GetData().device->Invalidate(to);
    // A lost surface is not an error to log; the display is marked lost and restored later.
    if (r == gfx::Result::SurfaceLost) {
        display->MarkLostThrottled();
        return;
    }
    bool& logged = scaled ? sScaledBlitErrorLogged : sBlitErrorLogged;
    if (!gfx::Succeeded(r) && !logged) {
        logged = true;
        LogDxError(r, kTextureUnit, __LINE__);
    }
}

bool TDxTextureData::Restore()
{
    // A texture without a file is remade blank at its image size; its old pixels are not kept.
    if (mFileName.IsEmpty()) {
        if (CreateSurface(mImageWidth, mImageHeight, true))
            return true;
        Log("TDxTextureData::Restore: Failed to restore %dx%d texture (%d,%d)", static_cast<int>(mImageWidth),
            static_cast<int>(mImageHeight), static_cast<int>(mSurfaceWidth), static_cast<int>(mSurfaceHeight));
        if (TDisplayHandler* display = GetDisplayHandler())
            display->MarkLostThrottled();
        return false;
    }
    const TString file = mFileName, mask = mMaskName;
    if (Load(file, mask.IsEmpty() ? nullptr : &mask))
        return true;
    if (mask.IsEmpty())
        Log("TDxTextureData::Restore: Failed to restore from file %s.", file.CStr());
    else
        Log("TDxTextureData::Restore: Failed to restore from file %s and %s.", file.CStr(), mask.CStr());
    // Missing files are a plain failure; if the files exist the load failure is taken as a device
    // problem, so the display is marked lost and the restore is retried later.
    if (!FileExists(file) || (!mask.IsEmpty() && !FileExists(mask)))
        return false;
    if (TDisplayHandler* display = GetDisplayHandler())
        display->MarkLostThrottled();
    return false;
}
