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

// The last frame's draws by key, then by position: the draws of one key form a run, and a run's
// first entry keeps how far into the run matching has moved.
void FrameDiff::Index()
{
    mByKey.resize(mLast.size());
    for (size_t i = 0; i < mLast.size(); ++i)
        mByKey[i] = {mLast[i].key, static_cast<uint32_t>(i)};
    std::sort(mByKey.begin(), mByKey.end());
    mPassed.assign(mByKey.size(), 0);
}

// Matches `key` with the first open draw of the last frame at `next` or after that has it, within
// reach; `next` moves past it.
bool FrameDiff::MatchIndexed(uint64_t key, size_t& next)
{
    const auto run = std::lower_bound(mByKey.begin(), mByKey.end(), std::pair<uint64_t, uint32_t>{key, 0});
    if (run == mByKey.end() || run->first != key)
        return false;
    const size_t first = static_cast<size_t>(run - mByKey.begin());
    uint32_t& passed = mPassed[first];
    size_t k = first + passed;
    while (k < mByKey.size() && mByKey[k].first == key && mByKey[k].second < next)
        ++k;
    bool matched = false;
    if (k < mByKey.size() && mByKey[k].first == key && mByKey[k].second - next <= kMaxSkip) {
        mLastMatched[mByKey[k].second] = 1;
        next = mByKey[k].second + 1;
        ++k;
        matched = true;
    }
    passed = static_cast<uint32_t>(k - first);
    return matched;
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
