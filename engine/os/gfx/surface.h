#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/os/gfx/types.h"

namespace gfx {

class Driver;

// A block of pixels in one format. Rows are `Pitch()` bytes apart (rounded up to 16 bytes, so a
// caller must honour the pitch). A lost surface refuses lock, blit and fill until restored; its
// pixels are kept, so a restored back buffer still shows the last frame.
class Surface : public std::enable_shared_from_this<Surface>
{
public:
    Surface(int width, int height, Format format, bool videoMemory);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    Format GetFormat() const { return mFormat; }
    int Pitch() const { return mPitch; }
    bool InVideoMemory() const { return mVideoMemory; }
    Rect Bounds() const { return {0, 0, mWidth, mHeight}; }

    Result Lock(uint8_t*& pixels, int& pitch);
    void Unlock() { ++mVersion; }

    // `raw` is a pixel in this surface's format; null fills the whole surface.
    Result Fill(const Rect* rect, uint32_t raw);
    // Copies `source` (whole when null) into `target` (whole surface when null), converting the
    // format; stretched with point sampling when the two sizes differ. Rectangles are clipped to
    // both surfaces; a stretch is clipped in proportion.
    Result Blit(const Rect* target, Surface& source, const Rect* sourceRect);

    bool IsLost() const { return mLost; }
    void SetLost(bool lost) { mLost = lost; }
    Result Restore();

    // Raw access for the device and for tests; no lost check.
    uint8_t* Row(int y)
    {
        ++mVersion;
        return mPixels.data() + static_cast<size_t>(y) * mPitch;
    }
    const uint8_t* Row(int y) const { return mPixels.data() + static_cast<size_t>(y) * mPitch; }
    uint32_t GetArgb(int x, int y) const;
    void SetArgb(int x, int y, uint32_t argb);
    uint32_t GetRaw(int x, int y) const;
    void SetRaw(int x, int y, uint32_t raw);

    // Changes with every way of writing the pixels (lock, unlock, fill, blit, writable rows).
    uint64_t Version() const { return mVersion; }
    // Unique among all surfaces made in this run.
    uint64_t Serial() const { return mSerial; }
    // What readers that use the pixels often (the rasteriser) learn from them, built by those
    // readers: the pixels re-arranged for bilinear filtering, where each row is clear or opaque.
    // `version` tells whether it still matches them.
    struct Derived
    {
        uint64_t version = 0;
        std::vector<uint32_t> data;
    };
    enum class DerivedKind { Quads, Runs, Count };
    Derived& DerivedData(DerivedKind kind) const { return mDerived[static_cast<int>(kind)]; }
    // True when the surface has 32 bits a pixel and every alpha byte is 0xFF (checked once for
    // each version of the pixels): an opaque format's pixels can then be copied as they are.
    bool AlphaBytesOpaque() const;

private:
    int mWidth, mHeight;
    Format mFormat;
    int mPitch;
    bool mVideoMemory;
    bool mLost = false;
    std::vector<uint8_t> mPixels;
    uint64_t mVersion = 1;
    uint64_t mSerial;
    mutable Derived mDerived[static_cast<int>(DerivedKind::Count)];
    mutable uint64_t mAlphaCheckedVersion = 0;
    mutable bool mAlphaOpaque = false;
};

}  // namespace gfx
