#pragma once

// The pixel pipeline the rasteriser's sources share: colour arithmetic, texture stage 0, blending,
// sampling and triangle set-up. Include only from the rasteriser's sources.
//
// What is defined here has internal linkage, as it had when the rasteriser was one source: each
// source inlines its own copy into its loops.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "engine/os/gfx/raster.h"
#include "engine/os/gfx/rowkernels.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace gfx::raster {

// Whole rows of pixels: rasterrows.cpp says what each does.
void CopyRows(uint32_t* dst, ptrdiff_t dstPitch, const uint32_t* src, ptrdiff_t srcPitch, int n, int rows,
              uint32_t orMask);
void BlendAlphaRow(uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, uint32_t orMask);
void BlendAlphaRows(uint32_t* dst, ptrdiff_t dstPitch, const uint32_t* src, ptrdiff_t srcPitch, int n, int rows,
                    uint32_t alpha, uint32_t orMask, const TexelRuns* runs);
const uint32_t* RunsOf(const Surface& t);
void AddAlphaRow(uint32_t* dst, const uint32_t* src, int n, uint32_t tint, uint32_t orMask);
const uint32_t* QuadsOf(const Surface& t, uint32_t orMask);
void SampleRow(const ClampedTexels& t, uint32_t fu, uint32_t fv, uint32_t dfu, uint32_t dfv, int n, uint32_t* out);
void SampleBlendSpans(const ClampedTexels& t, const SampledSpan* spans, int count, uint32_t dfu, uint32_t dfv,
                      uint32_t alpha);

namespace {  // NOLINT(google-build-namespaces): one copy per source, see above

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

enum class BlendKind { Off, Alpha, Generic };

inline BlendKind KindOf(const Pipeline& p)
{
    if (!p.blend)
        return BlendKind::Off;
    if (p.srcBlend == Blend::SrcAlpha && p.dstBlend == Blend::InvSrcAlpha)
        return BlendKind::Alpha;
    return BlendKind::Generic;
}

// True when standard modulation by a vertex colour of white RGB only scales the texels' alpha.
inline bool TintsAlphaOnly(const Pipeline& p, uint32_t diffuse, uint32_t specular)
{
    return p.standardModulate && (diffuse & 0xFFFFFF) == 0xFFFFFF && !(p.specular && (specular & 0xFFFFFF));
}

// Source alpha onto the target (additive glows): a clear source adds nothing.
inline bool AddsBySourceAlpha(const Pipeline& p) { return p.blend && p.srcBlend == Blend::SrcAlpha && p.dstBlend == Blend::One; }

// True when the alpha test cannot change what blending of kind K writes: off, always passing, or
// rejecting only alpha 0, which source-alpha blending leaves unchanged anyway.
inline bool AlphaTestIsMoot(const Pipeline& p, BlendKind k)
{
    if (!p.alphaTest || p.alphaFunc == Compare::Always)
        return true;
    return (k == BlendKind::Alpha || AddsBySourceAlpha(p)) && ((p.alphaFunc == Compare::GreaterEqual && p.alphaRef <= 1) ||
                                     (p.alphaFunc == Compare::Greater && p.alphaRef == 0));
}

// True when texels reach the target as they are, or with their alpha scaled, so that whole rows
// go through the row kernels.
inline bool RowWise(const Pipeline& p, BlendKind k, uint32_t diffuse, uint32_t specular)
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

inline void Attributes(const Vertex& v, bool perspective, float out[kAttrCount])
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
inline uint32_t ClampedTexel(const ClampedTexels& t, int32_t fu, int32_t fv)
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

inline bool InRange(float x, float y) { return std::fabs(x) < kMaxCoordinate && std::fabs(y) < kMaxCoordinate; }
inline bool InRange(const Vertex& v) { return InRange(v.x, v.y); }

// True when vertices of alpha 0 (a sprite faded out) modulate every pixel's alpha to 0 and the
// alpha test rejects it: nothing to draw, not even depth.
inline bool FadedOut(const Pipeline& p, std::initializer_list<const Vertex*> vertices)
{
    return p.standardModulate && p.alphaTest && !Passes<int>(p.alphaFunc, 0, p.alphaRef) &&
           std::all_of(vertices.begin(), vertices.end(), [](const Vertex* v) { return v->color[3] == 0; });
}

}  // namespace

}  // namespace gfx::raster
