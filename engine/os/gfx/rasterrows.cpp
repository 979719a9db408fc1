#include "engine/os/gfx/rastershade.h"

#include <cstring>

namespace gfx::raster {

namespace {

// dst = src | orMask for a row: the unscaled opaque copy.
void CopyRow(uint32_t* dst, const uint32_t* src, int n, uint32_t orMask)
{
    if (!orMask) {
        std::memcpy(dst, src, static_cast<size_t>(n) * 4);
        return;
    }
    int x = 0;
#ifdef __SSE2__
    const __m128i bits = _mm_set1_epi32(static_cast<int>(orMask));
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), bits));
#endif
    for (; x < n; ++x)
        dst[x] = src[x] | orMask;
}

#ifdef __SSE2__
// Mul255's rounding division by 255 in each 16-bit lane.
inline __m128i Div255(__m128i v)
{
    v = _mm_add_epi16(v, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
}

// Each pixel's alpha in all four of its 16-bit lanes.
inline __m128i SpreadAlpha(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }

// True when none of four pixels has an alpha byte.
inline bool AllClear(__m128i v)
{
    const __m128i alphaBytes = _mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(alphaBytes, _mm_setzero_si128())) == 0xFFFF;
}
#endif

// A texel tinted by the vertex colour added to the target in proportion to its alpha (source alpha
// onto one): every channel, alpha too, min(255, d + s a / 255).
inline uint32_t AddAlpha(uint32_t src, uint32_t dst)
{
    const uint32_t a = src >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= std::min(Mul255(Channel(src, shift), a) + Channel(dst, shift), 255u) << shift;
    return out;
}

}  // namespace

// A row of texels over the target with source-alpha blending, the texels' alpha scaled by
// `alpha` (a white vertex colour's alpha). The same arithmetic as BlendAlpha, four pixels a step.
void BlendAlphaRow(uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, uint32_t orMask)
{
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i scale = _mm_set1_epi16(static_cast<short>(alpha));
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i orBits = _mm_set1_epi32(static_cast<int>(orMask));
    auto blend2 = [&](__m128i s, __m128i d) {
        // Alpha of each pixel in all four of its lanes, scaled by the vertex alpha.
        __m128i a = SpreadAlpha(s);
        if (alpha != 255)
            a = Div255(_mm_mullo_epi16(a, scale));
        s = _mm_or_si128(_mm_andnot_si128(alphaLanes, s), _mm_and_si128(alphaLanes, a));
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(c255, a)));
        return Div255(sum);
    };
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= n; x += 4) {
        const __m128i s = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), orBits);
        // Four clear texels change nothing; four opaque ones at full vertex alpha replace.
        if (AllClear(s))
            continue;
        if (alpha == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaBytes), alphaBytes)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        const __m128i lo = blend2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = blend2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x) {
        const uint32_t t = src[x] | orMask;
        const uint32_t color = (t & 0xFFFFFF) | Mul255(t >> 24, alpha) << 24;
        dst[x] = BlendAlpha(color, dst[x]);
    }
}

// A row of texels through AddAlpha, each tinted (modulated) by `tint` first; four pixels a step.
void AddAlphaRow(uint32_t* dst, const uint32_t* src, int n, uint32_t tint, uint32_t orMask)
{
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i tints = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(tint)), zero);
    const __m128i orBits = _mm_set1_epi32(static_cast<int>(orMask));
    auto weigh2 = [&](__m128i t) {
        const __m128i s = Div255(_mm_mullo_epi16(t, tints));
        return Div255(_mm_mullo_epi16(s, SpreadAlpha(s)));
    };
    for (; x + 4 <= n; x += 4) {
        const __m128i t = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), orBits);
        // Clear texels add nothing.
        if (AllClear(t))
            continue;
        const __m128i add = _mm_packus_epi16(weigh2(_mm_unpacklo_epi8(t, zero)), weigh2(_mm_unpackhi_epi8(t, zero)));
        __m128i* d = reinterpret_cast<__m128i*>(dst + x);
        _mm_storeu_si128(d, _mm_adds_epu8(_mm_loadu_si128(d), add));
    }
#endif
    for (; x < n; ++x)
        dst[x] = AddAlpha(Modulate(src[x] | orMask, tint), dst[x]);
}

// `rows` rows of CopyRow, `dstPitch` and `srcPitch` pixels apart.
void CopyRows(uint32_t* dst, ptrdiff_t dstPitch, const uint32_t* src, ptrdiff_t srcPitch, int n, int rows,
              uint32_t orMask)
{
    if (const RowKernels* wide = orMask ? WideRows() : nullptr) {
        wide->copy(dst, dstPitch, src, srcPitch, n, rows, orMask);
        return;
    }
    for (int k = 0; k < rows; ++k)
        CopyRow(dst + k * dstPitch, src + k * srcPitch, n, orMask);
}

// `rows` rows of BlendAlphaRow, `dstPitch` and `srcPitch` pixels apart; `runs` (or null) says
// where the rows are clear or opaque.
void BlendAlphaRows(uint32_t* dst, ptrdiff_t dstPitch, const uint32_t* src, ptrdiff_t srcPitch, int n, int rows,
                    uint32_t alpha, uint32_t orMask, const TexelRuns* runs)
{
    if (const RowKernels* wide = WideRows()) {
        wide->blendAlpha(dst, dstPitch, src, srcPitch, n, rows, alpha, orMask, runs);
        return;
    }
    for (int k = 0; k < rows; ++k)
        BlendAlphaRow(dst + k * dstPitch, src + k * srcPitch, n, alpha, orMask);
}

// The runs TexelRuns describes for every row of a 32-bit texture, kept with it until its pixels
// change: the clear texels at either end of each row and its longest stretch of opaque ones.
const uint32_t* RunsOf(const Surface& t)
{
    Surface::Derived& runs = t.DerivedData(Surface::DerivedKind::Runs);
    if (runs.version == t.Version())
        return runs.data.data();
    const int w = t.Width(), h = t.Height();
    runs.data.resize(static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(t.Row(y));
        auto alpha = [row](int x) { return row[x] >> 24; };
        int begin = 0, end = w;
        while (begin < w && alpha(begin) == 0)
            ++begin;
        while (end > begin && alpha(end - 1) == 0)
            --end;
        int best = begin, bestEnd = begin;
        for (int x = begin; x < end;) {
            const int from = x;
            while (x < end && alpha(x) == 255)
                ++x;
            if (x - from > bestEnd - best)
                best = from, bestEnd = x;
            x += x == from;
        }
        uint32_t* out = runs.data.data() + static_cast<size_t>(y) * 4;
        out[0] = begin, out[1] = end, out[2] = best, out[3] = bestEnd;
    }
    runs.version = t.Version();
    return runs.data.data();
}

// The quads ClampedTexels describes, kept with the texture until its pixels change; only for
// sprite-sized textures (effects and figures drawn turned, scaled or between pixels many times a
// frame), as they take four times the texture's memory.
const uint32_t* QuadsOf(const Surface& t, uint32_t orMask)
{
    constexpr int64_t kMaxTexels = 128 * 64;
    const int w = t.Width(), h = t.Height();
    if (int64_t{w} * h > kMaxTexels)
        return nullptr;
    Surface::Derived& quads = t.DerivedData(Surface::DerivedKind::Quads);
    const size_t stride = static_cast<size_t>(w) + 1;
    if (quads.version != t.Version()) {
        quads.data.resize(stride * (static_cast<size_t>(h) + 1) * 4);
        uint32_t* q = quads.data.data();
        for (int j = -1; j < h; ++j) {
            const uint32_t* r0 = reinterpret_cast<const uint32_t*>(t.Row(ClampIndex(j, h)));
            const uint32_t* r1 = reinterpret_cast<const uint32_t*>(t.Row(ClampIndex(j + 1, h)));
            for (int i = -1; i < w; ++i, q += 4) {
                const int i0 = ClampIndex(i, w), i1 = ClampIndex(i + 1, w);
                q[0] = r0[i0] | orMask, q[1] = r0[i1] | orMask, q[2] = r1[i0] | orMask, q[3] = r1[i1] | orMask;
            }
        }
        quads.version = t.Version();
    }
    return quads.data.data() + (stride + 1) * 4;
}

// `n` texels from (fu, fv) on, stepping by (dfu, dfv). `out` has room for n rounded up to 16.
void SampleRow(const ClampedTexels& t, uint32_t fu, uint32_t fv, uint32_t dfu, uint32_t dfv, int n, uint32_t* out)
{
    if (const RowKernels* wide = WideRows()) {
        wide->sampleClamped(t, fu, fv, dfu, dfv, n, out);
        return;
    }
    for (int x = 0; x < n; ++x)
        out[x] = ClampedTexel(t, static_cast<int32_t>(fu + dfu * x), static_cast<int32_t>(fv + dfv * x));
}

// The texels of each span as SampleRow gives them, blended over its pixels as BlendAlphaRow does.
void SampleBlendSpans(const ClampedTexels& t, const SampledSpan* spans, int count, uint32_t dfu, uint32_t dfv,
                      uint32_t alpha)
{
    if (const RowKernels* wide = WideRows()) {
        wide->sampleBlendClamped(t, spans, count, dfu, dfv, alpha);
        return;
    }
    constexpr int kChunk = 256;
    uint32_t buffer[kChunk];
    for (const SampledSpan* s = spans; s != spans + count; ++s)
        for (int x = 0; x < s->n; x += kChunk) {
            const int m = std::min(kChunk, s->n - x);
            SampleRow(t, s->fu + dfu * static_cast<uint32_t>(x), s->fv + dfv * static_cast<uint32_t>(x), dfu, dfv, m,
                      buffer);
            BlendAlphaRow(s->dst + x, buffer, m, alpha, 0);
        }
}

}  // namespace gfx::raster
