// The row kernels eight pixels a step, in 256-bit registers. Compiled with AVX2 enabled: call only
// after checking the processor (WideRows does).
#include <immintrin.h>

#include <cstddef>

#include "engine/os/gfx/rowkernels_simd.h"

namespace gfx::raster {

namespace {

// Adapts AVX2 to the vector interface that the shared kernels of rowkernels_simd.h take: eight
// 32-bit pixels in one 256-bit register.
struct Avx2
{
    using T = __m256i;
    static constexpr int kPixels = 8;

    static T Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const T*>(p)); }
    static void Store(uint32_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<T*>(p), v); }
    // A lane is on when n is above its index: n = 3 sets lanes 0 to 2 to all ones and the rest to
    // zero. The masked load and store key on each lane's top bit.
    static T FirstMask(int n) { return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), Ramp32()); }
    static T LoadFirst(const uint32_t* p, int n)
    {
        // Lanes that are off read as zero and their memory is not accessed, so the part past n may
        // lie beyond the buffer.
        return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), FirstMask(n));
    }
    static void StoreFirst(uint32_t* p, int n, T v) { _mm256_maskstore_epi32(reinterpret_cast<int*>(p), FirstMask(n), v); }

    static T Splat32(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
    static T Splat16(uint16_t x) { return _mm256_set1_epi16(static_cast<short>(x)); }
    static T Ramp32() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }

    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T Add16(T a, T b) { return _mm256_add_epi16(a, b); }
    static T Sub16(T a, T b) { return _mm256_sub_epi16(a, b); }
    static T MulLo16(T a, T b) { return _mm256_mullo_epi16(a, b); }
    static T MulHi16(T a, T b) { return _mm256_mulhi_epu16(a, b); }
    template <int k> static T Srl16(T a) { return _mm256_srli_epi16(a, k); }
    template <int k> static T Sll16(T a) { return _mm256_slli_epi16(a, k); }
    static T Add32(T a, T b) { return _mm256_add_epi32(a, b); }
    static T MulLo32(T a, T b) { return _mm256_mullo_epi32(a, b); }
    // a * b for lanes under 2^15: one multiply-add of 16-bit halves, the high halves being zero.
    static T MulSmall32(T a, T b) { return _mm256_madd_epi16(a, b); }
    static T Min32(T a, T b) { return _mm256_min_epi32(a, b); }
    static T Max32(T a, T b) { return _mm256_max_epi32(a, b); }
    template <int k> static T Sra32(T a) { return _mm256_srai_epi32(a, k); }
    template <int k> static T Srl32(T a) { return _mm256_srli_epi32(a, k); }
    template <int k> static T Sll32(T a) { return _mm256_slli_epi32(a, k); }

    static T AlphaTo16(T pixels)
    {
        // Each 16-bit lane gets its pixel's alpha byte (byte 3, 7, 11 or 15) in the low half and
        // zero above, since index -1 yields zero. The shuffle works within each 128-bit half, so
        // both halves repeat the pattern.
        const T spread = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1,  //
                                          3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
        return _mm256_shuffle_epi8(pixels, spread);
    }
    // Mask 0xAA takes the odd 16-bit lanes from `odd`, the alpha half of each green-and-alpha
    // pair. The 8-bit mask repeats for both 128-bit halves.
    static T OddLanes16(T even, T odd) { return _mm256_blend_epi16(even, odd, 0xAA); }
    // The byte mask has one bit per byte, so -1 means all 32 bytes compared equal.
    static bool Same32(T a, T b) { return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1; }
    static T UnpackLo32(T a, T b) { return _mm256_unpacklo_epi32(a, b); }
    static T UnpackHi32(T a, T b) { return _mm256_unpackhi_epi32(a, b); }
    static T UnpackLo64(T a, T b) { return _mm256_unpacklo_epi64(a, b); }
    static T UnpackHi64(T a, T b) { return _mm256_unpackhi_epi64(a, b); }

    static T Gather32(const uint32_t* base, T index)
    {
        // Scale 4 makes each index count 32-bit texels from base.
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), index, 4);
    }
    // Separate 16-byte loads: one a pixel, where a gather instruction would take four.
    [[gnu::always_inline]] static void GatherQuads(const uint32_t* quads, T index, T& z0, T& z1, T& z2, T& z3)
    {
        alignas(32) int offset[8];
        // A quad is 16 bytes, so index << 4 is its byte offset. The offsets are stored so they can
        // be read out one lane at a time.
        _mm256_store_si256(reinterpret_cast<T*>(offset), _mm256_slli_epi32(index, 4));
        const char* base = reinterpret_cast<const char*>(quads);
        auto quad = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + offset[k])); };
        // Pixels g and g + 4 fill the low and high halves of zg, the layout that the transpose in
        // ClampedSampler::Next expects.
        auto column = [&](int g) { return _mm256_inserti128_si256(_mm256_castsi128_si256(quad(g)), quad(g + 4), 1); };
        z0 = column(0), z1 = column(1), z2 = column(2), z3 = column(3);
    }
};

}  // namespace

// The kernels instantiated for eight-pixel steps, their table built on first call.
const RowKernels& Avx2Rows() { return WideKernels<Avx2>(); }

}  // namespace gfx::raster
