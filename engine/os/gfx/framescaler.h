#pragma once

#include <cstdint>
#include <vector>

#include "engine/os/gfx/framescaler_wide.h"
#include "engine/os/gfx/types.h"

namespace gfx {

// Where a frame lands in a drawable of another size: as large as fits with its aspect kept,
// centred, the rest of the drawable left to black bars.
struct FrameFit
{
    int frameWidth = 0, frameHeight = 0;
    Rect dest;  // the drawable pixels the frame covers

    static FrameFit Make(int frameWidth, int frameHeight, int drawableWidth, int drawableHeight);
    // Each frame pixel becomes a square of whole drawable pixels (the scale 1 included).
    bool IsWhole() const;
    // The frame pixel under a drawable pixel; points in the bars map beyond the frame's edges.
    void ToFrame(int x, int y, int& frameX, int& frameY) const;
    // The drawable pixel where a frame pixel's square begins.
    void FromFrame(int frameX, int frameY, int& x, int& y) const;
    // The drawable pixels whose colour depends on the frame pixels of `r`.
    Rect ToDrawable(const Rect& r) const;
};

// Scales a 32-bit frame into 32-bit drawable pixels by a fit: a whole-number scale repeats each
// pixel (sharp), any other filters bilinearly. Each frame row is scaled across once and kept while
// the drawable rows below it need it.
class FrameScaler
{
public:
    // The instruction sets it can run on, narrowest first; each gives the baseline's pixels.
    // Avx512 mixes rows sixteen pixels a step; Avx512Vbmi enlarges across with them too.
    enum class Path { Baseline, Avx512, Avx512Vbmi };
    // Whether this processor runs the path.
    static bool Has(Path path);

    // With the widest path up to `widest` that the processor has.
    explicit FrameScaler(Path widest = Path::Avx512Vbmi);

    // Writes the scaled frame's pixels inside `area` (drawable pixels, clipped to the fit) to
    // `dst`, which addresses drawable pixel (0, 0); pitches in bytes.
    void Scale(const FrameFit& fit, const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, Rect area);

private:
    // For each drawable pixel along one axis of the fit: the frame pixel before it, the step to
    // the one after (0 or 1) and the after one's weight in 64ths.
    struct Axis
    {
        std::vector<int> index;
        std::vector<uint8_t> step, weight;
    };
    // A frame row scaled across the columns of one call. Its pixels begin a cache line, as the
    // window's rows do: the wide kernels' loads and stores then never straddle two lines.
    struct Row
    {
        int y = -1;
        uint32_t* pixels = nullptr;
        std::vector<uint32_t> storage;

        void Resize(size_t n);
    };

    void Prepare(const FrameFit& fit);
    void PrepareGroups();
    const uint32_t* Line(int y) const;
    Row* Find(int y);
    // Frame row `y` scaled across the call's columns: kept from before, or made now (with the row
    // below it, which the next drawable rows read) in the slots that do not hold row `keep`.
    const uint32_t* Across(int y, int keep);
    void ScaleAcross(const uint32_t* const lines[2], uint32_t* const out[2]);
    void AcrossBaseline(const uint32_t* line, int from, int to, uint32_t* out);
    void MixLines(const uint32_t* a, const uint32_t* b, const unsigned* w, uint32_t* const* out, int rows);

    bool mWide, mWideAcross;
    FrameFit mFit;
    Axis mX, mY;
    // The wide kernel's tables, one a group of sixteen columns; none where it cannot enlarge.
    std::vector<AcrossGroup> mGroups;
    // The call's frame and columns (counted from the fit's left).
    const uint8_t* mSrc = nullptr;
    int mSrcPitch = 0, mFrom = 0, mTo = 0;
    Row mRows[3];
    std::vector<uint32_t> mLeft, mRight;
};

}  // namespace gfx
