// The frame scaler's mixes in 512-bit registers. Compiled with AVX-512 (F and BW) enabled: call
// only after checking the processor (wide::Supported).
#include <immintrin.h>

#include <cstdint>

// GCC 12's AVX-512 headers fill "undefined" registers from themselves, which its own flow analysis
// then reports at every use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include "engine/os/gfx/framescaler_wide.h"

namespace gfx::wide {

namespace {

// Sixteen pixels of a and b mixed per byte: each byte beside its partner, multiplied by its pair
// of weights (64 - w, w) and summed in one step. `low` holds the weight pairs of the first two
// pixels of each 128-bit lane, `high` those of the last two.
__m512i Mix(__m512i a, __m512i b, __m512i low, __m512i high)
{
    const __m512i first = _mm512_srli_epi16(_mm512_maddubs_epi16(_mm512_unpacklo_epi8(a, b), low), kWeightBits);
    const __m512i second = _mm512_srli_epi16(_mm512_maddubs_epi16(_mm512_unpackhi_epi8(a, b), high), kWeightBits);
    return _mm512_packus_epi16(first, second);
}

__mmask16 FirstLanes(int count)
{
    return count >= 16 ? __mmask16(0xFFFF) : count <= 0 ? __mmask16(0) : __mmask16((1u << count) - 1);
}

}  // namespace

// The rows go to the window's pixels, which only the display reads again: aligned stores bypass
// the cache, which also spares reading each line in before it is written.
int MixRows(const uint32_t* a, const uint32_t* b, unsigned w, uint32_t* out, int n)
{
    const __m512i weights = _mm512_set1_epi16(static_cast<short>((kWhole - w) | w << 8));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i mixed = Mix(_mm512_loadu_si512(a + i), _mm512_loadu_si512(b + i), weights, weights);
        if (reinterpret_cast<uintptr_t>(out + i) % 64 == 0)
            _mm512_stream_si512(reinterpret_cast<__m512i*>(out + i), mixed);
        else
            _mm512_storeu_si512(out + i, mixed);
    }
    _mm_sfence();  // streamed stores are seen by others only after a fence
    return i;
}

// An enlarging scale reads sixteen columns from at most 32 pixels in a row: two loads hold them
// (lanes past the row's end read as 0 and are never picked) and a permutation sorts them.
int Across(const uint32_t* line, int width, const int* index, const uint8_t* step, const uint16_t* pairs,
           uint32_t* out, int n)
{
    int c = 0;
    for (; c + 16 <= n && index[c + 15] + 1 - index[c] < 32; c += 16) {
        const int base = index[c];
        const __m512i near = _mm512_maskz_loadu_epi32(FirstLanes(width - base), line + base);
        const __m512i far = _mm512_maskz_loadu_epi32(FirstLanes(width - base - 16), line + base + 16);
        const __m512i at = _mm512_sub_epi32(_mm512_loadu_si512(index + c), _mm512_set1_epi32(base));
        const __m128i steps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + c));
        const __m512i next = _mm512_add_epi32(at, _mm512_cvtepu8_epi32(steps));
        // The weight pairs of pixels 0-7 and 8-15, eight bytes each, regrouped as Mix takes them.
        const __m512i w0 = _mm512_loadu_si512(pairs + 4 * c), w1 = _mm512_loadu_si512(pairs + 4 * c + 32);
        _mm512_storeu_si512(out + c, Mix(_mm512_permutex2var_epi32(near, at, far),
                                         _mm512_permutex2var_epi32(near, next, far),
                                         _mm512_shuffle_i64x2(w0, w1, 0x88), _mm512_shuffle_i64x2(w0, w1, 0xDD)));
    }
    return c;
}

}  // namespace gfx::wide
