#pragma once

// The row kernels written once over a vector type `V`, for the sources that compile them for one
// instruction set each (rowkernels_avx2.cpp, rowkernels_avx512.cpp). Include nowhere else.
//
// V gives, for its register type V::T of V::kPixels 32-bit pixels:
//   Load, Store, LoadFirst/StoreFirst (the first n < kPixels pixels), Splat32, Splat16, Ramp32 (0, 1, ...),
//   Or, And, Add16, Sub16, MulLo16, MulHi16 (unsigned), Srl16<k>, Sll16<k>,
//   Add32, MulLo32, Min32, Max32, Sra32<k>, Srl32<k>, Sll32<k>,
//   AlphaTo16 (each pixel's alpha byte in both its 16-bit lanes), OddLanes16(even, odd),
//   Same32 (true when equal in every lane), Greater32 -> V::Mask, Select(mask, ifSet, otherwise),
//   Gather32(base, index), GatherPairs(base, index, first, second) (texels index and index + 1).
//
// Pixels are worked on in two halves of 16-bit lanes: blue and red (x & 0x00FF00FF), green and alpha
// (x >> 8 & 0x00FF00FF). The arithmetic is the baseline's, so every path gives the same pixels.
//
// Everything here has internal linkage: each including source gets its own copy, compiled for its
// own instruction set, and the linker never merges one into code meant for another.

#include <cstdint>

#include "engine/os/gfx/rowkernels.h"

namespace gfx::raster {
namespace {  // NOLINT(google-build-namespaces): one copy per instruction set, see above

template <class V>
void CopyRowWide(uint32_t* dst, const uint32_t* src, int n, uint32_t orMask)
{
    const auto bits = V::Splat32(orMask);
    int x = 0;
    for (; x + V::kPixels <= n; x += V::kPixels)
        V::Store(dst + x, V::Or(V::Load(src + x), bits));
    if (x < n)
        V::StoreFirst(dst + x, n - x, V::Or(V::LoadFirst(src + x, n - x), bits));
}

template <class V>
void BlendAlphaRowWide(uint32_t* dst, const uint32_t* src, int n, uint32_t alpha, uint32_t orMask)
{
    using T = typename V::T;
    const T c128 = V::Splat16(128), c255 = V::Splat16(255), c257 = V::Splat16(257), low = V::Splat16(0xFF);
    const T scale = V::Splat16(static_cast<uint16_t>(alpha));
    const T bits = V::Splat32(orMask), alphaBytes = V::Splat32(0xFF000000u), zero = V::Splat32(0);
    // v / 255 rounded, for v up to 255 * 255: (t + (t >> 8)) >> 8 with t = v + 128 is (t * 257) >> 16.
    auto div255 = [&](T v) { return V::MulHi16(V::Add16(v, c128), c257); };
    auto blend = [&](T s, T d) {
        T a = V::AlphaTo16(s);
        T sag = V::template Srl16<8>(s);
        if (alpha != 255) {
            a = div255(V::MulLo16(a, scale));
            sag = V::OddLanes16(sag, a);
        }
        const T ia = V::Sub16(c255, a);
        const T rb = div255(V::Add16(V::MulLo16(V::And(s, low), a), V::MulLo16(V::And(d, low), ia)));
        const T ag = div255(V::Add16(V::MulLo16(sag, a), V::MulLo16(V::template Srl16<8>(d), ia)));
        return V::Or(rb, V::template Sll16<8>(ag));
    };
    int x = 0;
    for (; x + V::kPixels <= n; x += V::kPixels) {
        const T s = V::Or(V::Load(src + x), bits);
        const T sa = V::And(s, alphaBytes);
        // Clear texels change nothing; opaque ones at full vertex alpha replace.
        if (V::Same32(sa, zero))
            continue;
        if (alpha == 255 && V::Same32(sa, alphaBytes)) {
            V::Store(dst + x, s);
            continue;
        }
        V::Store(dst + x, blend(s, V::Load(dst + x)));
    }
    if (x < n) {
        const T s = V::Or(V::LoadFirst(src + x, n - x), bits);
        V::StoreFirst(dst + x, n - x, blend(s, V::LoadFirst(dst + x, n - x)));
    }
}

template <class V>
void SampleClampedWide(const ClampedTexels& t, uint32_t fu, uint32_t fv, uint32_t dfu, uint32_t dfv, int n,
                       uint32_t* out)
{
    using T = typename V::T;
    const T ramp = V::Ramp32();
    T u = V::Add32(V::Splat32(fu), V::MulLo32(ramp, V::Splat32(dfu)));
    T v = V::Add32(V::Splat32(fv), V::MulLo32(ramp, V::Splat32(dfv)));
    const T du = V::Splat32(dfu * V::kPixels), dv = V::Splat32(dfv * V::kPixels);
    const T zero = V::Splat32(0), one = V::Splat32(1);
    const T maxU = V::Splat32(static_cast<uint32_t>(t.w - 1)), maxV = V::Splat32(static_cast<uint32_t>(t.h - 1));
    const T maxPair = V::Splat32(static_cast<uint32_t>(t.w - 2));
    const T pitch = V::Splat32(static_cast<uint32_t>(t.pitch)), bits = V::Splat32(t.orMask);
    const T byte = V::Splat32(0xFF), low = V::Splat16(0xFF), c256 = V::Splat16(256);
    auto clampU = [&](T i) { return V::Min32(V::Max32(i, zero), maxU); };
    auto clampV = [&](T i) { return V::Min32(V::Max32(i, zero), maxV); };
    auto fetch = [&](T index) { return V::Or(V::Gather32(t.base, index), bits); };
    // (p * (256 - w) + q * w) >> 8 per channel, truncating as the baseline does.
    auto lerp = [&](T p, T q, T w, T iw) {
        return V::template Srl16<8>(V::Add16(V::MulLo16(p, iw), V::MulLo16(q, w)));
    };
    // Each pixel's weight in both of its 16-bit lanes.
    auto weight = [&](T f) {
        const T w = V::And(V::template Srl32<8>(f), byte);
        return V::Or(w, V::template Sll32<16>(w));
    };
    for (int x = 0; x < n; x += V::kPixels, u = V::Add32(u, du), v = V::Add32(v, dv)) {
        const T iu = V::template Sra32<16>(u), iv = V::template Sra32<16>(v);
        const T r0 = V::MulLo32(clampV(iv), pitch);
        if (!t.linear) {
            V::Store(out + x, fetch(V::Add32(r0, clampU(iu))));
            continue;
        }
        const T r1 = V::MulLo32(clampV(V::Add32(iv, one)), pitch);
        T a, b, c, d;
        if (t.w >= 2) {
            // A texel's right-hand neighbour is the next one in memory: fetch the two together,
            // from one texel further in at the edges, and take the edge texel twice there.
            const auto left = V::Greater32(zero, iu), right = V::Greater32(iu, maxPair);
            const T pair = V::Min32(V::Max32(iu, zero), maxPair);
            T first, second;
            V::GatherPairs(t.base, V::Add32(r0, pair), first, second);
            a = V::Select(right, second, first), b = V::Select(left, first, second);
            V::GatherPairs(t.base, V::Add32(r1, pair), first, second);
            c = V::Select(right, second, first), d = V::Select(left, first, second);
            a = V::Or(a, bits), b = V::Or(b, bits), c = V::Or(c, bits), d = V::Or(d, bits);
        } else {
            const T c0 = clampU(iu), c1 = clampU(V::Add32(iu, one));
            a = fetch(V::Add32(r0, c0)), b = fetch(V::Add32(r0, c1));
            c = fetch(V::Add32(r1, c0)), d = fetch(V::Add32(r1, c1));
        }
        const T wx = weight(u), wy = weight(v);
        const T iwx = V::Sub16(c256, wx), iwy = V::Sub16(c256, wy);
        auto rb = [&](T p) { return V::And(p, low); };
        auto ag = [&](T p) { return V::template Srl16<8>(p); };
        const T outRb = lerp(lerp(rb(a), rb(b), wx, iwx), lerp(rb(c), rb(d), wx, iwx), wy, iwy);
        const T outAg = lerp(lerp(ag(a), ag(b), wx, iwx), lerp(ag(c), ag(d), wx, iwx), wy, iwy);
        V::Store(out + x, V::Or(outRb, V::template Sll16<8>(outAg)));
    }
}

template <class V>
const RowKernels& WideKernels()
{
    static const RowKernels kernels{&CopyRowWide<V>, &BlendAlphaRowWide<V>, &SampleClampedWide<V>};
    return kernels;
}

}  // namespace
}  // namespace gfx::raster
