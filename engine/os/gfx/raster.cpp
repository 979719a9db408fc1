#include "engine/os/gfx/raster.h"

#include "engine/os/gfx/rowkernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define OSTRAND_GFX_AVX2 1
#endif

namespace gfx::raster {

namespace {

// ---- colour arithmetic on packed ARGB ------------------------------------------------------

inline uint32_t Mul255(uint32_t a, uint32_t b)
{
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

inline uint32_t Modulate(uint32_t x, uint32_t y)
{
    return Mul255(Channel(x, 24), Channel(y, 24)) << 24 | Mul255(Channel(x, 16), Channel(y, 16)) << 16 |
           Mul255(Channel(x, 8), Channel(y, 8)) << 8 | Mul255(x & 0xFF, y & 0xFF);
}

inline uint32_t ClampByte(float v)
{
    return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<uint32_t>(v + 0.5f);
}

inline uint32_t Pack(const float c[4])
{
    return ClampByte(c[3]) << 24 | ClampByte(c[0]) << 16 | ClampByte(c[1]) << 8 | ClampByte(c[2]);
}

// The depth test on floats and the alpha test on bytes share one comparison.
template <typename T>
inline bool Passes(Compare f, T value, T ref)
{
    switch (f) {
    case Compare::Never: return false;
    case Compare::Less: return value < ref;
    case Compare::Equal: return value == ref;
    case Compare::LessEqual: return value <= ref;
    case Compare::Greater: return value > ref;
    case Compare::NotEqual: return value != ref;
    case Compare::GreaterEqual: return value >= ref;
    case Compare::Always: return true;
    }
    return true;
}

// ---- texture stage 0 ------------------------------------------------------------------------

inline uint32_t ArgValue(const Arg& arg, uint32_t texel, uint32_t diffuse, uint32_t factor)
{
    uint32_t v = arg.source == Source::Texture ? texel
               : arg.source == Source::TextureFactor ? factor
                                                     : diffuse;
    if (arg.alphaReplicate) {
        uint32_t a = v >> 24;
        v = (v & 0xFF000000u) | a << 16 | a << 8 | a;
    }
    return v;
}

inline uint32_t Apply(Op op, uint32_t a1, uint32_t a2, uint32_t current)
{
    switch (op) {
    case Op::Disable: return current;
    case Op::SelectArg1: return a1;
    case Op::SelectArg2: return a2;
    case Op::Modulate: return Modulate(a1, a2);
    }
    return current;
}

inline uint32_t Combine(const Pipeline& p, uint32_t texel, uint32_t diffuse, uint32_t specular)
{
    if (p.identityCombine)
        return texel;
    if (p.standardModulate && !(p.specular && (specular & 0xFFFFFF))) {
        if ((diffuse & 0xFFFFFF) == 0xFFFFFF)
            return (texel & 0xFFFFFF) | Mul255(texel >> 24, diffuse >> 24) << 24;
        return Modulate(texel, diffuse);
    }
    const StageStates& s = p.stage;
    uint32_t rgb = Apply(s.colorOp, ArgValue(s.colorArg1, texel, diffuse, s.textureFactor),
                         ArgValue(s.colorArg2, texel, diffuse, s.textureFactor), diffuse);
    uint32_t alpha = Apply(s.alphaOp, ArgValue(s.alphaArg1, texel, diffuse, s.textureFactor),
                           ArgValue(s.alphaArg2, texel, diffuse, s.textureFactor), diffuse);
    uint32_t out = (alpha & 0xFF000000u) | (rgb & 0x00FFFFFFu);
    if (p.specular && (specular & 0xFFFFFF)) {
        uint32_t r = std::min(255u, Channel(out, 16) + Channel(specular, 16));
        uint32_t g = std::min(255u, Channel(out, 8) + Channel(specular, 8));
        uint32_t b = std::min(255u, (out & 0xFF) + (specular & 0xFF));
        out = (out & 0xFF000000u) | r << 16 | g << 8 | b;
    }
    return out;
}

// ---- blending -------------------------------------------------------------------------------

inline uint32_t Factor(Blend f, uint32_t src, uint32_t dst, int shift)
{
    switch (f) {
    case Blend::Zero: return 0;
    case Blend::One: return 255;
    case Blend::SrcColor: return Channel(src, shift);
    case Blend::InvSrcColor: return 255 - Channel(src, shift);
    case Blend::SrcAlpha: return src >> 24;
    case Blend::InvSrcAlpha: return 255 - (src >> 24);
    case Blend::DestColor: return Channel(dst, shift);
    case Blend::InvDestColor: return 255 - Channel(dst, shift);
    case Blend::DestAlpha: return dst >> 24;
    case Blend::InvDestAlpha: return 255 - (dst >> 24);
    }
    return 0;
}

inline uint32_t BlendGeneric(const Pipeline& p, uint32_t src, uint32_t dst)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t v = Mul255(Channel(src, shift), Factor(p.srcBlend, src, dst, shift)) +
                     Mul255(Channel(dst, shift), Factor(p.dstBlend, src, dst, shift));
        out |= std::min(v, 255u) << shift;
    }
    return out;
}

// Source alpha over the target: the common sprite case, two channels at a time.
inline uint32_t BlendAlpha(uint32_t src, uint32_t dst)
{
    const uint32_t a = src >> 24;
    if (a == 255)
        return src;
    if (a == 0)
        return dst;
    const uint32_t ia = 255 - a;
    uint32_t rb = (src & 0x00FF00FF) * a + (dst & 0x00FF00FF) * ia + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    uint32_t ag = ((src >> 8) & 0x00FF00FF) * a + ((dst >> 8) & 0x00FF00FF) * ia + 0x00800080;
    ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
    return ag | rb;
}

#ifdef OSTRAND_GFX_AVX2
// Every wider instruction set includes AVX2.
bool HasAvx2() { return WideRows() != nullptr; }
#endif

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

// `rows` rows of BlendAlphaRow, `dstPitch` and `srcPitch` pixels apart.
void BlendAlphaRows(uint32_t* dst, ptrdiff_t dstPitch, const uint32_t* src, ptrdiff_t srcPitch, int n, int rows,
                    uint32_t alpha, uint32_t orMask)
{
    if (const RowKernels* wide = WideRows()) {
        wide->blendAlpha(dst, dstPitch, src, srcPitch, n, rows, alpha, orMask);
        return;
    }
    for (int k = 0; k < rows; ++k)
        BlendAlphaRow(dst + k * dstPitch, src + k * srcPitch, n, alpha, orMask);
}

enum class BlendKind { Off, Alpha, Generic };

BlendKind KindOf(const Pipeline& p)
{
    if (!p.blend)
        return BlendKind::Off;
    if (p.srcBlend == Blend::SrcAlpha && p.dstBlend == Blend::InvSrcAlpha)
        return BlendKind::Alpha;
    return BlendKind::Generic;
}

// True when standard modulation by a vertex colour of white RGB only scales the texels' alpha.
bool TintsAlphaOnly(const Pipeline& p, uint32_t diffuse, uint32_t specular)
{
    return p.standardModulate && (diffuse & 0xFFFFFF) == 0xFFFFFF && !(p.specular && (specular & 0xFFFFFF));
}

// Source alpha onto the target (additive glows): a clear source adds nothing.
bool AddsBySourceAlpha(const Pipeline& p) { return p.blend && p.srcBlend == Blend::SrcAlpha && p.dstBlend == Blend::One; }

// True when the alpha test cannot change what blending of kind K writes: off, always passing, or
// rejecting only alpha 0, which source-alpha blending leaves unchanged anyway.
bool AlphaTestIsMoot(const Pipeline& p, BlendKind k)
{
    if (!p.alphaTest || p.alphaFunc == Compare::Always)
        return true;
    return (k == BlendKind::Alpha || AddsBySourceAlpha(p)) && ((p.alphaFunc == Compare::GreaterEqual && p.alphaRef <= 1) ||
                                     (p.alphaFunc == Compare::Greater && p.alphaRef == 0));
}

// True when texels reach the target as they are, or with their alpha scaled, so that whole rows
// go through the row kernels.
bool RowWise(const Pipeline& p, BlendKind k, uint32_t diffuse, uint32_t specular)
{
    return AlphaTestIsMoot(p, k) &&
           (k == BlendKind::Off ? p.identityCombine
                                : k == BlendKind::Alpha && (p.identityCombine || TintsAlphaOnly(p, diffuse, specular)));
}

// Blends one shaded pixel into the target (32 bits per pixel).
template <BlendKind K>
inline void BlendInto(const Pipeline& p, uint32_t* dst, uint32_t color)
{
    if constexpr (K == BlendKind::Off)
        *dst = color;
    else if constexpr (K == BlendKind::Alpha)
        *dst = BlendAlpha(color, *dst);
    else
        *dst = BlendGeneric(p, color, *dst);
}

// Writes one shaded pixel through the alpha test and blending.
template <BlendKind K>
inline void Write(const Pipeline& p, uint32_t* dst, uint32_t color)
{
    if (p.alphaTest && !Passes<int>(p.alphaFunc, static_cast<int>(color >> 24), p.alphaRef))
        return;
    BlendInto<K>(p, dst, color);
}

// ---- sampling -------------------------------------------------------------------------------

// A texel index from a coordinate, kept in range so that wild texture coordinates (or NaN) still
// give a defined index rather than an overflowing conversion.
inline int FloorIndex(float f)
{
    if (!(f > -1e9f))
        return -1000000000;
    if (f > 1e9f)
        return 1000000000;
    // Truncation, one lower for negative fractions: std::floor without the library call.
    const int i = static_cast<int>(f);
    return f < static_cast<float>(i) ? i - 1 : i;
}

inline int Wrap(int i, int n, Address mode)
{
    switch (mode) {
    case Address::Clamp: return i < 0 ? 0 : i >= n ? n - 1 : i;
    case Address::Wrap: i %= n; return i < 0 ? i + n : i;
    case Address::Mirror: {
        int period = 2 * n;
        i %= period;
        if (i < 0)
            i += period;
        return i < n ? i : period - 1 - i;
    }
    }
    return 0;
}

inline uint32_t Texel(const Surface& t, int i, int j)
{
    const uint8_t* row = t.Row(j);
    switch (t.GetFormat()) {
    case Format::A8R8G8B8: return reinterpret_cast<const uint32_t*>(row)[i];
    case Format::X8R8G8B8: return reinterpret_cast<const uint32_t*>(row)[i] | 0xFF000000u;
    default: return UnpackArgb(t.GetFormat(), reinterpret_cast<const uint16_t*>(row)[i]);
    }
}


#ifndef __SSE2__
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w)  // w in 0..256
{
    uint32_t rb = ((a & 0x00FF00FF) * (256 - w) + (b & 0x00FF00FF) * w) >> 8;
    uint32_t ag = (((a >> 8) & 0x00FF00FF) * (256 - w) + ((b >> 8) & 0x00FF00FF) * w);
    return (ag & 0xFF00FF00) | (rb & 0x00FF00FF);
}
#endif

// Lerp(Lerp(a, b, wx), Lerp(c, d, wx), wy): the rows across, then down, truncating each step.
inline uint32_t Bilinear4(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t wx, uint32_t wy)
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i left = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(c), static_cast<int>(a)), zero);
    const __m128i right = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(d), static_cast<int>(b)), zero);
    const __m128i rows = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(static_cast<short>(256 - wx))),
                      _mm_mullo_epi16(right, _mm_set1_epi16(static_cast<short>(wx)))),
        8);
    const __m128i weighted = _mm_mullo_epi16(
        rows, _mm_set_epi16(static_cast<short>(wy), static_cast<short>(wy), static_cast<short>(wy),
                            static_cast<short>(wy), static_cast<short>(256 - wy), static_cast<short>(256 - wy),
                            static_cast<short>(256 - wy), static_cast<short>(256 - wy)));
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
#else
    return Lerp(Lerp(a, b, wx), Lerp(c, d, wx), wy);
#endif
}

inline uint32_t Bilinear(const Surface& t, int i0, int i1, int j0, int j1, uint32_t wx, uint32_t wy)
{
    return Bilinear4(Texel(t, i0, j0), Texel(t, i1, j0), Texel(t, i0, j1), Texel(t, i1, j1), wx, wy);
}

// The bilinear weight of the next texel: the fraction of `f` in 256ths.
inline uint32_t Weight(float f)
{
    // Beyond 2^23 every float is whole; infinities and NaN weigh nothing.
    if (!(std::fabs(f) < 1e9f))
        return 0;
    const float fraction = f - static_cast<float>(FloorIndex(f));
    return fraction >= 0 && fraction < 1 ? static_cast<uint32_t>(fraction * 256.0f) : 0;
}

// (U, V) in texels.
inline uint32_t Sample(const Pipeline& p, float U, float V)
{
    const Surface& t = *p.texture;
    const int w = t.Width(), h = t.Height();
    if (!p.linear)
        return Texel(t, Wrap(FloorIndex(U), w, p.addressU), Wrap(FloorIndex(V), h, p.addressV));
    const float fu = U - 0.5f, fv = V - 0.5f;
    const int i = FloorIndex(fu), j = FloorIndex(fv);
    const uint32_t wx = Weight(fu), wy = Weight(fv);
    return Bilinear(t, Wrap(i, w, p.addressU), Wrap(i + 1, w, p.addressU), Wrap(j, h, p.addressV),
                    Wrap(j + 1, h, p.addressV), wx, wy);
}

inline int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

constexpr float kSnap = 256.0f;
constexpr float kMaxCoordinate = 1 << 21;

// v to the nearest 1/256, halves away from zero (std::lround without the library call): exact in
// double for every coordinate in range.
inline int64_t Snap(float v)
{
    const double s = static_cast<double>(v * kSnap);
    return static_cast<int64_t>(s < 0 ? s - 0.5 : s + 0.5);
}

// An attribute's plane over the triangle: value = base + dx * (x - x0) + dy * (y - y0).
struct Plane
{
    float base, dx, dy;
    float At(float x, float y, float x0, float y0) const { return base + dx * (x - x0) + dy * (y - y0); }
};

struct Setup
{
    float x0, y0, x1, y1, x2, y2, area;
    Plane Make(float f0, float f1, float f2) const
    {
        return {f0, ((f1 - f0) * (y2 - y0) - (f2 - f0) * (y1 - y0)) / area,
                ((f2 - f0) * (x1 - x0) - (f1 - f0) * (x2 - x0)) / area};
    }
};

enum Attr { kZ, kW, kU, kV, kR, kG, kB, kA, kSR, kSG, kSB, kAttrCount };

void Attributes(const Vertex& v, bool perspective, float out[kAttrCount])
{
    const float w = perspective ? v.rhw : 1.0f;
    out[kZ] = v.z;
    out[kW] = v.rhw;
    out[kU] = v.u * w;
    out[kV] = v.v * w;
    for (int i = 0; i < 4; ++i)
        out[kR + i] = v.color[i] * w;
    for (int i = 0; i < 3; ++i)
        out[kSR + i] = v.specular[i] * w;
}

// Shades one pixel from interpolated attributes.
template <BlendKind K>
inline void ShadePixel(const Pipeline& p, int x, int y, const float a[kAttrCount], bool perspective,
                       uint32_t flatDiffuse, uint32_t flatSpecular)
{
    float* depth = nullptr;
    if (p.z) {
        depth = &p.z[static_cast<size_t>(y) * p.zStride + x];
        if (p.zTest && !Passes(p.zFunc, a[kZ], *depth))
            return;
    }
    const float inv = perspective ? 1.0f / a[kW] : 1.0f;
    uint32_t diffuse = flatDiffuse, specular = flatSpecular;
    if (p.gouraud) {
        float c[4] = {a[kR] * inv, a[kG] * inv, a[kB] * inv, a[kA] * inv};
        diffuse = Pack(c);
        float s[4] = {a[kSR] * inv, a[kSG] * inv, a[kSB] * inv, 0};
        specular = Pack(s);
    }
    uint32_t texel = p.texture ? Sample(p, a[kU] * inv * p.texture->Width(), a[kV] * inv * p.texture->Height())
                               : 0xFFFFFFFFu;
    const uint32_t color = Combine(p, texel, diffuse, specular);
    // Depth is written only for pixels the alpha test lets through.
    if (depth && p.zWrite &&
        (!p.alphaTest || Passes<int>(p.alphaFunc, static_cast<int>(color >> 24), p.alphaRef)))
        *depth = a[kZ];
    uint32_t* row = reinterpret_cast<uint32_t*>(p.target->Row(y));
    Write<K>(p, row + x, color);
}

inline int ClampIndex(int i, int n) { return i < 0 ? 0 : i >= n ? n - 1 : i; }

// One texel of ClampedTexels at 16.16 fixed-point texel coordinates.
uint32_t ClampedTexel(const ClampedTexels& t, int32_t fu, int32_t fv)
{
    const int iu = fu >> 16, iv = fv >> 16;
    const uint32_t* r0 = t.base + ClampIndex(iv, t.h) * t.pitch;
    if (!t.linear)
        return r0[ClampIndex(iu, t.w)] | t.orMask;
    const uint32_t* r1 = t.base + ClampIndex(iv + 1, t.h) * t.pitch;
    const int i0 = ClampIndex(iu, t.w), i1 = ClampIndex(iu + 1, t.w);
    const uint32_t wx = (fu >> 8) & 0xFF, wy = (fv >> 8) & 0xFF;
    return Bilinear4(r0[i0] | t.orMask, r0[i1] | t.orMask, r1[i0] | t.orMask, r1[i1] | t.orMask, wx, wy);
}

// The quads ClampedTexels describes, kept with the texture until its pixels change; only for small
// textures (effects drawn turned and scaled many times a frame), as they take four times the
// texture's memory.
const uint32_t* QuadsOf(const Surface& t, uint32_t orMask)
{
    constexpr int64_t kMaxTexels = 1024;
    const int w = t.Width(), h = t.Height();
    if (int64_t{w} * h > kMaxTexels)
        return nullptr;
    Surface::Derived& quads = t.DerivedData();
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

// `n` texels as SampleRow gives them, blended over dst as BlendAlphaRow does.
void SampleBlendRow(const ClampedTexels& t, uint32_t fu, uint32_t fv, uint32_t dfu, uint32_t dfv, int n, uint32_t* dst,
                    uint32_t alpha)
{
    if (const RowKernels* wide = WideRows()) {
        wide->sampleBlendClamped(t, fu, fv, dfu, dfv, n, dst, alpha);
        return;
    }
    constexpr int kChunk = 256;
    uint32_t buffer[kChunk];
    for (int x = 0; x < n; x += kChunk) {
        const int m = std::min(kChunk, n - x);
        SampleRow(t, fu + dfu * static_cast<uint32_t>(x), fv + dfv * static_cast<uint32_t>(x), dfu, dfv, m, buffer);
        BlendAlphaRow(dst + x, buffer, m, alpha, 0);
    }
}

// Spans over a 32-bit texture with clamped addressing, their coordinates (in texels) stepped in
// 16.16 fixed point: the common case of rotated and scaled sprites. What every span of a triangle
// shares (the texture, the steps, the way pixels are written) is settled once, not once a row.
template <BlendKind K>
class ClampedSpans
{
public:
    ClampedSpans(const Pipeline& p, float du, float dv, uint32_t diffuse, uint32_t specular)
        : mP(p), mMoot(AlphaTestIsMoot(p, K)), mRowWise(RowWise(p, K, diffuse, specular)),
          mTexels(TexelsOf(p, mRowWise)), mShift(p.linear ? 0.5f : 0.0f), mDfu(Fixed(du)), mDfv(Fixed(dv)),
          mDiffuse(diffuse), mSpecular(specular), mAlpha(p.identityCombine ? 255 : diffuse >> 24)
    {
    }

    // Pixels left .. right of `row`, the first at texel coordinate (u, v) stepped `skip` times.
    void Draw(uint32_t* row, int64_t left, int64_t right, float u, float v, int64_t skip) const
    {
        const uint32_t fu = Fixed(u - mShift) + mDfu * static_cast<uint32_t>(skip);
        const uint32_t fv = Fixed(v - mShift) + mDfv * static_cast<uint32_t>(skip);
        const int n = static_cast<int>(right - left + 1);
        uint32_t* dst = row + left;
        if (mRowWise && K == BlendKind::Alpha) {
            SampleBlendRow(mTexels, fu, fv, mDfu, mDfv, n, dst, mAlpha);
            return;
        }
        if (mRowWise) {
            constexpr int kChunk = 256;
            uint32_t buffer[kChunk];
            for (int x = 0; x < n; x += kChunk) {
                const int m = std::min(kChunk, n - x);
                SampleRow(mTexels, fu + mDfu * static_cast<uint32_t>(x), fv + mDfv * static_cast<uint32_t>(x), mDfu,
                          mDfv, m, buffer);
                std::memcpy(dst + x, buffer, static_cast<size_t>(m) * 4);
            }
            return;
        }
        for (int x = 0; x < n; ++x) {
            const uint32_t texel = ClampedTexel(mTexels, static_cast<int32_t>(fu + mDfu * static_cast<uint32_t>(x)),
                                                static_cast<int32_t>(fv + mDfv * static_cast<uint32_t>(x)));
            const uint32_t color = Combine(mP, texel, mDiffuse, mSpecular);
            if (mMoot)
                BlendInto<K>(mP, dst + x, color);
            else
                Write<K>(mP, dst + x, color);
        }
    }

private:
    // The quads only for the row kernels, which alone read them.
    static ClampedTexels TexelsOf(const Pipeline& p, bool rowWise)
    {
        const Surface& t = *p.texture;
        const uint32_t orMask = t.GetFormat() == Format::X8R8G8B8 ? 0xFF000000u : 0;
        return {reinterpret_cast<const uint32_t*>(t.Row(0)), t.Pitch() / 4, t.Width(), t.Height(), orMask, p.linear,
                rowWise && p.linear && WideRows() ? QuadsOf(t, orMask) : nullptr};
    }
    static uint32_t Fixed(float f)
    {
        return static_cast<uint32_t>(static_cast<int32_t>(std::clamp(f, -30000.0f, 30000.0f) * 65536.0f));
    }

    const Pipeline& mP;
    const bool mMoot, mRowWise;
    const ClampedTexels mTexels;
    const float mShift;
    const uint32_t mDfu, mDfv, mDiffuse, mSpecular, mAlpha;
};

// floor(p / d) for p = p0, p0 + step, p0 + 2 step, ... (d > 0) with one division up front: the
// remainder is carried from row to row.
struct EdgeWalk
{
    int64_t q = 0, r = 0, stepQ = 0, stepR = 0, d = 1;

    void Start(int64_t p0, int64_t step, int64_t divisor)
    {
        d = divisor;
        q = FloorDiv(p0, d);
        r = p0 - q * d;
        stepQ = FloorDiv(step, d);
        stepR = step - stepQ * d;
    }
    void Next()
    {
        q += stepQ;
        r += stepR;
        // Without a branch: on a sloped edge the carry comes as often as not.
        const int64_t carry = r >= d;
        q += carry;
        r -= d & -carry;
    }
};

// The pixels of a triangle row by row: edge i runs from vertex i to vertex i+1 and
// E(P) = A Px + B Py + C is positive inside; M is 1 on edges that own no pixel centres on them.
struct TriangleRows
{
    int64_t minY, maxY;
    // Sloped edges bound each row at floor((B y 256 + C - M) / (|A| 256)): from the left when A is
    // positive (negated), from the right when negative.
    EdgeWalk lefts[3], rights[3];
    int leftCount = 0, rightCount = 0;

    TriangleRows(const int64_t A[3], const int64_t B[3], const int64_t C[3], const int64_t M[3], int64_t top,
                 int64_t bottom)
        : minY(top), maxY(bottom)
    {
        // A level edge bounds the rows alone: B y 256 + C >= M above or below it.
        for (int i = 0; i < 3; ++i) {
            if (A[i] == 0 && B[i] > 0)
                minY = std::max(minY, CeilDiv(M[i] - C[i], B[i] * 256));
            else if (A[i] == 0)
                maxY = std::min(maxY, FloorDiv(C[i] - M[i], -B[i] * 256));
        }
        for (int i = 0; i < 3; ++i) {
            if (A[i] == 0)
                continue;
            EdgeWalk& w = A[i] > 0 ? lefts[leftCount++] : rights[rightCount++];
            w.Start(B[i] * minY * 256 + C[i] - M[i], B[i] * 256, (A[i] > 0 ? A[i] : -A[i]) * 256);
        }
    }

    // The current row's span within [left, right], then on to the next row.
    void Next(int64_t& left, int64_t& right)
    {
        for (int i = 0; i < leftCount; ++i) {
            left = std::max(left, -lefts[i].q);
            lefts[i].Next();
        }
        for (int i = 0; i < rightCount; ++i) {
            right = std::min(right, rights[i].q);
            rights[i].Next();
        }
    }
};

template <BlendKind K>
void FillTriangle(const Pipeline& p, const Vertex* v[3])
{
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = Snap(v[i]->x);
        Y[i] = Snap(v[i]->y);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    int64_t A[3], B[3], C[3], M[3];
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        A[i] = -(Y[j] - Y[i]);
        B[i] = X[j] - X[i];
        C[i] = -B[i] * Y[i] - A[i] * X[i];
        const bool topLeft = A[i] > 0 || (A[i] == 0 && B[i] > 0);
        M[i] = topLeft ? 0 : 1;
    }
    const Rect& s = p.scissor;
    const Rect& lim = p.limit;
    TriangleRows rows(A, B, C, M,
                      std::max<int64_t>({s.top, lim.top, CeilDiv(std::min({Y[0], Y[1], Y[2]}), 256)}),
                      std::min<int64_t>({s.bottom - 1, lim.bottom - 1, FloorDiv(std::max({Y[0], Y[1], Y[2]}), 256)}));

    const bool perspective = v[0]->rhw != v[1]->rhw || v[0]->rhw != v[2]->rhw;
    Setup setup{X[0] / kSnap, Y[0] / kSnap, X[1] / kSnap, Y[1] / kSnap, X[2] / kSnap, Y[2] / kSnap, 0};
    setup.area = static_cast<float>(static_cast<double>(area) / (kSnap * kSnap));
    float a0[kAttrCount], a1[kAttrCount], a2[kAttrCount];
    Attributes(*v[0], perspective, a0);
    Attributes(*v[1], perspective, a1);
    Attributes(*v[2], perspective, a2);
    Plane planes[kAttrCount];
    for (int k = 0; k < kAttrCount; ++k)
        planes[k] = setup.Make(a0[k], a1[k], a2[k]);
    const uint32_t flatDiffuse = Pack(v[0]->color);
    const float flatSpec[4] = {v[0]->specular[0], v[0]->specular[1], v[0]->specular[2], 0};
    const uint32_t flatSpecular = Pack(flatSpec);
    auto sameColors = [](const Vertex& a, const Vertex& b) {
        return std::equal(a.color, a.color + 4, b.color) && std::equal(a.specular, a.specular + 3, b.specular);
    };
    const bool plain = !perspective && !p.z && sameColors(*v[0], *v[1]) && sameColors(*v[0], *v[2]);
    const float tw = p.texture ? static_cast<float>(p.texture->Width()) : 0.0f;
    const float th = p.texture ? static_cast<float>(p.texture->Height()) : 0.0f;
    const float du = planes[kU].dx * tw, dv = planes[kV].dx * th;
    std::optional<ClampedSpans<K>> spans;
    if (plain && p.texture && BytesPerPixel(p.texture->GetFormat()) == 4 && p.addressU == Address::Clamp &&
        p.addressV == Address::Clamp)
        spans.emplace(p, du, dv, flatDiffuse, flatSpecular);

    for (int64_t y = rows.minY; y <= rows.maxY; ++y) {
        int64_t left = s.left, right = s.right - 1;
        rows.Next(left, right);
        // The attributes start at the span's own left and are stepped to the limit's, so that
        // each pixel gets the sums it gets unlimited.
        const int64_t from = std::max<int64_t>(left, lim.left), to = std::min<int64_t>(right, lim.right - 1);
        if (from > to)
            continue;
        if (plain) {
            // Only the texture coordinates vary: walk them alone.
            const float fx = static_cast<float>(left), fyy = static_cast<float>(y);
            float u = planes[kU].At(fx, fyy, setup.x0, setup.y0) * tw;
            float v = planes[kV].At(fx, fyy, setup.x0, setup.y0) * th;
            uint32_t* row = reinterpret_cast<uint32_t*>(p.target->Row(static_cast<int>(y)));
            if (spans) {
                spans->Draw(row, from, to, u, v, from - left);
                continue;
            }
            for (int64_t x = left; x < from; ++x)
                u += du, v += dv;
            for (int64_t x = from; x <= to; ++x, u += du, v += dv) {
                const uint32_t texel = p.texture ? Sample(p, u, v) : 0xFFFFFFFFu;
                Write<K>(p, row + x, Combine(p, texel, flatDiffuse, flatSpecular));
            }
            continue;
        }
        float attrs[kAttrCount];
        const float fy = static_cast<float>(y);
        for (int k = 0; k < kAttrCount; ++k)
            attrs[k] = planes[k].At(static_cast<float>(left), fy, setup.x0, setup.y0);
        for (int64_t x = left; x < from; ++x)
            for (int k = 0; k < kAttrCount; ++k)
                attrs[k] += planes[k].dx;
        for (int64_t x = from; x <= to; ++x) {
            ShadePixel<K>(p, static_cast<int>(x), static_cast<int>(y), attrs, perspective, flatDiffuse, flatSpecular);
            for (int k = 0; k < kAttrCount; ++k)
                attrs[k] += planes[k].dx;
        }
    }
}

bool InRange(float x, float y) { return std::fabs(x) < kMaxCoordinate && std::fabs(y) < kMaxCoordinate; }
bool InRange(const Vertex& v) { return InRange(v.x, v.y); }

// ---- axis-aligned rectangles ----------------------------------------------------------------

// One axis of a rectangle: pixels first .. first + count - 1 sample texel coordinate
// t(c) = t0 + dt * (c - c0) on a texture `size` texels long.
struct Axis
{
    int first, count;
    float c0, t0, dt;
    int size;
    Address mode;

    float At(int k) const { return t0 + dt * (static_cast<float>(first + k) - c0); }
};

// Per column (or row) of a rectangle: the texel(s) it samples and, for bilinear, the weight.
struct Taps
{
    std::vector<int> i0, i1;
    std::vector<uint32_t> w;
};

#ifdef OSTRAND_GFX_AVX2
// BuildTaps for clamped addressing, eight pixels a step with the same float arithmetic. Steps with
// a coordinate outside the range FloorIndex keeps exact are left to the caller. Returns how many
// pixels it did.
__attribute__((target("avx2"))) int BuildClampedTapsAvx2(Taps& taps, const Axis& a, bool linear)
{
    const __m256 base = _mm256_set1_ps(a.t0), step = _mm256_set1_ps(a.dt), origin = _mm256_set1_ps(a.c0);
    const __m256 half = _mm256_set1_ps(linear ? 0.5f : 0.0f), low = _mm256_set1_ps(-1e9f), high = _mm256_set1_ps(1e9f);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), c256 = _mm256_set1_ps(256.0f);
    const __m256i last = _mm256_set1_epi32(a.size - 1), none = _mm256_setzero_si256(), next = _mm256_set1_epi32(1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int k = 0;
    for (; k + 8 <= a.count; k += 8) {
        const __m256 c = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(a.first + k), lanes));
        const __m256 t = _mm256_add_ps(base, _mm256_mul_ps(step, _mm256_sub_ps(c, origin)));
        const __m256 f = linear ? _mm256_sub_ps(t, half) : t;
        const __m256 inRange = _mm256_and_ps(_mm256_cmp_ps(f, low, _CMP_GT_OQ), _mm256_cmp_ps(f, high, _CMP_LE_OQ));
        if (_mm256_movemask_ps(inRange) != 0xFF)
            break;
        __m256i b = _mm256_cvttps_epi32(f);
        const __m256 below = _mm256_cmp_ps(f, _mm256_cvtepi32_ps(b), _CMP_LT_OQ);
        b = _mm256_add_epi32(b, _mm256_castps_si256(below));  // all ones is minus one
        auto clamp = [&](__m256i i) __attribute__((target("avx2"))) { return _mm256_min_epi32(_mm256_max_epi32(i, none), last); };
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(taps.i0.data() + k), clamp(b));
        if (!linear)
            continue;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(taps.i1.data() + k), clamp(_mm256_add_epi32(b, next)));
        const __m256 fraction = _mm256_sub_ps(f, _mm256_cvtepi32_ps(b));
        const __m256 valid = _mm256_and_ps(_mm256_cmp_ps(fraction, zero, _CMP_GE_OQ), _mm256_cmp_ps(fraction, one, _CMP_LT_OQ));
        const __m256i w = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_mul_ps(fraction, c256)), _mm256_castps_si256(valid));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(taps.w.data() + k), w);
    }
    return k;
}
#endif

// The taps of every pixel of an axis; the second texel and the weight only for bilinear filtering.
void BuildTaps(Taps& taps, const Axis& a, bool linear)
{
    taps.i0.resize(a.count);
    if (linear) {
        taps.i1.resize(a.count);
        taps.w.resize(a.count);
    }
    int k = 0;
#ifdef OSTRAND_GFX_AVX2
    if (a.mode == Address::Clamp && HasAvx2())
        k = BuildClampedTapsAvx2(taps, a, linear);
#endif
    for (; k < a.count; ++k) {
        const float t = a.At(k);
        if (!linear) {
            taps.i0[k] = Wrap(FloorIndex(t), a.size, a.mode);
            continue;
        }
        const float f = t - 0.5f;
        const int b = FloorIndex(f);
        taps.i0[k] = Wrap(b, a.size, a.mode);
        taps.i1[k] = Wrap(b + 1, a.size, a.mode);
        taps.w[k] = Weight(f);
    }
}

// The texel of the axis's first pixel when the axis maps one texel to each pixel in order, else -1.
// Decided without building taps: with a step of exactly one and every term a multiple of 1/256 well
// inside float precision, t(first + k) is t(first) + k with no rounding at all, so the indices
// count up by one and weights stay what the first pixel's are. Bilinear filtering reads the texel
// alone when t - 1/2 is whole. Axes this misses take the general route, which finds the rest.
int UnitStart(const Axis& a, bool linear)
{
    // Below 2^14 the sums here keep 8 fraction bits within float's 24-bit significand.
    constexpr float kExact = 1 << 14;
    auto onGrid = [](float f) { return std::fabs(f) < kExact && std::floor(f * 256.0f) == f * 256.0f; };
    if (a.dt != 1.0f || !onGrid(a.c0) || !onGrid(a.t0) || std::abs(a.first) >= kExact ||
        std::abs(a.first + a.count) >= kExact)
        return -1;
    const float f = linear ? a.At(0) - 0.5f : a.At(0);
    if (linear && f != std::floor(f))
        return -1;
    const int start = FloorIndex(f);
    return start >= 0 && start + a.count <= a.size ? start : -1;
}

// True when the first `n` indices count up by one.
bool Consecutive(const std::vector<int>& i, int n)
{
    for (int x = 1; x < n; ++x)
        if (i[x] != i[0] + x)
            return false;
    return true;
}

// The texture row each target row of a rectangle reads: listed in `index`, or when that is null
// `first` and each next one `step` further.
struct RowMap
{
    const int* index;
    int first;
    ptrdiff_t step;
};

// One texel per pixel across, texels col0 onwards of the rows `rows` gives: the unscaled sprite
// case, a row of a 32-bit texture at a time.
template <BlendKind K>
void FillUnscaled(const Pipeline& p, const Rect& r, int col0, const RowMap& rows, uint32_t diffuse, uint32_t specular)
{
    const Surface& t = *p.texture;
    const bool opaqueTexture = t.GetFormat() == Format::X8R8G8B8;
    const bool testMoot = AlphaTestIsMoot(p, K) || (opaqueTexture && p.identityCombine &&
                                                    Passes<int>(p.alphaFunc, 255, p.alphaRef));
    const bool plainCopy = (K == BlendKind::Off || (K == BlendKind::Alpha && opaqueTexture)) && testMoot &&
                           p.identityCombine;
    const bool alphaRow = K == BlendKind::Alpha && testMoot && TintsAlphaOnly(p, diffuse, specular);
    const bool addRow = K == BlendKind::Generic && testMoot && AddsBySourceAlpha(p) &&
                        (p.identityCombine || (p.standardModulate && !(p.specular && (specular & 0xFFFFFF))));
    // Texels whose alpha bytes are all set need none set: copied as they are.
    const uint32_t orMask = opaqueTexture && !t.AlphaBytesOpaque() ? 0xFF000000u : 0;
    const int n = r.Width(), height = r.Height();
    // Rows by pitch from the first: the row calls below could otherwise make the compiler fetch
    // the surfaces' pixel addresses again for every row.
    uint32_t* const target = reinterpret_cast<uint32_t*>(p.target->Row(r.top)) + r.left;
    const uint32_t* const texture = reinterpret_cast<const uint32_t*>(t.Row(0)) + col0;
    const ptrdiff_t targetPitch = p.target->Pitch() / 4, texturePitch = t.Pitch() / 4;
    // Texture rows evenly spaced (one a row, the usual case): the whole block in one call.
    ptrdiff_t step = rows.step;
    bool even = true;
    if (rows.index) {
        step = height > 1 ? rows.index[1] - rows.index[0] : 0;
        for (int k = 2; k < height && even; ++k)
            even = rows.index[k] - rows.index[k - 1] == step;
    }
    auto rowIndex = [&rows, step](int k) { return rows.index ? rows.index[k] : rows.first + static_cast<int>(k * step); };
    const int block = even ? height : 1;
    if (plainCopy || alphaRow) {
        for (int k = 0; k < height; k += block) {
            uint32_t* dst = target + k * targetPitch;
            const uint32_t* src = texture + rowIndex(k) * texturePitch;
            if (plainCopy)
                CopyRows(dst, targetPitch, src, step * texturePitch, n, block, orMask);
            else
                BlendAlphaRows(dst, targetPitch, src, step * texturePitch, n, block, diffuse >> 24, orMask);
        }
        return;
    }
    for (int k = 0; k < height; ++k) {
        uint32_t* dst = target + k * targetPitch;
        const uint32_t* src = texture + rowIndex(k) * texturePitch;
        if (addRow) {
            AddAlphaRow(dst, src, n, p.identityCombine ? 0xFFFFFFFFu : diffuse, orMask);
            continue;
        }
        for (int x = 0; x < n; ++x)
            Write<K>(p, dst + x, Combine(p, src[x] | orMask, diffuse, specular));
    }
}

// Any rectangle, a pixel at a time through its taps (unused without a texture), which start
// `dx` columns and `dy` rows before the rectangle.
template <BlendKind K>
void FillRect(const Pipeline& p, const Rect& r, const Taps& cols, const Taps& rows, uint32_t diffuse, uint32_t specular,
              int dx = 0, int dy = 0)
{
    const Surface* t = p.texture;
    const int n = r.Width();
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* dst = reinterpret_cast<uint32_t*>(p.target->Row(y)) + r.left;
        const int k = y - r.top + dy;
        if (!t) {
            const uint32_t color = Combine(p, 0xFFFFFFFFu, diffuse, specular);
            for (int x = 0; x < n; ++x)
                Write<K>(p, dst + x, color);
            continue;
        }
        if (!p.linear) {
            for (int x = 0; x < n; ++x)
                Write<K>(p, dst + x, Combine(p, Texel(*t, cols.i0[x + dx], rows.i0[k]), diffuse, specular));
            continue;
        }
        for (int x = 0; x < n; ++x) {
            const int c = x + dx;
            uint32_t texel = Bilinear(*t, cols.i0[c], cols.i1[c], rows.i0[k], rows.i1[k], cols.w[c], rows.w[k]);
            Write<K>(p, dst + x, Combine(p, texel, diffuse, specular));
        }
    }
}

// Calls fill with the pipeline's blend kind as a compile-time constant.
template <typename F>
void WithKind(const Pipeline& p, F&& fill)
{
    switch (KindOf(p)) {
    case BlendKind::Off: fill(std::integral_constant<BlendKind, BlendKind::Off>{}); break;
    case BlendKind::Alpha: fill(std::integral_constant<BlendKind, BlendKind::Alpha>{}); break;
    case BlendKind::Generic: fill(std::integral_constant<BlendKind, BlendKind::Generic>{}); break;
    }
}

// Fills the part `part` of `r` with the texture mapped by the two axes (which span `r`): one
// texel per pixel across when the axes allow it, else through taps for every column and row. The
// way is chosen for the whole of `r`, so a part comes out as it does drawn with the rest.
// False, drawing nothing, when the rectangle is better drawn as its two triangles.
bool FillMapped(const Pipeline& p, const Rect& r, const Rect& part, const Axis& across, const Axis& down,
                uint32_t diffuse, uint32_t specular)
{
    static thread_local Taps cols, rows;
    const int dx = part.left - r.left, dy = part.top - r.top;
    const bool wide = BytesPerPixel(p.texture->GetFormat()) == 4;
    const int col0 = wide ? UnitStart(across, p.linear) : -1;
    // Rows can be scaled under point sampling; bilinear needs them on texel centres too.
    const int row0 = col0 >= 0 ? UnitStart(down, p.linear) : -1;
    if (row0 >= 0 || (col0 >= 0 && !p.linear)) {
        RowMap map{nullptr, row0 + dy, 1};
        if (row0 < 0) {
            BuildTaps(rows, down, false);
            map.index = rows.i0.data() + dy;
        }
        WithKind(p, [&](auto k) { FillUnscaled<decltype(k)::value>(p, part, col0 + dx, map, diffuse, specular); });
        return true;
    }
    BuildTaps(cols, across, p.linear);
    BuildTaps(rows, down, p.linear);
    Pipeline exact = p;
    // Every pixel centre on a texel centre: bilinear sampling is the texel itself.
    auto centred = [](const Taps& t) { return std::all_of(t.w.begin(), t.w.end(), [](uint32_t w) { return w == 0; }); };
    if (p.linear && centred(cols) && centred(rows))
        exact.linear = false;
    if (wide && !exact.linear && Consecutive(cols.i0, r.Width())) {
        const int first = cols.i0[0] + dx;
        const RowMap map{rows.i0.data() + dy, 0, 0};
        WithKind(p, [&](auto k) { FillUnscaled<decltype(k)::value>(p, part, first, map, diffuse, specular); });
        return true;
    }
    // Scaled under bilinear filtering: the row kernels sample the two triangles faster than the
    // taps can be read one pixel at a time.
    if (exact.linear && wide && p.addressU == Address::Clamp && p.addressV == Address::Clamp && WideRows() &&
        RowWise(p, KindOf(p), diffuse, specular))
        return false;
    WithKind(p, [&](auto k) { FillRect<decltype(k)::value>(exact, part, cols, rows, diffuse, specular, dx, dy); });
    return true;
}

bool SameColors(const Vertex v[4])
{
    for (int i = 1; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            if (v[i].color[c] != v[0].color[c] || (c < 3 && v[i].specular[c] != v[0].specular[c]))
                return false;
    return true;
}

// True when vertices of alpha 0 (a sprite faded out) modulate every pixel's alpha to 0 and the
// alpha test rejects it: nothing to draw, not even depth.
bool FadedOut(const Pipeline& p, std::initializer_list<const Vertex*> vertices)
{
    return p.standardModulate && p.alphaTest && !Passes<int>(p.alphaFunc, 0, p.alphaRef) &&
           std::all_of(vertices.begin(), vertices.end(), [](const Vertex* v) { return v->color[3] == 0; });
}

}  // namespace

void DrawTriangle(const Pipeline& p, const Vertex& a, const Vertex& b, const Vertex& c)
{
    if (!InRange(a) || !InRange(b) || !InRange(c) || FadedOut(p, {&a, &b, &c}))
        return;
    const Vertex* v[3] = {&a, &b, &c};
    switch (KindOf(p)) {
    case BlendKind::Off: FillTriangle<BlendKind::Off>(p, v); break;
    case BlendKind::Alpha: FillTriangle<BlendKind::Alpha>(p, v); break;
    case BlendKind::Generic: FillTriangle<BlendKind::Generic>(p, v); break;
    }
}

bool DrawRect(const Pipeline& p, const Vertex v[4])
{
    if (FadedOut(p, {&v[0], &v[1], &v[2], &v[3]}))
        return true;
    if (p.z || !SameColors(v))
        return false;
    int64_t X[4], Y[4];
    for (int i = 0; i < 4; ++i) {
        if (!InRange(v[i]) || v[i].rhw != v[0].rhw)
            return false;
        X[i] = Snap(v[i].x);
        Y[i] = Snap(v[i].y);
    }
    const bool layoutA = Y[0] == Y[1] && Y[2] == Y[3] && X[0] == X[3] && X[1] == X[2];
    const bool layoutB = X[0] == X[1] && X[2] == X[3] && Y[0] == Y[3] && Y[1] == Y[2];
    if (!layoutA && !layoutB)
        return false;
    const int64_t xl = std::min(X[0], X[2]), xr = std::max(X[0], X[2]);
    const int64_t yt = std::min(Y[0], Y[2]), yb = std::max(Y[0], Y[2]);
    if (xl == xr || yt == yb)
        return true;
    // Texture coordinates must vary along one axis each.
    Setup setup{X[0] / kSnap, Y[0] / kSnap, X[1] / kSnap, Y[1] / kSnap, X[2] / kSnap, Y[2] / kSnap, 0};
    setup.area = static_cast<float>(static_cast<double>((X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0])) /
                                    (kSnap * kSnap));
    const Plane pu = setup.Make(v[0].u, v[1].u, v[2].u), pv = setup.Make(v[0].v, v[1].v, v[2].v);
    if (pu.dy != 0 || pv.dx != 0)
        return false;
    // Left and top edges are in, right and bottom edges out: the same pixels as two triangles.
    Rect r{static_cast<int>(CeilDiv(xl, 256)), static_cast<int>(CeilDiv(yt, 256)),
           static_cast<int>(CeilDiv(xr, 256)), static_cast<int>(CeilDiv(yb, 256))};
    r = Intersect(r, p.scissor);
    const Rect part = Intersect(r, p.limit);
    if (part.IsEmpty())
        return true;
    const uint32_t diffuse = Pack(v[0].color);
    const float specularRgb[4] = {v[0].specular[0], v[0].specular[1], v[0].specular[2], 0};
    const uint32_t specular = Pack(specularRgb);
    if (!p.texture) {
        static const Taps none;
        WithKind(p, [&](auto k) { FillRect<decltype(k)::value>(p, part, none, none, diffuse, specular); });
        return true;
    }
    const int tw = p.texture->Width(), th = p.texture->Height();
    const float w = static_cast<float>(tw), h = static_cast<float>(th);
    const Axis across{r.left, r.Width(), setup.x0, v[0].u * w, pu.dx * w, tw, p.addressU};
    const Axis down{r.top, r.Height(), setup.y0, v[0].v * h, pv.dy * h, th, p.addressV};
    return FillMapped(p, r, part, across, down, diffuse, specular);
}

namespace {

// Rounding to whole numbers without std::ceil and std::floor, library calls on the baseline x86-64
// target. Only for coordinates of lines already checked against kMaxCoordinate, which need none
// of FloorIndex's guards.
inline int CeilIndex(float f)
{
    const int i = static_cast<int>(f);
    return f > static_cast<float>(i) ? i + 1 : i;
}

inline int FloorInRange(float f)
{
    const int i = static_cast<int>(f);
    return f < static_cast<float>(i) ? i - 1 : i;
}

// A line seen along its major axis: `m` is the major coordinate, `n` the minor one, with the ends
// ordered so that m0 <= m1.
struct LineAxes
{
    bool xMajor = true;
    bool reversed = false;  // the second end comes first along the major axis
    float m0 = 0, n0 = 0, m1 = 0, n1 = 0;
};

// False for a line that lights nothing: an end out of range, or both ends on one point.
inline bool Orient(float ax, float ay, float bx, float by, LineAxes& l)
{
    if (!InRange(ax, ay) || !InRange(bx, by) || (ax == bx && ay == by))
        return false;
    l.xMajor = std::fabs(bx - ax) >= std::fabs(by - ay);
    l.m0 = l.xMajor ? ax : ay, l.n0 = l.xMajor ? ay : ax;
    l.m1 = l.xMajor ? bx : by, l.n1 = l.xMajor ? by : bx;
    l.reversed = l.m0 > l.m1;
    if (l.reversed) {
        std::swap(l.m0, l.m1);
        std::swap(l.n0, l.n1);
    }
    return true;
}

// The major coordinates c a line lights, ceil(m0) <= c < ceil(m1), that are inside the scissor.
struct MajorSpan
{
    MajorSpan(const Rect& s, const LineAxes& l)
        : first(std::max(CeilIndex(l.m0), l.xMajor ? s.left : s.top)),
          last(std::min(CeilIndex(l.m1), l.xMajor ? s.right : s.bottom))
    {
    }

    int first, last;
};

// Calls plot(x, y, t) for every pixel the line lights inside the scissor, t being the position
// along the line from its first end: for each major coordinate c of its span, the minor
// coordinate floor(n(c) + 0.5).
template <typename Plot>
void Walk(const Rect& s, const LineAxes& l, Plot plot)
{
    const auto [first, last] = MajorSpan(s, l);
    const int low = l.xMajor ? s.top : s.left, high = l.xMajor ? s.bottom : s.right;
    const float length = l.m1 - l.m0;
    for (int c = first; c < last; ++c) {
        const float t = (static_cast<float>(c) - l.m0) / length;
        const int other = FloorInRange(l.n0 + (l.n1 - l.n0) * t + 0.5f);
        if (other < low || other >= high)
            continue;
        if (l.xMajor)
            plot(c, other, t);
        else
            plot(other, c, t);
    }
}

// The target's pixels as one array, for lines that jump between rows.
struct TargetPixels
{
    explicit TargetPixels(Surface& s) : base(reinterpret_cast<uint32_t*>(s.Row(0))), stride(s.Pitch() / 4) {}
    uint32_t* At(int x, int y) const { return base + static_cast<ptrdiff_t>(y) * stride + x; }

    uint32_t* base;
    ptrdiff_t stride;
};

// A flat line's colour after texture stage 0, and whether it simply replaces what is below.
struct FlatColor
{
    uint32_t diffuse = 0, specular = 0;
    uint32_t color = 0;
    bool replaces = false;
};

template <BlendKind K>
FlatColor Resolve(const Pipeline& p, uint32_t diffuse, uint32_t specular)
{
    FlatColor f{diffuse, specular, Combine(p, 0xFFFFFFFFu, diffuse, specular)};
    const uint32_t alpha = f.color >> 24;
    // An opaque colour replaces the pixels: no need to read them.
    f.replaces = (K == BlendKind::Off || (K == BlendKind::Alpha && alpha == 255)) &&
                 (!p.alphaTest || Passes<int>(p.alphaFunc, static_cast<int>(alpha), p.alphaRef));
    return f;
}

template <BlendKind K>
inline void Put(const Pipeline& p, uint32_t* pixel, const FlatColor& f)
{
    if (f.replaces)
        *pixel = f.color;
    else
        Write<K>(p, pixel, f.color);
}

// Sets n >= 1 pixels in a row. Text strokes are a few pixels of lengths the branch predictor
// cannot follow, so a loop per pixel would mispredict its exit on most lines: overlapping stores of
// four pixels (three for shorter runs) leave a loop only for runs longer than eight.
inline void Fill(uint32_t* pixels, int n, uint32_t color)
{
    if (n < 4) {
        pixels[0] = pixels[n / 2] = pixels[n - 1] = color;
        return;
    }
    const uint64_t two = static_cast<uint64_t>(color) << 32 | color;
    const uint64_t four[2] = {two, two};
    for (int i = 4; i < n - 4; i += 4)
        std::memcpy(pixels + i, four, sizeof four);
    std::memcpy(pixels, four, sizeof four);
    std::memcpy(pixels + n - 4, four, sizeof four);
}

// Pixels first .. last - 1 along the major axis of a line that stays at `other` on the minor one
// (horizontal and vertical text strokes).
template <BlendKind K>
void UniformRun(const Pipeline& p, const TargetPixels& target, const LineAxes& l, const FlatColor& f)
{
    const Rect& s = p.scissor;
    const int other = FloorInRange(l.n0 + 0.5f);
    if (other < (l.xMajor ? s.top : s.left) || other >= (l.xMajor ? s.bottom : s.right))
        return;
    const auto [first, last] = MajorSpan(s, l);
    if (first >= last)
        return;
    uint32_t* pixel = l.xMajor ? target.At(first, other) : target.At(other, first);
    if (l.xMajor && f.replaces) {
        Fill(pixel, last - first, f.color);
        return;
    }
    const ptrdiff_t step = l.xMajor ? 1 : target.stride;
    for (int c = first; c < last; ++c, pixel += step)
        Put<K>(p, pixel, f);
}

template <BlendKind K>
void FlatLines(const Pipeline& p, const FlatLine* lines, int count)
{
    const TargetPixels target(*p.target);
    // Text draws run after run in one colour: combine it again only when it changes.
    FlatColor f = Resolve<K>(p, lines[0].diffuse, lines[0].specular);
    for (const FlatLine* line = lines; line != lines + count; ++line) {
        LineAxes l;
        if (!Orient(line->x0, line->y0, line->x1, line->y1, l))
            continue;
        if (line->diffuse != f.diffuse || line->specular != f.specular)
            f = Resolve<K>(p, line->diffuse, line->specular);
        if (l.n0 == l.n1)
            UniformRun<K>(p, target, l, f);
        else
            Walk(p.scissor, l, [&](int x, int y, float) { Put<K>(p, target.At(x, y), f); });
    }
}

template <BlendKind K>
void ShadedLine(const Pipeline& p, const LineAxes& l, const Vertex& s, const Vertex& e)
{
    float as[kAttrCount], ae[kAttrCount];
    Attributes(s, false, as);
    Attributes(e, false, ae);
    const float flatSpec[4] = {s.specular[0], s.specular[1], s.specular[2], 0};
    const uint32_t flatDiffuse = Pack(s.color), flatSpecular = Pack(flatSpec);
    Walk(p.scissor, l, [&](int x, int y, float t) {
        float attrs[kAttrCount];
        for (int k = 0; k < kAttrCount; ++k)
            attrs[k] = as[k] + (ae[k] - as[k]) * t;
        ShadePixel<K>(p, x, y, attrs, false, flatDiffuse, flatSpecular);
    });
}

}  // namespace

void DrawLine(const Pipeline& p, const Vertex& a, const Vertex& b)
{
    LineAxes l;
    if (!Orient(a.x, a.y, b.x, b.y, l))
        return;
    const Vertex& s = l.reversed ? b : a;
    const Vertex& e = l.reversed ? a : b;
    switch (KindOf(p)) {
    case BlendKind::Off: ShadedLine<BlendKind::Off>(p, l, s, e); break;
    case BlendKind::Alpha: ShadedLine<BlendKind::Alpha>(p, l, s, e); break;
    case BlendKind::Generic: ShadedLine<BlendKind::Generic>(p, l, s, e); break;
    }
}

void DrawFlatLines(const Pipeline& p, const FlatLine* lines, int count)
{
    if (count <= 0)
        return;
    switch (KindOf(p)) {
    case BlendKind::Off: FlatLines<BlendKind::Off>(p, lines, count); break;
    case BlendKind::Alpha: FlatLines<BlendKind::Alpha>(p, lines, count); break;
    case BlendKind::Generic: FlatLines<BlendKind::Generic>(p, lines, count); break;
    }
}

}  // namespace gfx::raster
