// The row kernels sixteen pixels a step, in 512-bit registers. Compiled with AVX-512 (F and BW)
// enabled: call only after checking the processor (WideRows does).
#include <immintrin.h>

#include <cstddef>

// GCC 12's AVX-512 headers fill "undefined" registers from themselves, which its own flow analysis
// then reports at every use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include "engine/os/gfx/rowkernels_simd.h"

namespace gfx::raster {

namespace {

// Adapts AVX-512 to the vector interface of rowkernels_simd.h. It holds sixteen 32-bit pixels in
// one 512-bit register and does partial loads and stores through 16-bit lane masks.
struct Avx512
{
    using T = __m512i;
    static constexpr int kPixels = 16;

    static T Load(const uint32_t* p) { return _mm512_loadu_si512(p); }
    static void Store(uint32_t* p, T v) { _mm512_storeu_si512(p, v); }
    // Bit i is on for each lane i below n, so n = 5 gives 0x1F. The shift is done in 32 bits and
    // then cut to 16.
    static __mmask16 FirstMask(int n) { return static_cast<__mmask16>((1u << n) - 1); }
    // With maskz, lanes that are off read as zero and their memory is not accessed.
    static T LoadFirst(const uint32_t* p, int n) { return _mm512_maskz_loadu_epi32(FirstMask(n), p); }
    // Only the lanes in the mask are written, and memory past the first n pixels stays untouched.
    static void StoreFirst(uint32_t* p, int n, T v) { _mm512_mask_storeu_epi32(p, FirstMask(n), v); }

    static T Splat32(uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
    static T Splat16(uint16_t x) { return _mm512_set1_epi16(static_cast<short>(x)); }
    static T Ramp32() { return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }

    static T Or(T a, T b) { return _mm512_or_si512(a, b); }
    static T And(T a, T b) { return _mm512_and_si512(a, b); }
    static T Add16(T a, T b) { return _mm512_add_epi16(a, b); }
    static T Sub16(T a, T b) { return _mm512_sub_epi16(a, b); }
    static T MulLo16(T a, T b) { return _mm512_mullo_epi16(a, b); }
    static T MulHi16(T a, T b) { return _mm512_mulhi_epu16(a, b); }
    template <int k> static T Srl16(T a) { return _mm512_srli_epi16(a, k); }
    template <int k> static T Sll16(T a) { return _mm512_slli_epi16(a, k); }
    static T Add32(T a, T b) { return _mm512_add_epi32(a, b); }
    static T MulLo32(T a, T b) { return _mm512_mullo_epi32(a, b); }
    // a * b for lanes under 2^15: one multiply-add of 16-bit halves, the high halves being zero.
    static T MulSmall32(T a, T b) { return _mm512_madd_epi16(a, b); }
    static T Min32(T a, T b) { return _mm512_min_epi32(a, b); }
    static T Max32(T a, T b) { return _mm512_max_epi32(a, b); }
    template <int k> static T Sra32(T a) { return _mm512_srai_epi32(a, k); }
    template <int k> static T Srl32(T a) { return _mm512_srli_epi32(a, k); }
    template <int k> static T Sll32(T a) { return _mm512_slli_epi32(a, k); }

    static T AlphaTo16(T pixels)
    {
        const __m128i spread = _mm_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
        // The byte shuffle works within each 128-bit lane, so the 16-byte pattern is broadcast to
        // all four. Each 16-bit lane gets its pixel's alpha byte low and zero high.
        return _mm512_shuffle_epi8(pixels, _mm512_broadcast_i32x4(spread));
    }
    // Bit i of the 32-bit mask picks 16-bit lane i, so 0xAAAAAAAA takes every odd lane from `odd`.
    static T OddLanes16(T even, T odd) { return _mm512_mask_blend_epi16(0xAAAAAAAAu, even, odd); }
    // The comparison gives a mask of the lanes that differ, and zero means every lane matched.
    static bool Same32(T a, T b) { return _mm512_cmpneq_epi32_mask(a, b) == 0; }
    static T UnpackLo32(T a, T b) { return _mm512_unpacklo_epi32(a, b); }
    static T UnpackHi32(T a, T b) { return _mm512_unpackhi_epi32(a, b); }
    static T UnpackLo64(T a, T b) { return _mm512_unpacklo_epi64(a, b); }
    static T UnpackHi64(T a, T b) { return _mm512_unpackhi_epi64(a, b); }

    // This intrinsic takes the index before the base, unlike the AVX2 gather. Scale 4 counts in
    // 32-bit texels.
    static T Gather32(const uint32_t* base, T index) { return _mm512_i32gather_epi32(index, base, 4); }
    // Separate 16-byte loads: one a pixel, where a gather instruction would take four.
    [[gnu::always_inline]] static void GatherQuads(const uint32_t* quads, T index, T& z0, T& z1, T& z2, T& z3)
    {
        alignas(64) int offset[16];
        // The byte offsets of the 16-byte quads, index × 16, stored to an aligned array so they
        // can be read lane by lane.
        _mm512_store_si512(offset, _mm512_slli_epi32(index, 4));
        const char* base = reinterpret_cast<const char*>(quads);
        auto quad = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + offset[k])); };
        auto column = [&](int g) {
            const T v = _mm512_inserti32x4(_mm512_castsi128_si512(quad(g)), quad(g + 4), 1);
            // The quads of pixels g, g + 4, g + 8 and g + 12 land in 128-bit lanes 0 to 3 of zg,
            // as the transpose in ClampedSampler::Next expects.
            return _mm512_inserti32x4(_mm512_inserti32x4(v, quad(g + 8), 2), quad(g + 12), 3);
        };
        z0 = column(0), z1 = column(1), z2 = column(2), z3 = column(3);
    }
};

}  // namespace

// The same table shape as Avx2Rows, with its kernels instantiated for sixteen-pixel steps.
const RowKernels& Avx512Rows() { return WideKernels<Avx512>(); }

}  // namespace gfx::raster
