// The frame scaler's mixes in 512-bit registers. Compiled with AVX-512 (F and BW) enabled, and
// VBMI for the byte permutations of Across alone: call only after checking the processor
// (wide::Supported, wide::Enlarges).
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

// Sixteen bytes of each 128-bit lane, each beside its partner, multiplied by their weights (64 - w,
// w) and summed in one step: eight pixels' worth of 16-bit sums, scaled back down.
[[gnu::always_inline]] inline __m512i Weigh(__m512i pairs, __m512i weights)
{
    return _mm512_srli_epi16(_mm512_maddubs_epi16(pairs, weights), kWeightBits);
}

// Sixteen pixels of a and b mixed per byte by one weight pair.
[[gnu::always_inline]] inline __m512i Mix(__m512i a, __m512i b, __m512i weights)
{
    return _mm512_packus_epi16(Weigh(_mm512_unpacklo_epi8(a, b), weights), Weigh(_mm512_unpackhi_epi8(a, b), weights));
}

// The sixteen pixels of a row from `base` on; at the row's end, lanes past it read as 0 (and are
// weighted 0).
[[gnu::always_inline]] inline __m512i Near(const uint32_t* line, int width, int base)
{
    if (base + 16 <= width)
        return _mm512_loadu_si512(line + base);
    const int count = width - base;
    return _mm512_maskz_loadu_epi32(count <= 0 ? __mmask16(0) : __mmask16((1u << count) - 1), line + base);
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

// A weight of 0 is `a` as it is: copied.
int MixRows(const uint32_t* a, const uint32_t* b, unsigned w, uint32_t* out, int n)
{
    const __m512i weights = Weights(w);
    int i = 0;
    if (w == 0)
        for (; i + 16 <= n; i += 16)
            StoreOut(out + i, _mm512_loadu_si512(a + i));
    for (; i + 16 <= n; i += 16)
        StoreOut(out + i, Mix(_mm512_loadu_si512(a + i), _mm512_loadu_si512(b + i), weights));
    return i;
}

// Two drawable rows between the same pair of frame rows: a and b are loaded and interleaved once
// for both, and only the weighing is each row's own.
int MixRowPair(const uint32_t* a, const uint32_t* b, const unsigned w[2], uint32_t* const out[2], int n)
{
    const __m512i first = Weights(w[0]), second = Weights(w[1]);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i pa = _mm512_loadu_si512(a + i), pb = _mm512_loadu_si512(b + i);
        const __m512i low = _mm512_unpacklo_epi8(pa, pb), high = _mm512_unpackhi_epi8(pa, pb);
        StoreOut(out[0] + i, _mm512_packus_epi16(Weigh(low, first), Weigh(high, first)));
        StoreOut(out[1] + i, _mm512_packus_epi16(Weigh(low, second), Weigh(high, second)));
    }
    return i;
}

// Once a call: a fence after each row would wait for the row to reach memory before the next
// begins.
void Finish() { _mm_sfence(); }

// Each 16-bit sum of a weighing is under 64 * 256: its bits 6 to 13 are the mixed byte. Picked
// straight from the 64-bit lanes, a pixel's four from each half in turn, they need neither a shift
// nor a pack.
[[gnu::target("avx512vbmi"), gnu::always_inline]] inline __m512i Enlarged(__m512i near, __m512i first, __m512i second,
                                                                         __m512i low, __m512i high)
{
    // Each output byte's first bit in its lane: 6, 22, 38 and 54, the lane's four sums, twice over.
    const __m512i bytes = _mm512_set1_epi64(0x3626160636261606);
    const __m512i even = _mm512_maddubs_epi16(_mm512_permutexvar_epi8(first, near), low);
    const __m512i odd = _mm512_maddubs_epi16(_mm512_permutexvar_epi8(second, near), high);
    return _mm512_mask_multishift_epi64_epi8(_mm512_multishift_epi64_epi8(bytes, even), 0xF0F0F0F0F0F0F0F0, bytes, odd);
}

// A group's tables are loaded once for both rows: loading them, not the arithmetic, is what bounds
// a row made alone.
[[gnu::target("avx512vbmi")]] int Across(const uint32_t* const lines[2], int width, const int* index,
                                         const AcrossGroup* groups, uint32_t* const out[2], int n)
{
    const uint32_t *const line0 = lines[0], *const line1 = lines[1];
    uint32_t *const out0 = out[0], *const out1 = out[1];
    int c = 0;
    for (; c + 16 <= n; c += 16, ++groups) {
        const __m512i first = _mm512_load_si512(groups->picks[0]), second = _mm512_load_si512(groups->picks[1]);
        const __m512i low = _mm512_load_si512(groups->weights[0]), high = _mm512_load_si512(groups->weights[1]);
        const __m512i near0 = Near(line0, width, index[c]), near1 = Near(line1, width, index[c]);
        _mm512_storeu_si512(out0 + c, Enlarged(near0, first, second, low, high));
        _mm512_storeu_si512(out1 + c, Enlarged(near1, first, second, low, high));
    }
    return c;
}

}  // namespace gfx::wide
