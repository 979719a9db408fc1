#pragma once

#include <cstddef>
#include <cstdint>

// The rasteriser's inner loops over rows of pixels, built once for each instruction set wider than
// the baseline the whole program is compiled for. Internal to the device.
namespace gfx::raster {

// Texels of a 32-bit texture with clamped addressing, read at 16.16 fixed-point texel coordinates.
struct ClampedTexels
{
    const uint32_t* base;
    int pitch, w, h;     // pitch in texels
    uint32_t orMask;     // 0xFF000000 when the texture has no alpha
    bool linear;         // bilinear, else nearest
    // For bilinear filtering, when built (else the kernels read the texels themselves): each texel (i, j) with its right, lower and lower-right
    // neighbours, clamped at the edges and with orMask applied, 16 bytes from quads + 4 (j (w + 1) + i)
    // for i and j from -1 on. The wide kernels filter only from these.
    const uint32_t* quads = nullptr;
};

// A stretch of one row for the sampling kernels: `n` pixels from `dst` on, the first at texel
// coordinate (fu, fv).
struct SampledSpan
{
    uint32_t* dst;
    int n;
    uint32_t fu, fv;
};

// Where the texels of a texture's rows are clear (alpha 0) and opaque (alpha 255), four numbers a
// row: every texel before the first and from the second on is clear, every one from the third to
// before the fourth opaque. A block kernel's row k reads the four from rows + 4 k step on, and its
// pixel x shows the row's texel col0 + x. The texels' own alpha: for blending without orMask.
struct TexelRuns
{
    const uint32_t* rows;
    ptrdiff_t step;
    int col0;
};

// The block kernels work on `rows` rows of `n` pixels, each row `dstPitch` (`srcPitch`) pixels
// after the one before.
struct RowKernels
{
    // dst = src | orMask.
    void (*copy)(uint32_t* dst, ptrdiff_t dstPitch, const uint32_t* src, ptrdiff_t srcPitch, int n, int rows,
                 uint32_t orMask);
    // (src | orMask) over dst with source-alpha blending, the source alpha scaled by alpha / 255.
    // Where `runs` is given, clear texels are skipped and, at full alpha, opaque ones copied:
    // what blending them gives.
    void (*blendAlpha)(uint32_t* dst, ptrdiff_t dstPitch, const uint32_t* src, ptrdiff_t srcPitch, int n, int rows,
                       uint32_t alpha, uint32_t orMask, const TexelRuns* runs);
    // `n` texels from (fu, fv) on, stepping by (dfu, dfv) and wrapping as unsigned. `out` has room
    // for n rounded up to a multiple of 16.
    void (*sampleClamped)(const ClampedTexels& t, uint32_t fu, uint32_t fv, uint32_t dfu, uint32_t dfv, int n,
                          uint32_t* out);
    // The texels of each span, stepping as sampleClamped does, blended over its pixels as blendAlpha
    // does: the spans of one triangle in one call.
    void (*sampleBlendClamped)(const ClampedTexels& t, const SampledSpan* spans, int count, uint32_t dfu, uint32_t dfv,
                               uint32_t alpha);
};

enum class InstructionSet { Baseline, Avx2, Avx512 };

// The kernels for the widest instruction set this processor runs, or null at the baseline.
const RowKernels* WideRows();
// The widest instruction set WideRows may pick; tests lower it to run every path. Returns the one
// WideRows picks from now on.
InstructionSet LimitInstructionSet(InstructionSet widest);

// Each instruction set's kernels, defined in its own source file.
const RowKernels& Avx2Rows();
const RowKernels& Avx512Rows();

}  // namespace gfx::raster
