/*
 * Keeps a surface's pixels in one byte buffer with rows padded to 16 bytes, and gives pixel
 * access, fills and copies. Formats of 4 bytes a pixel are handled as 32-bit words and all others
 * as 16-bit. Lock hands out the buffer and bumps a version, which AlphaBytesOpaque uses to cache
 * its scan of the alpha bytes. Fill and Blit refuse while either surface is lost, until Restore
 * clears the flag. Blit converts pixels one to one when the sizes match and stretches by nearest
 * pixel when they differ.
 */
#include "engine/os/gfx/surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "engine/os/gfx/driver.h"

namespace gfx {

namespace {

// A surface's fresh pages are mapped in one call before its pixels are cleared: mapped page by
// page, as the first writes would, each costs a fault, which on virtual machines costs more than
// clearing the page. Pages already in use stay as they are; where the system cannot do this, the
// writes map the pages as before.
void MapPages(uint8_t* pixels, size_t bytes)
{
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // Only whole pages inside the buffer are advised: from rounds the start up and to rounds the
    // end down. With 4096-byte pages, a buffer at 0x1010 of 0x3000 bytes gives 0x2000 to 0x4000.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(pixels) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(pixels) + bytes) & ~(page - 1);
    // A buffer holding no whole page gives to <= from and is left alone. The result of madvise is
    // not checked.
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

}  // namespace

// Rows are padded to a multiple of 16 bytes: a width of 10 at 2 bytes a pixel gives 20, padded to
// 32.
Surface::Surface(int width, int height, Format format, bool videoMemory)
    : mWidth(width), mHeight(height), mFormat(format),
      mPitch((width * BytesPerPixel(format) + 15) & ~15), mVideoMemory(videoMemory)
{
    const size_t bytes = static_cast<size_t>(mPitch) * height;
    // Storage is reserved first, so that MapPages works on it before resize writes the bytes.
    mPixels.reserve(bytes);
    MapPages(mPixels.data(), bytes);
    mPixels.resize(bytes);
    // A counter shared by all surfaces gives each one a distinct serial starting at 1. The counter
    // is atomic, so surfaces built at the same time still get different serials.
    static std::atomic<uint64_t> serials{0};
    mSerial = ++serials;
}

Surface::~Surface()
{
    Driver::Get().ForgetSurface(this);
}

Result Surface::Lock(uint8_t*& pixels, int& pitch)
{
    if (mLost)
        return Result::SurfaceLost;
    // Each lock counts as a possible write, so AlphaBytesOpaque rescans after any lock made since
    // its last scan.
    ++mVersion;
    pixels = mPixels.data();
    pitch = mPitch;
    return Result::Ok;
}

uint32_t Surface::GetRaw(int x, int y) const
{
    const uint8_t* p = Row(y);
    if (BytesPerPixel(mFormat) == 4)
        return reinterpret_cast<const uint32_t*>(p)[x];
    return reinterpret_cast<const uint16_t*>(p)[x];
}

void Surface::SetRaw(int x, int y, uint32_t raw)
{
    uint8_t* p = Row(y);
    if (BytesPerPixel(mFormat) == 4)
        reinterpret_cast<uint32_t*>(p)[x] = raw;
    else
        reinterpret_cast<uint16_t*>(p)[x] = static_cast<uint16_t>(raw);
}

bool Surface::AlphaBytesOpaque() const
{
    if (BytesPerPixel(mFormat) != 4)
        return false;
    // The scan runs again only when the version has moved since the last one.
    if (mAlphaCheckedVersion != mVersion) {
        // ANDing every pixel keeps an alpha bit only if all pixels have it. Starting from
        // 0xFF000000 limits the test to the top byte, and an empty surface counts as opaque.
        uint32_t all = 0xFF000000u;
        for (int y = 0; y < mHeight; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(Row(y));
            for (int x = 0; x < mWidth; ++x)
                all &= row[x];
        }
        mAlphaOpaque = (all & 0xFF000000u) == 0xFF000000u;
        mAlphaCheckedVersion = mVersion;
    }
    return mAlphaOpaque;
}

uint32_t Surface::GetArgb(int x, int y) const { return UnpackArgb(mFormat, GetRaw(x, y)); }
void Surface::SetArgb(int x, int y, uint32_t argb) { SetRaw(x, y, PackArgb(mFormat, argb)); }

Result Surface::Fill(const Rect* rect, uint32_t raw)
{
    if (mLost)
        return Result::SurfaceLost;
    // A null rect means the whole surface; any other rect is first clipped to the bounds.
    Rect r = rect ? Intersect(*rect, Bounds()) : Bounds();
    if (r.IsEmpty())
        return Result::Ok;
    for (int y = r.top; y < r.bottom; ++y) {
        if (BytesPerPixel(mFormat) == 4) {
            uint32_t* p = reinterpret_cast<uint32_t*>(Row(y));
            std::fill(p + r.left, p + r.right, raw);
        } else {
            uint16_t* p = reinterpret_cast<uint16_t*>(Row(y));
            std::fill(p + r.left, p + r.right, static_cast<uint16_t>(raw));
        }
    }
    return Result::Ok;
}

namespace {

// Copies one row of `count` pixels between formats.
void ConvertRow(uint8_t* dst, Format dstFormat, const uint8_t* src, Format srcFormat, int count)
{
    if (dstFormat == srcFormat) {
        std::memcpy(dst, src, static_cast<size_t>(count) * BytesPerPixel(dstFormat));
        return;
    }
    if (BytesPerPixel(dstFormat) == 4 && BytesPerPixel(srcFormat) == 4) {
        // The two 32-bit formats differ only in whether the top byte counts.
        const auto* s = reinterpret_cast<const uint32_t*>(src);
        auto* d = reinterpret_cast<uint32_t*>(dst);
        for (int i = 0; i < count; ++i)
            d[i] = s[i] | 0xFF000000u;
        return;
    }
    // Every other pair of formats goes through ARGB: each pixel is unpacked from the source format
    // and packed into the target's.
    for (int i = 0; i < count; ++i) {
        uint32_t raw = BytesPerPixel(srcFormat) == 4 ? reinterpret_cast<const uint32_t*>(src)[i]
                                                     : reinterpret_cast<const uint16_t*>(src)[i];
        uint32_t out = PackArgb(dstFormat, UnpackArgb(srcFormat, raw));
        if (BytesPerPixel(dstFormat) == 4)
            reinterpret_cast<uint32_t*>(dst)[i] = out;
        else
            reinterpret_cast<uint16_t*>(dst)[i] = static_cast<uint16_t>(out);
    }
}

}  // namespace

Result Surface::Blit(const Rect* target, Surface& source, const Rect* sourceRect)
{
    if (mLost || source.mLost)
        return Result::SurfaceLost;
    Rect src = sourceRect ? *sourceRect : source.Bounds();
    Rect dst = target ? *target : Bounds();
    if (src.IsEmpty() || dst.IsEmpty())
        return Result::Ok;
    if (src.Width() == dst.Width() && src.Height() == dst.Height()) {
        // Clip both rectangles together so the copy stays one to one.
        const int dx = dst.left - src.left, dy = dst.top - src.top;
        // The source rectangle is cut to the source surface, then to the target rectangle and the
        // target surface, both shifted back by (dx, dy). For example, a 10-wide source at 0 copied
        // to a target at -3 gives dx = -3, so s keeps columns 3 to 9, which are written to 0 to 6.
        Rect s = Intersect(src, source.Bounds());
        s = Intersect(s, {dst.left - dx, dst.top - dy, dst.right - dx, dst.bottom - dy});
        s = Intersect(s, {-dx, -dy, mWidth - dx, mHeight - dy});
        if (s.IsEmpty())
            return Result::Ok;
        const int bs = BytesPerPixel(source.mFormat), bd = BytesPerPixel(mFormat);
        for (int y = s.top; y < s.bottom; ++y)
            ConvertRow(Row(y + dy) + (s.left + dx) * bd, mFormat, source.Row(y) + s.left * bs,
                       source.mFormat, s.Width());
        return Result::Ok;
    }
    // Stretch: each target pixel takes the source pixel under its centre.
    Rect clipped = Intersect(dst, Bounds());
    for (int y = clipped.top; y < clipped.bottom; ++y) {
        // Each row takes the source row under its centre: (2(y - top) + 1) × srcH / (2 × dstH),
        // computed in 64 bits. Halving 4 rows to 2, target rows 0 and 1 take 1 × 4 / 4 = 1 and 3 ×
        // 4 / 4 = 3.
        const int sy = src.top + static_cast<int>((static_cast<int64_t>(y - dst.top) * 2 + 1) *
                                                  src.Height() / (2 * dst.Height()));
        // Source rows and columns outside the source surface are skipped, and those target pixels
        // keep what they held.
        if (sy < 0 || sy >= source.mHeight)
            continue;
        for (int x = clipped.left; x < clipped.right; ++x) {
            const int sx = src.left + static_cast<int>((static_cast<int64_t>(x - dst.left) * 2 + 1) *
                                                      src.Width() / (2 * dst.Width()));
            if (sx >= 0 && sx < source.mWidth)
                SetRaw(x, y, PackArgb(mFormat, source.GetArgb(sx, sy)));
        }
    }
    return Result::Ok;
}

Result Surface::Restore()
{
    // Restore only clears the flag and leaves the pixels as they were.
    mLost = false;
    return Result::Ok;
}

}  // namespace gfx
