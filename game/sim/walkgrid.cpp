#include "game/sim/walkgrid.h"

#include <algorithm>

#include "engine/files/xmlnode.h"

TWalkGrid::TWalkGrid() : mCells(kCellCount, 0), mFresh(kPaddedCount, kBlocked), mLabels(kPaddedCount, kBlocked)
{
    mQueue.reserve(kCellCount);
}

void TWalkGrid::Build(TXmlNode* path)
{
    std::fill(mCells.begin(), mCells.end(), 0);
    std::fill(mFresh.begin(), mFresh.end(), kBlocked);
    if (!path)
        return;
    TString name;
    TXmlNode* child = nullptr;
    path->ResetChildIterator();
    while (path->NextChild(name, child)) {
        const TPoint cell(child->GetAttribute("x").ToInt(), child->GetAttribute("y").ToInt());
        if (IsInside(cell)) {
            mCells[Index(cell)] = 1;
            mFresh[Padded(cell)] = kUnreached;
        }
    }
}

bool TWalkGrid::IsInside(TPoint cell)
{
    return cell.x >= 0 && cell.x < kColumns && cell.y >= 0 && cell.y < kRows;
}

bool TWalkGrid::IsWalkable(TPoint cell) const
{
    return IsInside(cell) && mCells[Index(cell)] != 0;
}

bool TWalkGrid::FindPath(TVec2 position, TPoint target)
{
    const TPoint start = PixelToGrid(position);
    mWaypoints.clear();
    if (!IsInside(start) || !IsInside(target))
        return false;
    if (start == target) {
        mWaypoints.push_back(GridToPixel(target));
        return true;
    }
    return Search(Padded(start), Padded(target)) && Trace(Padded(start), Padded(target));
}

// Breadth-first by whole layers; the layer that reaches the target is finished before stopping,
// as the labels it leaves decide which of several shortest paths the trace takes.
bool TWalkGrid::Search(int start, int target)
{
    mLabels = mFresh;
    mLabels[start] = kStartLabel;
    mLabels[target] = kTargetLabel;
    mQueue.clear();
    mQueue.push_back(start);
    size_t head = 0;
    bool found = false;
    while (head < mQueue.size() && !found) {
        const size_t layerEnd = mQueue.size();
        for (; head < layerEnd; ++head) {
            const int from = mQueue[head];
            const uint16_t label = static_cast<uint16_t>(mLabels[from] + 1);
            for (int step : kSteps)
                Visit(from + step, label, found);
        }
    }
    return found;
}

void TWalkGrid::Visit(int cell, uint16_t label, bool& found)
{
    if (mLabels[cell] == kUnreached) {
        mLabels[cell] = label;
        mQueue.push_back(cell);
    } else if (mLabels[cell] == kTargetLabel) {
        mLabels[cell] = label;
        found = true;
    }
}

// Walks the labels back from the target, keeping straight on where it can; a cell where the
// direction changes becomes a corner. The walk is bounded by the cell count, so labels that do not
// lead back to the start can never loop it.
bool TWalkGrid::Trace(int start, int target)
{
    int cell = target;
    int step = 0;
    int segment = 0;
    for (int taken = 0; cell != start; ++taken) {
        const int previous = taken < kCellCount ? Predecessor(cell, cell - step) : -1;
        if (previous < 0) {
            mWaypoints.clear();
            return false;
        }
        step = cell - previous;
        if (step != segment) {
            segment = step;
            mWaypoints.push_back(GridToPixel(Unpadded(cell)));
        }
        cell = previous;
    }
    std::reverse(mWaypoints.begin(), mWaypoints.end());
    return true;
}

// The cell one step nearer the start: straight ahead when it is one, else the last of left,
// right, up and down that is; -1 when none is. The border never matches, as its label is 0.
int TWalkGrid::Predecessor(int cell, int ahead) const
{
    const uint16_t wanted = static_cast<uint16_t>(mLabels[cell] - 1);
    if (mLabels[ahead] == wanted)
        return ahead;
    int found = -1;
    for (int step : kSteps) {
        if (mLabels[cell + step] == wanted)
            found = cell + step;
    }
    return found;
}

TWalkGrid::TStep TWalkGrid::Walk(float dt, float speed, TVec2 position, int pose)
{
    if (mWaypoints.empty()) {  // a new search may have emptied the list in the middle of a leg
        mDirection = TPoint(0, 0);
        return TStep();
    }
    if (mDirection == TPoint(0, 0))
        return ChooseDirection(position, pose);
    return Advance(dt, speed, position, pose);
}

// Standing: she turns toward the next corner, horizontal first, and moves from the next frame.
TWalkGrid::TStep TWalkGrid::ChooseDirection(TVec2 position, int pose)
{
    TStep result;
    const TVec2 d = mWaypoints.front() - position;
    int wanted = kPoseStand;
    if (d.x < 0) {
        mDirection = TPoint(-1, 0);
        wanted = kPoseLeft;
    } else if (d.x > 0) {
        mDirection = TPoint(1, 0);
        wanted = kPoseRight;
    } else if (d.y > 0) {
        mDirection = TPoint(0, 1);
        wanted = kPoseDown;
    } else if (d.y < 0) {
        mDirection = TPoint(0, -1);
        wanted = kPoseUp;
    } else {
        mWaypoints.erase(mWaypoints.begin());
    }
    if (wanted != pose && !(wanted == kPoseStand && pose == kPoseTune))
        result.pose = wanted;
    return result;
}

// Walking: a leg ends on the frame that would carry her past its corner; she stops exactly on it.
TWalkGrid::TStep TWalkGrid::Advance(float dt, float speed, TVec2 position, int pose)
{
    const TVec2 w = mWaypoints.front();
    TVec2 n = position + TVec2(static_cast<float>(mDirection.x), static_cast<float>(mDirection.y)) * (speed * dt);
    bool arrived;
    if (mDirection.y > 0)
        arrived = n.x > w.x || n.y > w.y;
    else if (mDirection.x > 0)
        arrived = n.x > w.x || n.y < w.y;
    else if (mDirection.y < 0)
        arrived = n.x < w.x || n.y < w.y;
    else
        arrived = n.x < w.x || n.y > w.y;
    TStep result;
    if (arrived) {
        n = w;
        mWaypoints.erase(mWaypoints.begin());
        mDirection = TPoint(0, 0);
        if (mWaypoints.empty() && pose != kPoseTune)
            result.pose = kPoseStand;
    }
    result.moved = true;
    result.position = n;
    return result;
}
