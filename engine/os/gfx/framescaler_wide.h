#pragma once

#include <cstdint>

// The frame scaler's filter weights: a drawable pixel mixes two neighbouring frame pixels, the
// second by w / 64 and the first by (64 - w) / 64.
namespace gfx {
constexpr int kWeightBits = 6;
constexpr unsigned kWhole = 1u << kWeightBits;

// How the wide kernel enlarges a group of sixteen drawable columns from the sixteen frame pixels
// that begin at its first column's. Each half lists, for eight of the columns, each byte of the
// pixel before beside the same byte of the pixel after (as byte offsets into the sixteen pixels)
// and their weights (64 - w, w): the even columns in the first half, the odd ones in the second,
// the order in which taking each 64-bit lane's sums from the two halves in turn puts them back in
// line.
struct alignas(64) AcrossGroup
{
    uint8_t picks[2][64];
    uint8_t weights[2][64];
};
}  // namespace gfx

// Its two mixes sixteen pixels a step with AVX-512 (framescaler_avx512.cpp), for processors that
// have it: the baseline's arithmetic, so both give the same pixels. Internal to the scaler.
namespace gfx::wide {

// The mixes need AVX-512 F and BW; Across needs VBMI too.
bool Supported();
bool Enlarges();
// `n` pixels of `a` and `b` mixed by `w` / 64 of `b`; returns how many it did (a multiple of 16).
// Its stores bypass the cache: others see them after Finish.
int MixRows(const uint32_t* a, const uint32_t* b, unsigned w, uint32_t* out, int n);
// The same for two rows at once, by weights w[0] and w[1].
int MixRowPair(const uint32_t* a, const uint32_t* b, const unsigned w[2], uint32_t* const out[2], int n);
void Finish();
// Two frame rows `width` pixels long enlarged across `n` columns into `out`: group g of sixteen
// columns by groups[g] from frame pixel index[16 * g]. Returns how many columns it did (whole
// groups).
int Across(const uint32_t* const lines[2], int width, const int* index, const AcrossGroup* groups,
           uint32_t* const out[2], int n);

}  // namespace gfx::wide
