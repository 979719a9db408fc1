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
[[gnu::always_inline]] inline __m512i Mix(__m512i a, __m512i b, __m512i low, __m512i high)
{
    const __m512i first = _mm512_srli_epi16(_mm512_maddubs_epi16(_mm512_unpacklo_epi8(a, b), low), kWeightBits);
    const __m512i second = _mm512_srli_epi16(_mm512_maddubs_epi16(_mm512_unpackhi_epi8(a, b), high), kWeightBits);
    return _mm512_packus_epi16(first, second);
}

[[gnu::always_inline]] inline __mmask16 FirstLanes(int count)
{
    return count >= 16 ? __mmask16(0xFFFF) : count <= 0 ? __mmask16(0) : __mmask16((1u << count) - 1);
}

// Sixteen columns of a row scaled across: enlarged, they read at most seventeen pixels, which two
// loads hold (at the row's end, lanes past it read as 0 and are weighted 0) and a permutation sorts.
[[gnu::always_inline]] inline __m512i AcrossGroup(const uint32_t* line, int width, const int* index, const uint16_t* groups)
{
    const int base = index[0];
    __m512i near, far;
    if (base + 32 <= width) {
        near = _mm512_loadu_si512(line + base);
        far = _mm512_loadu_si512(line + base + 16);
    } else {
        near = _mm512_maskz_loadu_epi32(FirstLanes(width - base), line + base);
        far = _mm512_maskz_loadu_epi32(FirstLanes(width - base - 16), line + base + 16);
    }
    const __m512i at = _mm512_sub_epi32(_mm512_loadu_si512(index), _mm512_set1_epi32(base));
    const __m512i next = _mm512_add_epi32(at, _mm512_set1_epi32(1));
    return Mix(_mm512_permutex2var_epi32(near, at, far), _mm512_permutex2var_epi32(near, next, far),
               _mm512_loadu_si512(groups), _mm512_loadu_si512(groups + kGroupPairs / 2));
}

// The mixed rows go to the window's pixels, which only the display reads again: aligned stores
// bypass the cache, which also spares reading each line in before it is written.
[[gnu::always_inline]] inline void StoreOut(uint32_t* out, __m512i pixels)
{
    if (reinterpret_cast<uintptr_t>(out) % 64 == 0)
        _mm512_stream_si512(reinterpret_cast<__m512i*>(out), pixels);
    else
        _mm512_storeu_si512(out, pixels);
}

[[gnu::always_inline]] inline __m512i Weights(unsigned w) { return _mm512_set1_epi16(static_cast<short>((kWhole - w) | w << 8)); }

}  // namespace

int MixRows(const uint32_t* a, const uint32_t* b, unsigned w, uint32_t* out, int n)
{
    const __m512i weights = Weights(w);
    int i = 0;
    for (; i + 16 <= n; i += 16)
        StoreOut(out + i, Mix(_mm512_loadu_si512(a + i), _mm512_loadu_si512(b + i), weights, weights));
    _mm_sfence();  // streamed stores are seen by others only after a fence
    return i;
}

int Across(const uint32_t* line, int width, const int* index, const uint16_t* groups, uint32_t* out, int n)
{
    int c = 0;
    for (; c + 16 <= n; c += 16, groups += kGroupPairs)
        _mm512_storeu_si512(out + c, AcrossGroup(line, width, index + c, groups));
    return c;
}

}  // namespace gfx::wide
