#pragma once

// The row kernels written once over a vector type `V`, for the sources that compile them for one
// instruction set each (rowkernels_avx2.cpp, rowkernels_avx512.cpp). Include nowhere else.
//
// V gives, for its register type V::T of V::kPixels 32-bit pixels:
//   Load, Store, LoadFirst/StoreFirst (the first n < kPixels pixels), Splat32, Splat16, Ramp32 (0, 1, ...),
//   Or, And, Add16, Sub16, MulLo16, MulHi16 (unsigned), Srl16<k>, Sll16<k>,
//   Add32, MulLo32, MulSmall32 (lanes under 2^15), Min32, Max32, Sra32<k>, Srl32<k>, Sll32<k>,
//   AlphaTo16 (each pixel's alpha byte in both its 16-bit lanes), OddLanes16(even, odd),
//   Same32 (true when equal in every lane), UnpackLo32/Hi32/Lo64/Hi64 (within 128-bit lanes),
//   Gather32(base, index), GatherQuads(quads, index, z0, z1, z2, z3) (the 16-byte quads at `index`,
//   those of pixels g, g + 4, ... in zg, one a 128-bit lane).
// V::T must be a type that members and lambdas can hold (a vector register type).
//
// Pixels are worked on in two halves of 16-bit lanes: blue and red (x & 0x00FF00FF), green and alpha
// (x >> 8 & 0x00FF00FF). The arithmetic is the baseline's, so every path gives the same pixels.
//
// Everything here has internal linkage: each including source gets its own copy, compiled for its
// own instruction set, and the linker never merges one into code meant for another.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/os/gfx/rowkernels.h"

namespace gfx::raster {
namespace {  // NOLINT(google-build-namespaces): one copy per instruction set, see above

template <class V>
void CopyWide(uint32_t* dst, ptrdiff_t dstPitch, const uint32_t* src, ptrdiff_t srcPitch, int n, int rows,
              uint32_t orMask)
{
    const auto bits = V::Splat32(orMask);
    for (int k = 0; k < rows; ++k, dst += dstPitch, src += srcPitch) {
        int x = 0;
        for (; x + V::kPixels <= n; x += V::kPixels)
            V::Store(dst + x, V::Or(V::Load(src + x), bits));
        if (x < n)
            V::StoreFirst(dst + x, n - x, V::Or(V::LoadFirst(src + x, n - x), bits));
    }
}

// Source-alpha blending of V::kPixels pixels, the source alpha scaled by `alpha` / 255.
template <class V>
class AlphaBlender
{
public:
    using T = typename V::T;

    explicit AlphaBlender(uint32_t alpha) : mAlpha(alpha), mScale(V::Splat16(static_cast<uint16_t>(alpha))) {}

    // The pixels `s` leave over `d`, through the shortcuts: clear texels change nothing, opaque
    // ones at full vertex alpha replace. `d` is read only when needed.
    [[gnu::always_inline]] void Over(uint32_t* d, T s) const
    {
        const T sa = V::And(s, mAlphaBytes);
        if (V::Same32(sa, mZero))
            return;
        if (mAlpha == 255 && V::Same32(sa, mAlphaBytes)) {
            V::Store(d, s);
            return;
        }
        V::Store(d, Blend(s, V::Load(d)));
    }
    // Two or four steps' pixels at once, without the shortcuts: blending gives clear and opaque
    // texels exactly what the shortcuts would, and with no branch to guess the steps' work overlaps.
    [[gnu::always_inline]] void OverTwo(uint32_t* d, T s0, T s1) const
    {
        const T d0 = V::Load(d), d1 = V::Load(d + V::kPixels);
        V::Store(d, Blend(s0, d0));
        V::Store(d + V::kPixels, Blend(s1, d1));
    }
    [[gnu::always_inline]] void OverFour(uint32_t* d, T s0, T s1, T s2, T s3) const
    {
        const T d0 = V::Load(d), d1 = V::Load(d + V::kPixels);
        const T d2 = V::Load(d + 2 * V::kPixels), d3 = V::Load(d + 3 * V::kPixels);
        V::Store(d, Blend(s0, d0));
        V::Store(d + V::kPixels, Blend(s1, d1));
        V::Store(d + 2 * V::kPixels, Blend(s2, d2));
        V::Store(d + 3 * V::kPixels, Blend(s3, d3));
    }
    // Four steps' pixels of a texture row: clear and opaque stretches of a sprite are wide, so a
    // stretch all clear is skipped and one all opaque at full vertex alpha stored as it is.
    [[gnu::always_inline]] void OverFourSpans(uint32_t* d, T s0, T s1, T s2, T s3) const
    {
        const T any = V::And(V::Or(V::Or(s0, s1), V::Or(s2, s3)), mAlphaBytes);
        if (V::Same32(any, mZero))
            return;
        const T all = V::And(V::And(V::And(s0, s1), V::And(s2, s3)), mAlphaBytes);
        if (mAlpha == 255 && V::Same32(all, mAlphaBytes)) {
            V::Store(d, s0);
            V::Store(d + V::kPixels, s1);
            V::Store(d + 2 * V::kPixels, s2);
            V::Store(d + 3 * V::kPixels, s3);
            return;
        }
        OverFour(d, s0, s1, s2, s3);
    }
    // The pixels `s` leave over `d`, without the shortcuts.
    [[gnu::always_inline]] void Put(uint32_t* d, T s) const { V::Store(d, Blend(s, V::Load(d))); }
    // The same for the first n < kPixels pixels.
    void OverFirst(uint32_t* d, int n, T s) const { V::StoreFirst(d, n, Blend(s, V::LoadFirst(d, n))); }

    [[gnu::always_inline]] T Blend(T s, T d) const
    {
        T a = V::AlphaTo16(s);
        T sag = V::template Srl16<8>(s);
        if (mAlpha != 255) {
            a = Div255(V::MulLo16(a, mScale));
            sag = V::OddLanes16(sag, a);
        }
        const T ia = V::Sub16(mC255, a);
        const T rb = Div255(V::Add16(V::MulLo16(V::And(s, mLow), a), V::MulLo16(V::And(d, mLow), ia)));
        const T ag = Div255(V::Add16(V::MulLo16(sag, a), V::MulLo16(V::template Srl16<8>(d), ia)));
        return V::Or(rb, V::template Sll16<8>(ag));
    }

private:
    // v / 255 rounded, for v up to 255 * 255: (t + (t >> 8)) >> 8 with t = v + 128 is (t * 257) >> 16.
    T Div255(T v) const { return V::MulHi16(V::Add16(v, mC128), mC257); }

    uint32_t mAlpha;
    T mScale;
    T mC128 = V::Splat16(128), mC255 = V::Splat16(255), mC257 = V::Splat16(257), mLow = V::Splat16(0xFF);
    T mAlphaBytes = V::Splat32(0xFF000000u), mZero = V::Splat32(0);
};

// One column of whole vectors, `width` pixels from dst (texel `col` of each row) on, down the rows
// of a block with runs: vectors all clear are skipped, all opaque at full alpha copied, the rest
// blended. Taken a column at a time, not a row, the choice mostly repeats from one vector to the
// next: a sprite's clear and opaque stretches change little from row to row.
template <class V, bool Partial>
[[gnu::always_inline]] inline void BlendColumn(const AlphaBlender<V>& blender, uint32_t* dst, ptrdiff_t dstPitch,
                                               const uint32_t* src, ptrdiff_t srcPitch, int rows, const uint32_t* run,
                                               ptrdiff_t runPitch, uint32_t col, int width, bool full)
{
    const uint32_t end = col + static_cast<uint32_t>(width);
    for (int k = 0; k < rows; ++k, dst += dstPitch, src += srcPitch, run += runPitch) {
        if (end <= run[0] || col >= run[1])
            continue;
        const auto s = Partial ? V::LoadFirst(src, width) : V::Load(src);
        if (full && col >= run[2] && end <= run[3]) {
            if (Partial)
                V::StoreFirst(dst, width, s);
            else
                V::Store(dst, s);
        } else if (Partial) {
            blender.OverFirst(dst, width, s);
        } else {
            blender.Put(dst, s);
        }
    }
}

template <class V>
void BlendAlphaWide(uint32_t* dst, ptrdiff_t dstPitch, const uint32_t* src, ptrdiff_t srcPitch, int n, int rows,
                    uint32_t alpha, uint32_t orMask, const TexelRuns* runs)
{
    const AlphaBlender<V> blender(alpha);
    const auto bits = V::Splat32(orMask);
    if (runs) {
        // Texel columns are counted unsigned: none of the numbers runs past a texture row. The
        // columns go down a band of rows at a time, so that the band's rows stay in the cache from
        // one column to the next.
        constexpr int kBand = 64;
        for (int k = 0; k < rows; k += kBand) {
            const int bandRows = std::min(kBand, rows - k);
            uint32_t* const d = dst + k * dstPitch;
            const uint32_t* const s = src + k * srcPitch;
            const uint32_t* const run = runs->rows + 4 * k * runs->step;
            const ptrdiff_t runPitch = 4 * runs->step;
            int x = 0;
            for (; x + V::kPixels <= n; x += V::kPixels)
                BlendColumn<V, false>(blender, d + x, dstPitch, s + x, srcPitch, bandRows, run, runPitch,
                                      static_cast<uint32_t>(runs->col0 + x), V::kPixels, alpha == 255);
            if (x < n)
                BlendColumn<V, true>(blender, d + x, dstPitch, s + x, srcPitch, bandRows, run, runPitch,
                                     static_cast<uint32_t>(runs->col0 + x), n - x, alpha == 255);
        }
        return;
    }
    for (int k = 0; k < rows; ++k, dst += dstPitch, src += srcPitch) {
        int x = 0;
        auto texels = [&](int at) { return V::Or(V::Load(src + at), bits); };
        for (; x + 4 * V::kPixels <= n; x += 4 * V::kPixels)
            blender.OverFourSpans(dst + x, texels(x), texels(x + V::kPixels), texels(x + 2 * V::kPixels),
                                  texels(x + 3 * V::kPixels));
        for (; x + V::kPixels <= n; x += V::kPixels)
            blender.Over(dst + x, texels(x));
        if (x < n)
            blender.OverFirst(dst + x, n - x, V::Or(V::LoadFirst(src + x, n - x), bits));
    }
}

// Texels of ClampedTexels along a row, V::kPixels a step: the first from (fu, fv), each next one
// (dfu, dfv) further, coordinates wrapping as unsigned. Bilinear filtering reads t.quads where built.
template <class V>
class ClampedSampler
{
public:
    using T = typename V::T;

    // Start says where the first texel is.
    ClampedSampler(const ClampedTexels& t, uint32_t dfu, uint32_t dfv)
        : mBase(t.base), mQuads(t.quads), mLinear(t.linear),
          mRampU(V::MulLo32(V::Ramp32(), V::Splat32(dfu))), mRampV(V::MulLo32(V::Ramp32(), V::Splat32(dfv))),
          mU(mRampU), mV(mRampV),
          mDu(V::Splat32(dfu * V::kPixels)),
          mDv(V::Splat32(dfv * V::kPixels)),
          mMaxU(V::Splat32(static_cast<uint32_t>(t.w - 1))),
          mMaxV(V::Splat32(static_cast<uint32_t>(t.h - 1))),
          mMinIndex(V::Splat32(t.linear && t.quads ? ~0u : 0u)),
          mPitch(V::Splat32(static_cast<uint32_t>(t.linear && t.quads ? t.w + 1 : t.pitch))),
          mBits(V::Splat32(t.orMask))
    {
    }

    // The first texel from (fu, fv) on.
    [[gnu::always_inline]] void Start(uint32_t fu, uint32_t fv)
    {
        mU = V::Add32(V::Splat32(fu), mRampU);
        mV = V::Add32(V::Splat32(fv), mRampV);
    }

    // The next V::kPixels texels.
    [[gnu::always_inline]] T Next()
    {
        const T u = mU, v = mV;
        mU = V::Add32(mU, mDu);
        mV = V::Add32(mV, mDv);
        // Texel indices clamped to the texture, or for bilinear to the quads from -1 on: beyond
        // the edges every quad holds the edge texels alone, as clamping each neighbour would.
        const T su = V::template Sra32<16>(u), sv = V::template Sra32<16>(v);
        const T iu = V::Min32(V::Max32(su, mMinIndex), mMaxU);
        const T iv = V::Min32(V::Max32(sv, mMinIndex), mMaxV);
        const T index = V::Add32(V::MulSmall32(iv, mPitch), iu);
        auto texels = [&](T at) { return V::Or(V::Gather32(mBase, at), mBits); };
        if (!mLinear)
            return texels(index);
        T a, b, c, d;
        if (mQuads) {
            T z0, z1, z2, z3;
            V::GatherQuads(mQuads, index, z0, z1, z2, z3);
            // Register zg holds the quads of pixels g, g + 4, ... (one a 128-bit lane); a 4 x 4
            // transpose in each lane gives each corner's texels in pixel order.
            const T t0 = V::UnpackLo32(z0, z1), t1 = V::UnpackHi32(z0, z1);
            const T t2 = V::UnpackLo32(z2, z3), t3 = V::UnpackHi32(z2, z3);
            a = V::UnpackLo64(t0, t2), b = V::UnpackHi64(t0, t2);
            c = V::UnpackLo64(t1, t3), d = V::UnpackHi64(t1, t3);
        } else {
            // Each neighbour clamped on its own, as the quads hold them.
            const T right = V::Min32(V::Max32(V::Add32(su, mOne), mMinIndex), mMaxU);
            const T below = V::MulSmall32(V::Min32(V::Max32(V::Add32(sv, mOne), mMinIndex), mMaxV), mPitch);
            const T above = V::MulSmall32(iv, mPitch);
            a = texels(index), b = texels(V::Add32(above, right));
            c = texels(V::Add32(below, iu)), d = texels(V::Add32(below, right));
        }
        const T wx = Weight(u), wy = Weight(v);
        const T iwx = V::Sub16(mC256, wx), iwy = V::Sub16(mC256, wy);
        auto rb = [&](T p) { return V::And(p, mLowBytes); };
        auto ag = [&](T p) { return V::template Srl16<8>(p); };
        const T outRb = Lerp(Lerp(rb(a), rb(b), wx, iwx), Lerp(rb(c), rb(d), wx, iwx), wy, iwy);
        const T outAg = Lerp(Lerp(ag(a), ag(b), wx, iwx), Lerp(ag(c), ag(d), wx, iwx), wy, iwy);
        return V::Or(outRb, V::template Sll16<8>(outAg));
    }

private:
    // (p * (256 - w) + q * w) >> 8 per channel, truncating as the baseline does.
    static T Lerp(T p, T q, T w, T iw) { return V::template Srl16<8>(V::Add16(V::MulLo16(p, iw), V::MulLo16(q, w))); }
    // Each pixel's bilinear weight (the fraction's top byte) in both of its 16-bit lanes.
    T Weight(T f) const
    {
        const T w = V::And(V::template Srl32<8>(f), mByte);
        return V::Or(w, V::template Sll32<16>(w));
    }

    // Copied, not referred to: the stores to the target could otherwise alias them.
    const uint32_t *mBase, *mQuads;
    bool mLinear;
    T mRampU, mRampV, mU, mV, mDu, mDv, mMaxU, mMaxV, mMinIndex, mPitch, mBits;
    T mByte = V::Splat32(0xFF), mLowBytes = V::Splat16(0xFF), mC256 = V::Splat16(256), mOne = V::Splat32(1);
};

template <class V>
void SampleClampedWide(const ClampedTexels& t, uint32_t fu, uint32_t fv, uint32_t dfu, uint32_t dfv, int n,
                       uint32_t* out)
{
    ClampedSampler<V> sampler(t, dfu, dfv);
    sampler.Start(fu, fv);
    for (int x = 0; x < n; x += V::kPixels)
        V::Store(out + x, sampler.Next());
}

template <class V>
void SampleBlendClampedWide(const ClampedTexels& t, const SampledSpan* spans, int count, uint32_t dfu, uint32_t dfv,
                            uint32_t alpha)
{
    ClampedSampler<V> sampler(t, dfu, dfv);
    const AlphaBlender<V> blender(alpha);
    for (int k = 0; k < count; ++k) {
        // Copied: the stores to the target could otherwise alias the span.
        uint32_t* const dst = spans[k].dst;
        const int n = spans[k].n;
        sampler.Start(spans[k].fu, spans[k].fv);
        int x = 0;
        for (; x + 2 * V::kPixels <= n; x += 2 * V::kPixels) {
            const auto s0 = sampler.Next();
            blender.OverTwo(dst + x, s0, sampler.Next());
        }
        for (; x + V::kPixels <= n; x += V::kPixels)
            blender.Over(dst + x, sampler.Next());
        if (x < n)
            blender.OverFirst(dst + x, n - x, sampler.Next());
    }
}

template <class V>
const RowKernels& WideKernels()
{
    static const RowKernels kernels{&CopyWide<V>, &BlendAlphaWide<V>, &SampleClampedWide<V>,
                                    &SampleBlendClampedWide<V>};
    return kernels;
}

}  // namespace
}  // namespace gfx::raster
