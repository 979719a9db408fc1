#include "engine/os/gfx/framediff.h"

#include <algorithm>
#include <cstddef>

namespace gfx {

namespace {

// How many draws of the last frame a match may step over: draws removed in a row. A longer run
// still comes out right, only as a larger change.
constexpr size_t kMaxSkip = 256;

}  // namespace

void FrameDiff::SetSize(int width, int height)
{
    if (width == mWidth && height == mHeight)
        return;
    mWidth = width;
    mHeight = height;
    mColumns = (width + kTile - 1) / kTile;
    mRows = (height + kTile - 1) / kTile;
    mTiles.assign(static_cast<size_t>(mColumns) * mRows, 0);
    mAnyMarked = false;
    mKnown = false;
    mLast.clear();
}

void FrameDiff::Invalidate(const Rect& rect) { Mark(rect); }

bool FrameDiff::ChangesEverything() const
{
    return !mKnown || std::all_of(mTiles.begin(), mTiles.end(), [](uint8_t t) { return t != 0; });
}

void FrameDiff::Mark(const Rect& rect)
{
    const Rect r = Intersect(rect, {0, 0, mWidth, mHeight});
    if (r.IsEmpty())
        return;
    const int c0 = r.left / kTile, c1 = (r.right - 1) / kTile;
    for (int row = r.top / kTile; row <= (r.bottom - 1) / kTile; ++row)
        std::fill_n(mTiles.begin() + static_cast<std::ptrdiff_t>(row) * mColumns + c0, c1 - c0 + 1, 1);
    mAnyMarked = true;
}

// Matches the new frame's draws in order with equal draws of the last frame (a common
// subsequence: each match lies after the one before on both sides) and marks what is left over.
void FrameDiff::MarkUnmatched(const std::vector<DrawDigest>& frame)
{
    mLastMatched.assign(mLast.size(), 0);
    bool indexed = false;
    size_t next = 0;  // the first position of the last frame still open
    for (const DrawDigest& draw : frame) {
        // Most draws repeat the last frame's in order: the next open one is the match.
        if (next < mLast.size() && mLast[next].key == draw.key) {
            mLastMatched[next++] = 1;
            continue;
        }
        if (!indexed) {
            Index();
            indexed = true;
        }
        if (!MatchIndexed(draw.key, next))
            Mark(draw.rect);
    }
    for (size_t i = 0; i < mLast.size(); ++i)
        if (!mLastMatched[i])
            Mark(mLast[i].rect);
}

// The last frame's draws by key: a table of each key's first open position, and from each position
// the next with the same key. Keys are digests already: their low bits index the table.
void FrameDiff::Index()
{
    size_t size = 16;
    while (size < 2 * mLast.size())
        size *= 2;
    mSlots.assign(size, kNone);
    mNextSame.resize(mLast.size());
    // From the last position to the first, so that each key's chain runs forward.
    for (size_t i = mLast.size(); i-- > 0;) {
        uint32_t& slot = Slot(mLast[i].key);
        mNextSame[i] = slot;
        slot = static_cast<uint32_t>(i);
    }
}

// The table entry of `key`: its first open position, or an empty entry (kNone) for it.
uint32_t& FrameDiff::Slot(uint64_t key)
{
    const size_t mask = mSlots.size() - 1;
    size_t at = static_cast<size_t>(key) & mask;
    while (mSlots[at] != kNone && mLast[mSlots[at]].key != key)
        at = (at + 1) & mask;
    return mSlots[at];
}

// Matches `key` with the first open draw of the last frame at `next` or after that has it, within
// reach; `next` moves past it.
bool FrameDiff::MatchIndexed(uint64_t key, size_t& next)
{
    uint32_t& first = Slot(key);
    // Positions before `next` are passed for good: `next` only grows.
    while (first != kNone && first < next)
        first = mNextSame[first];
    if (first == kNone || first - next > kMaxSkip)
        return false;
    mLastMatched[first] = 1;
    next = first + 1;
    first = mNextSame[first];
    return true;
}

// Runs of marked tiles across each row, joined downward while a run repeats exactly.
void FrameDiff::CollectRects(std::vector<Rect>& out)
{
    std::vector<Rect> open, next;  // rectangles that end at the current row
    for (int row = 0; row < mRows; ++row) {
        const uint8_t* tiles = &mTiles[static_cast<size_t>(row) * mColumns];
        const int top = row * kTile, bottom = std::min(top + kTile, mHeight);
        next.clear();
        for (int c = 0; c < mColumns;) {
            if (!tiles[c]) {
                ++c;
                continue;
            }
            int end = c;
            while (end < mColumns && tiles[end])
                ++end;
            const int left = c * kTile, right = std::min(end * kTile, mWidth);
            auto above = std::find_if(open.begin(), open.end(),
                                      [&](const Rect& r) { return r.left == left && r.right == right; });
            if (above != open.end()) {
                next.push_back({left, above->top, right, bottom});
                open.erase(above);
            } else {
                next.push_back({left, top, right, bottom});
            }
            c = end;
        }
        out.insert(out.end(), open.begin(), open.end());
        open.swap(next);
    }
    out.insert(out.end(), open.begin(), open.end());
}

void FrameDiff::Compare(std::vector<DrawDigest>& frame, std::vector<Rect>& changed)
{
    changed.clear();
    if (!mKnown) {
        if (mWidth > 0 && mHeight > 0)
            changed.push_back({0, 0, mWidth, mHeight});
        std::fill(mTiles.begin(), mTiles.end(), 0);
        mAnyMarked = false;
        mKnown = true;
        mLast.swap(frame);
        return;
    }
    MarkUnmatched(frame);
    mLast.swap(frame);
    if (!mAnyMarked)
        return;
    CollectRects(changed);
    std::fill(mTiles.begin(), mTiles.end(), 0);
    mAnyMarked = false;
}

}  // namespace gfx
