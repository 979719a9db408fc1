#include "engine/os/gfx/framescaler.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/os/gfx/framescaler_wide.h"

namespace gfx {

namespace {

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Sixteen bytes at a time in 16-bit lanes: the vector types compile to the processor's vector
// instructions, the baseline ones included.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint16_t Lanes16 __attribute__((vector_size(32)));

Bytes16 Load16(const void* p)
{
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// a and b mixed per byte: (a * (64 - w) + b * w) / 64, rounded down.
Bytes16 Mix16(const Bytes16& a, const Bytes16& b, const Lanes16& w)
{
    const Lanes16 wa = __builtin_convertvector(a, Lanes16), wb = __builtin_convertvector(b, Lanes16);
    return __builtin_convertvector((wa * (kWhole - w) + wb * w) >> kWeightBits, Bytes16);
}

uint32_t MixPixel(uint32_t a, uint32_t b, unsigned w)
{
    uint32_t pixel = 0;
    for (int shift = 0; shift < 32; shift += 8)
        pixel |= ((a >> shift & 0xFFu) * (kWhole - w) + (b >> shift & 0xFFu) * w) >> kWeightBits << shift;
    return pixel;
}

// `n` pixels of `a` and `b` mixed by `w` / 64 of `b`.
void MixRows(const uint32_t* a, const uint32_t* b, unsigned w, uint32_t* out, int n)
{
    const Lanes16 weight = Lanes16{} + static_cast<uint16_t>(w);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const Bytes16 mixed = Mix16(Load16(a + i), Load16(b + i), weight);
        std::memcpy(out + i, &mixed, sizeof mixed);
    }
    for (; i < n; ++i)
        out[i] = MixPixel(a[i], b[i], w);
}

// The same with each pixel's own weight.
void MixEach(const uint32_t* a, const uint32_t* b, const uint8_t* weight, uint32_t* out, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const Lanes16 w = {weight[i],     weight[i],     weight[i],     weight[i],     weight[i + 1], weight[i + 1],
                           weight[i + 1], weight[i + 1], weight[i + 2], weight[i + 2], weight[i + 2], weight[i + 2],
                           weight[i + 3], weight[i + 3], weight[i + 3], weight[i + 3]};
        const Bytes16 mixed = Mix16(Load16(a + i), Load16(b + i), w);
        std::memcpy(out + i, &mixed, sizeof mixed);
    }
    for (; i < n; ++i)
        out[i] = MixPixel(a[i], b[i], weight[i]);
}

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__)
bool wide::Supported() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"); }
#else
// Without the wide kernels every pixel is the baseline's.
bool wide::Supported() { return false; }
int wide::MixRows(const uint32_t*, const uint32_t*, unsigned, uint32_t*, int) { return 0; }
int wide::Across(const uint32_t*, int, const int*, const uint8_t*, const uint16_t*, uint32_t*, int) { return 0; }
#endif

FrameFit FrameFit::Make(int frameWidth, int frameHeight, int drawableWidth, int drawableHeight)
{
    FrameFit fit;
    fit.frameWidth = frameWidth;
    fit.frameHeight = frameHeight;
    if (frameWidth <= 0 || frameHeight <= 0 || drawableWidth <= 0 || drawableHeight <= 0)
        return fit;
    int64_t w = drawableWidth, h = drawableHeight;
    if (w * frameHeight <= h * frameWidth)
        h = std::max<int64_t>(1, (2 * w * frameHeight + frameWidth) / (2 * frameWidth));
    else
        w = std::max<int64_t>(1, (2 * h * frameWidth + frameHeight) / (2 * frameHeight));
    const int left = (drawableWidth - static_cast<int>(w)) / 2, top = (drawableHeight - static_cast<int>(h)) / 2;
    fit.dest = {left, top, left + static_cast<int>(w), top + static_cast<int>(h)};
    return fit;
}

bool FrameFit::IsWhole() const
{
    if (dest.IsEmpty())
        return false;
    const int k = dest.Width() / frameWidth;
    return k > 0 && dest.Width() == k * frameWidth && dest.Height() == k * frameHeight;
}

void FrameFit::ToFrame(int x, int y, int& frameX, int& frameY) const
{
    if (dest.IsEmpty()) {
        frameX = x;
        frameY = y;
        return;
    }
    frameX = static_cast<int>(FloorDiv(static_cast<int64_t>(x - dest.left) * frameWidth, dest.Width()));
    frameY = static_cast<int>(FloorDiv(static_cast<int64_t>(y - dest.top) * frameHeight, dest.Height()));
}

void FrameFit::FromFrame(int frameX, int frameY, int& x, int& y) const
{
    if (dest.IsEmpty()) {
        x = frameX;
        y = frameY;
        return;
    }
    x = dest.left - static_cast<int>(FloorDiv(-static_cast<int64_t>(frameX) * dest.Width(), frameWidth));
    y = dest.top - static_cast<int>(FloorDiv(-static_cast<int64_t>(frameY) * dest.Height(), frameHeight));
}

Rect FrameFit::ToDrawable(const Rect& r) const
{
    if (dest.IsEmpty())
        return {};
    const int64_t w = dest.Width(), h = dest.Height();
    Rect out;
    if (IsWhole()) {
        out = {static_cast<int>(r.left * w / frameWidth), static_cast<int>(r.top * h / frameHeight),
               static_cast<int>(r.right * w / frameWidth), static_cast<int>(r.bottom * h / frameHeight)};
    } else {
        // A filtered pixel reads the frame pixels on either side of its centre: a frame pixel
        // reaches one of its own widths further each way.
        out = {static_cast<int>(FloorDiv((r.left - 1) * w, frameWidth)) - 1,
               static_cast<int>(FloorDiv((r.top - 1) * h, frameHeight)) - 1,
               static_cast<int>(-FloorDiv(-(r.right + 1) * w, frameWidth)) + 1,
               static_cast<int>(-FloorDiv(-(r.bottom + 1) * h, frameHeight)) + 1};
    }
    out = {out.left + dest.left, out.top + dest.top, out.right + dest.left, out.bottom + dest.top};
    return Intersect(out, dest);
}

FrameScaler::FrameScaler(bool useWide) : mWide(useWide && wide::Supported()) {}

void FrameScaler::Prepare(const FrameFit& fit)
{
    const bool whole = fit.IsWhole();
    auto fill = [whole](Axis& axis, int n, int m) {
        axis.index.resize(m);
        axis.step.resize(m);
        axis.weight.resize(m);
        for (int d = 0; d < m; ++d) {
            int i = static_cast<int>(static_cast<int64_t>(d) * n / m), w = 0;
            if (!whole) {
                // The drawable pixel's centre in the frame, in 64ths of a pixel, from the centre
                // of frame pixel 0.
                const int64_t u = ((2 * static_cast<int64_t>(d) + 1) * n * kWhole / 2) / m - kWhole / 2;
                i = u < 0 ? 0 : static_cast<int>(u >> kWeightBits);
                w = u < 0 ? 0 : static_cast<int>(u & (kWhole - 1));
            }
            if (i >= n - 1) {
                i = n - 1;
                w = 0;
            }
            axis.index[d] = i;
            axis.step[d] = w != 0;
            axis.weight[d] = static_cast<uint8_t>(w);
        }
    };
    fill(mX, fit.frameWidth, fit.dest.Width());
    fill(mY, fit.frameHeight, fit.dest.Height());
    mPairs.resize(mX.weight.size() * 4);
    for (size_t d = 0; d < mX.weight.size(); ++d)
        for (size_t k = 0; k < 4; ++k)
            mPairs[4 * d + k] = static_cast<uint16_t>((kWhole - mX.weight[d]) | mX.weight[d] << 8);
    mFit = fit;
}

// Frame row `y` scaled across drawable columns [from, to) of the fit (counted from its left):
// pixel `from` first. A frame shown at its own width is read in place.
const uint32_t* FrameScaler::Across(const uint8_t* src, int srcPitch, int y, int from, int to, int keep)
{
    const auto* line = reinterpret_cast<const uint32_t*>(src + static_cast<ptrdiff_t>(y) * srcPitch);
    if (mFit.dest.Width() == mFit.frameWidth)
        return line + from;
    for (Row& row : mRows)
        if (row.y == y)
            return row.pixels.data();
    Row& row = mRows[0].y == keep ? mRows[1] : mRows[0];
    const int n = to - from;
    row.y = y;
    row.pixels.resize(static_cast<size_t>(n));
    uint32_t* out = row.pixels.data();
    const int* index = mX.index.data() + from;
    if (mFit.IsWhole()) {
        for (int c = 0; c < n; ++c)
            out[c] = line[index[c]];
        return out;
    }
    const uint8_t* step = mX.step.data() + from;
    const uint8_t* weight = mX.weight.data() + from;
    const int done = mWide ? wide::Across(line, mFit.frameWidth, index, step, mPairs.data() + 4 * from, out, n) : 0;
    // The rest: the two neighbours of each pixel gathered, then mixed many at a time.
    mLeft.resize(static_cast<size_t>(n));
    mRight.resize(static_cast<size_t>(n));
    for (int c = done; c < n; ++c) {
        mLeft[c] = line[index[c]];
        mRight[c] = line[index[c] + step[c]];
    }
    MixEach(mLeft.data() + done, mRight.data() + done, weight + done, out + done, n - done);
    return out;
}

void FrameScaler::Scale(const FrameFit& fit, const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, Rect area)
{
    area = Intersect(area, fit.dest);
    if (area.IsEmpty())
        return;
    if (fit.frameWidth != mFit.frameWidth || fit.frameHeight != mFit.frameHeight ||
        fit.dest.Width() != mFit.dest.Width() || fit.dest.Height() != mFit.dest.Height())
        Prepare(fit);
    mFit = fit;
    for (Row& row : mRows)
        row.y = -1;
    const int from = area.left - fit.dest.left, to = area.right - fit.dest.left;
    const int n = to - from;
    for (int y = area.top; y < area.bottom; ++y) {
        const int r = y - fit.dest.top;
        const int y0 = mY.index[r];
        auto* out = reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(y) * dstPitch) + area.left;
        const uint32_t* a = Across(src, srcPitch, y0, from, to, -1);
        if (mY.weight[r] == 0) {
            std::memcpy(out, a, static_cast<size_t>(n) * 4);
            continue;
        }
        const uint32_t* b = Across(src, srcPitch, y0 + 1, from, to, y0);
        const int done = mWide ? wide::MixRows(a, b, mY.weight[r], out, n) : 0;
        MixRows(a + done, b + done, mY.weight[r], out + done, n - done);
    }
}

}  // namespace gfx
