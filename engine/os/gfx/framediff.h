#pragma once

#include <cstdint>
#include <vector>

#include "engine/os/gfx/types.h"

namespace gfx {

// One draw call of a frame as the comparison sees it: a digest of everything that decides its
// pixels, and the rectangle of the target it can touch.
struct DrawDigest
{
    uint64_t key;
    Rect rect;
};

// Finds where a frame differs from the one before. A pixel outside the rectangles it reports is
// touched by the same draws, in the same order, in both frames, so it comes out the same: each
// draw of the new frame is matched with an equal draw of the old, in order, and every draw left
// unmatched on either side marks its rectangle. The marks are gathered on a grid of tiles.
class FrameDiff
{
public:
    static constexpr int kTile = 16;

    // A new size forgets the last frame.
    void SetSize(int width, int height);
    // The next frame differs everywhere (nothing known about the target's pixels).
    void Forget() { mKnown = false; }
    // The next frame differs inside `rect` too (the target was written outside a frame).
    void Invalidate(const Rect& rect);

    // True when the next comparison will find every pixel changed.
    bool ChangesEverything() const;
    // Compares `frame` with the last one and keeps it for the next comparison; `changed` gets
    // disjoint rectangles that cover every difference.
    void Compare(std::vector<DrawDigest>& frame, std::vector<Rect>& changed);

private:
    void Mark(const Rect& rect);
    void MarkUnmatched(const std::vector<DrawDigest>& frame);
    void Index();
    uint32_t& Slot(uint64_t key);
    bool MatchIndexed(uint64_t key, size_t& next);
    void CollectRects(std::vector<Rect>& out);

    int mWidth = 0, mHeight = 0;
    int mColumns = 0, mRows = 0;
    bool mKnown = false;
    std::vector<DrawDigest> mLast;
    std::vector<uint8_t> mTiles;  // marked tiles, row by row
    bool mAnyMarked = false;
    // Reused from frame to frame.
    static constexpr uint32_t kNone = ~0u;
    std::vector<uint32_t> mSlots, mNextSame;
    std::vector<uint8_t> mLastMatched;
};

}  // namespace gfx
