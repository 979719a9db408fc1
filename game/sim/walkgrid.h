#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/math.h"
#include "game/sim/bwgameobject.h"

class TXmlNode;

// The heroine's walk grid over the playing field: which 16 x 16 pixel cells she may walk on, the
// shortest path to a target cell as a list of corner points, and the step that walks her from
// corner to corner along the grid axes. The heroine holds one and applies the steps it answers
// to herself, so the grid knows nothing of her sprites.
class TWalkGrid {
public:
    static constexpr int kColumns = 50;
    static constexpr int kRows = 37;
    static constexpr int kCellCount = kColumns * kRows;

    enum TPose { kPoseStand = 0, kPoseUp = 1, kPoseDown = 2, kPoseLeft = 3, kPoseRight = 4, kPoseTune = 6 };

    // What one walking step asks of the heroine: a new pose (kNoPose for none), then, when she
    // moved, her new position.
    struct TStep {
        static constexpr int kNoPose = -1;
        int pose = kNoPose;
        bool moved = false;
        TVec2 position;
    };

    TWalkGrid();

    // Every child of the "path" element marks the cell of its "x" and "y" walkable; cells outside
    // the grid are ignored. A null element leaves every cell blocked.
    void Build(TXmlNode* path);
    bool IsWalkable(TPoint cell) const;
    static bool IsInside(TPoint cell);

    // Replaces the waypoints by the shortest path from the cell under `position` to the target,
    // preferring straight runs; false, with no waypoints, when the target cannot be reached or
    // either end lies outside the grid. Both end cells may be blocked; the cells between may not.
    bool FindPath(TVec2 position, TPoint target);
    // One frame of walking at `speed` pixels per second from `position` in `pose`.
    TStep Walk(float dt, float speed, TVec2 position, int pose);

    const std::vector<TVec2>& GetWaypoints() const { return mWaypoints; }
    TPoint GetDirection() const { return mDirection; }

private:
    // A cell's search label: its distance from the start + 1, or one of these. Sixteen bits hold
    // the longest path the grid allows.
    enum : uint16_t { kBlocked = 0, kStartLabel = 1, kTargetLabel = 0xFFFE, kUnreached = 0xFFFF };
    // The labels keep a blocked border round the grid, so the search and the trace step to a
    // neighbour without testing the grid's edges.
    static constexpr int kStride = kColumns + 2;
    static constexpr int kPaddedCount = kStride * (kRows + 2);
    static constexpr int kSteps[] = {-1, 1, -kStride, kStride};  // left, right, up, down

    static int Index(TPoint cell) { return cell.y * kColumns + cell.x; }
    static int Padded(TPoint cell) { return (cell.y + 1) * kStride + cell.x + 1; }
    static TPoint Unpadded(int padded) { return TPoint(padded % kStride - 1, padded / kStride - 1); }
    bool Search(int start, int target);
    void Visit(int cell, uint16_t label, bool& found);
    bool Trace(int start, int target);
    int Predecessor(int cell, int ahead) const;
    TStep ChooseDirection(TVec2 position, int pose);
    TStep Advance(float dt, float speed, TVec2 position, int pose);

    std::vector<uint8_t> mCells;     // 1 walkable, 0 blocked, row-major
    std::vector<uint16_t> mFresh;    // the labels every search starts from, with the border
    std::vector<uint16_t> mLabels;   // the search's copy, kept to spare an allocation per search
    std::vector<int> mQueue;         // padded cell indices in the order they were reached
    std::vector<TVec2> mWaypoints;   // cell centres, walked from the front
    TPoint mDirection;               // (0, 0) while she stands
};
