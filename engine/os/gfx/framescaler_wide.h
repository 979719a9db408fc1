#pragma once

#include <cstdint>

// The frame scaler's filter weights: a drawable pixel mixes two neighbouring frame pixels, the
// second by w / 64 and the first by (64 - w) / 64.
namespace gfx {
constexpr int kWeightBits = 6;
constexpr unsigned kWhole = 1u << kWeightBits;
// The weight pairs of a group of sixteen columns, in 16-bit units.
constexpr int kGroupPairs = 64;
}  // namespace gfx

// Its two mixes sixteen pixels a step with AVX-512 (framescaler_avx512.cpp), for processors that
// have it: the baseline's arithmetic, so both give the same pixels. Internal to the scaler.
namespace gfx::wide {

bool Supported();
// `n` pixels of `a` and `b` mixed by `w` / 64 of `b`; returns how many it did (a multiple of 16).
int MixRows(const uint32_t* a, const uint32_t* b, unsigned w, uint32_t* out, int n);
// A row `width` pixels long enlarged across `n` columns: column c mixes pixels index[c] and
// index[c] + 1 (by a weight of 0 where there is no such pixel), by the weight pairs of its group of
// sixteen in `groups` (kGroupPairs each). Returns how many columns it did (whole groups).
int Across(const uint32_t* line, int width, const int* index, const uint16_t* groups, uint32_t* out, int n);

}  // namespace gfx::wide
