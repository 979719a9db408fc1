#include "engine/os/gfx/framescaler.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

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

// A line every 4 KiB of the window's next row is fetched while this row is mixed: streamed stores
// into pages not touched lately start slowly, and this halves a present that follows other work
// through much memory. More lines cost more than they save: the stores are to bypass the cache.
void FetchAhead(const uint8_t* row, size_t bytes)
{
    for (size_t at = 0; at < bytes; at += 4096)
        __builtin_prefetch(row + at, 1, 0);
}

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__)
bool wide::Supported() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"); }
bool wide::Enlarges() { return Supported() && __builtin_cpu_supports("avx512vbmi"); }
#else
// Without the wide kernels every pixel is the baseline's.
bool wide::Supported() { return false; }
bool wide::Enlarges() { return false; }
int wide::MixRows(const uint32_t*, const uint32_t*, unsigned, uint32_t*, int) { return 0; }
int wide::MixRowPair(const uint32_t*, const uint32_t*, const unsigned[2], uint32_t* const[2], int) { return 0; }
void wide::Finish() {}
int wide::Across(const uint32_t* const[2], int, const int*, const AcrossGroup*, uint32_t* const[2], int) { return 0; }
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

bool FrameScaler::Has(Path path)
{
    switch (path) {
    case Path::Baseline: return true;
    case Path::Avx512: return wide::Supported();
    case Path::Avx512Vbmi: return wide::Enlarges();
    }
    return false;
}

FrameScaler::FrameScaler(Path widest)
    : mWide(widest >= Path::Avx512 && Has(Path::Avx512)), mWideAcross(widest >= Path::Avx512Vbmi && Has(Path::Avx512Vbmi))
{
}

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
    mFit = fit;
    PrepareGroups();
}

// The wide kernel enlarges a group from the sixteen frame pixels that begin at its first column's:
// enough at any scale above 16 / 15 (smaller ones stay with the baseline).
void FrameScaler::PrepareGroups()
{
    mGroups.clear();
    const int columns = mFit.dest.Width();
    if (!mWideAcross || columns <= mFit.frameWidth)
        return;
    mGroups.resize(static_cast<size_t>(columns / 16));
    for (size_t g = 0; g < mGroups.size(); ++g) {
        AcrossGroup& group = mGroups[g];
        const int base = mX.index[g * 16];
        for (int k = 0; k < 16; ++k) {
            const int d = static_cast<int>(g) * 16 + k, before = mX.index[d] - base, after = before + mX.step[d];
            if (after >= 16) {
                mGroups.clear();
                return;
            }
            uint8_t* picks = group.picks[k % 2] + k / 2 * 8;
            uint8_t* weights = group.weights[k % 2] + k / 2 * 8;
            for (int byte = 0; byte < 4; ++byte) {
                picks[2 * byte] = static_cast<uint8_t>(before * 4 + byte);
                picks[2 * byte + 1] = static_cast<uint8_t>(after * 4 + byte);
                weights[2 * byte] = static_cast<uint8_t>(kWhole - mX.weight[d]);
                weights[2 * byte + 1] = mX.weight[d];
            }
        }
    }
}

const uint32_t* FrameScaler::Line(int y) const
{
    return reinterpret_cast<const uint32_t*>(mSrc + static_cast<ptrdiff_t>(y) * mSrcPitch);
}

void FrameScaler::Row::Resize(size_t n)
{
    constexpr size_t kLine = 64;
    storage.resize(n + kLine / 4);
    void* start = storage.data();
    size_t space = storage.size() * 4;
    pixels = static_cast<uint32_t*>(std::align(kLine, n * 4, start, space));
}

FrameScaler::Row* FrameScaler::Find(int y)
{
    for (Row& row : mRows)
        if (row.y == y)
            return &row;
    return nullptr;
}

// A frame shown at its own width is read in place.
const uint32_t* FrameScaler::Across(int y, int keep)
{
    if (mFit.dest.Width() == mFit.frameWidth)
        return Line(y) + mFrom;
    if (const Row* row = Find(y))
        return row->pixels;
    // Made with the row below it, which the next drawable rows read, where that one is still to
    // make; otherwise the pair is row y twice over, into one slot.
    const bool below = y + 1 < mFit.frameHeight && !Find(y + 1);
    Row* slots[2] = {};
    for (Row& row : mRows)
        if (row.y != keep && !slots[1])
            slots[slots[0] ? 1 : 0] = &row;
    if (!below)
        slots[1] = slots[0];
    const uint32_t* lines[2];
    uint32_t* out[2];
    for (int i = 0; i < 2; ++i) {
        slots[i]->y = y + (below ? i : 0);
        slots[i]->Resize(static_cast<size_t>(mTo - mFrom));
        lines[i] = Line(slots[i]->y);
        out[i] = slots[i]->pixels;
    }
    ScaleAcross(lines, out);
    // The frame is larger than the processor's nearer caches: the pair after this one is fetched
    // while this one is scaled, a line in two (the processor brings lines in pairs).
    const int last = std::min(y + 4, mFit.frameHeight);
    for (int next = y + 2; next < last; ++next)
        for (int c = mX.index[mFrom]; c <= mX.index[mTo - 1]; c += 32)
            __builtin_prefetch(Line(next) + c);
    return out[0];
}

void FrameScaler::ScaleAcross(const uint32_t* const lines[2], uint32_t* const out[2])
{
    if (mFit.IsWhole() && mGroups.empty()) {
        const int* index = mX.index.data() + mFrom;
        for (int row = 0; row < 2; ++row)
            for (int c = 0; c < mTo - mFrom; ++c)
                out[row][c] = lines[row][index[c]];
        return;
    }
    // The wide kernel enlarges whole groups of sixteen columns (counted from the fit's left), the
    // baseline does what is left on either side, and shrinks.
    int wideFrom = mTo - mFrom, wideTo = wideFrom;
    if (!mGroups.empty()) {
        const int first = std::min((mFrom + 15) / 16 * 16, mTo);
        wideFrom = first - mFrom;
        uint32_t* const wideOut[2] = {out[0] + wideFrom, out[1] + wideFrom};
        wideTo = wideFrom + wide::Across(lines, mFit.frameWidth, mX.index.data() + first, mGroups.data() + first / 16,
                                         wideOut, mTo - first);
    }
    for (int row = 0; row < 2; ++row) {
        AcrossBaseline(lines[row], mFrom, mFrom + wideFrom, out[row]);
        AcrossBaseline(lines[row], mFrom + wideTo, mTo, out[row] + wideTo);
    }
}

// Columns [from, to): the two neighbours of each pixel gathered, then mixed many at a time.
void FrameScaler::AcrossBaseline(const uint32_t* line, int from, int to, uint32_t* out)
{
    const int n = to - from;
    if (n <= 0)
        return;
    mLeft.resize(static_cast<size_t>(n));
    mRight.resize(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
        const int i = mX.index[from + c];
        mLeft[c] = line[i];
        mRight[c] = line[i + mX.step[from + c]];
    }
    MixEach(mLeft.data(), mRight.data(), mX.weight.data() + from, out, n);
}

// Drawable rows mixed from frame rows `a` and `b` (scaled across), each by its own weight: two
// rows (which the scale over 1 makes common) in one pass where the processor can, sixteen columns
// a step (a weight of 0 copying `a` past the cache); the baseline for the rest.
void FrameScaler::MixLines(const uint32_t* a, const uint32_t* b, const unsigned* w, uint32_t* const* out, int rows)
{
    const int n = mTo - mFrom;
    const int paired = rows == 2 && mWide ? wide::MixRowPair(a, b, w, out, n) : 0;
    for (int row = 0; row < rows; ++row) {
        if (w[row] == 0 && !mWide) {
            std::memcpy(out[row], a, static_cast<size_t>(n) * 4);
            continue;
        }
        const int done = paired + (mWide ? wide::MixRows(a + paired, b + paired, w[row], out[row] + paired, n - paired) : 0);
        MixRows(a + done, b + done, w[row], out[row] + done, n - done);
    }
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
    mSrc = src;
    mSrcPitch = srcPitch;
    mFrom = area.left - fit.dest.left;
    mTo = area.right - fit.dest.left;
    for (Row& row : mRows)
        row.y = -1;
    for (int y = area.top; y < area.bottom;) {
        const int r = y - fit.dest.top;
        const int y0 = mY.index[r], y1 = y0 + mY.step[r];
        const uint32_t* a = Across(y0, y1);
        const uint32_t* b = Across(y1, y0);
        const bool pair = y + 1 < area.bottom && mY.index[r + 1] == y0 && mY.step[r + 1] == mY.step[r];
        const int rows = pair ? 2 : 1;
        const unsigned weights[2] = {mY.weight[r], pair ? mY.weight[r + 1] : 0u};
        uint8_t* const row = dst + static_cast<ptrdiff_t>(y) * dstPitch + area.left * 4;
        uint32_t* const out[2] = {reinterpret_cast<uint32_t*>(row), reinterpret_cast<uint32_t*>(row + dstPitch)};
        for (int next = y + rows; next < std::min(y + 2 * rows, area.bottom); ++next)
            FetchAhead(row + static_cast<ptrdiff_t>(next - y) * dstPitch, static_cast<size_t>(area.Width()) * 4);
        MixLines(a, b, weights, out, rows);
        y += rows;
    }
    if (mWide)
        wide::Finish();
}

}  // namespace gfx
