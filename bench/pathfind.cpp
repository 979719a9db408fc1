// Runs the heroine's path search (TWalkGrid::FindPath, with its corner list) between every
// ordered pair of walkable cells of the largest walk grid of the sample set, and a plain
// breadth-first search written here over the same grid and pairs, in the same run, and prints
// the time of each and their ratio (at most 1.5 is the aim: the corner trace and the layered
// search may cost that much over the bare distance search).
//
// Usage: bench_pathfind [path.xml]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/benchload.h"
#include "engine/files/assetindex.h"
#include "engine/files/xmlnode.h"
#include "game/sim/walkgrid.h"

namespace {

// The "path" element with the most children anywhere under the node.
TXmlNode* LargestPath(TXmlNode* node, int& best)
{
    TXmlNode* found = nullptr;
    TString name;
    TXmlNode* child = nullptr;
    node->ResetChildIterator();
    std::vector<TXmlNode*> children;
    while (node->NextChild(name, child))
        children.push_back(child);
    if (node->GetName() == TString("path") && static_cast<int>(children.size()) > best) {
        best = static_cast<int>(children.size());
        found = node;
    }
    for (TXmlNode* each : children) {
        if (TXmlNode* inner = LargestPath(each, best))
            found = inner;
    }
    return found;
}

// The yardstick: distances by a breadth-first search from one cell, stopped at the target.
class PlainSearch {
public:
    explicit PlainSearch(const TWalkGrid& grid) : mOpen(TWalkGrid::kCellCount), mDistance(TWalkGrid::kCellCount)
    {
        for (int i = 0; i < TWalkGrid::kCellCount; ++i)
            mOpen[i] = grid.IsWalkable(TPoint(i % TWalkGrid::kColumns, i / TWalkGrid::kColumns));
        mQueue.resize(TWalkGrid::kCellCount);
    }

    int Distance(int start, int target)
    {
        std::fill(mDistance.begin(), mDistance.end(), -1);
        mDistance[start] = 0;
        int head = 0;
        int tail = 0;
        mQueue[tail++] = start;
        while (head < tail) {
            const int cell = mQueue[head++];
            const int x = cell % TWalkGrid::kColumns;
            const int next[] = {x > 0 ? cell - 1 : -1, x < TWalkGrid::kColumns - 1 ? cell + 1 : -1,
                cell - TWalkGrid::kColumns, cell + TWalkGrid::kColumns};
            for (int n : next) {
                if (n < 0 || n >= TWalkGrid::kCellCount || !mOpen[n] || mDistance[n] >= 0)
                    continue;
                mDistance[n] = mDistance[cell] + 1;
                if (n == target)
                    return mDistance[n];
                mQueue[tail++] = n;
            }
        }
        return -1;
    }

private:
    std::vector<char> mOpen;
    std::vector<int> mDistance;
    std::vector<int> mQueue;
};

int PathLength(const TWalkGrid& grid, TPoint start)
{
    float pixels = 0;
    TVec2 from = GridToPixel(start);
    for (const TVec2& corner : grid.GetWaypoints()) {
        pixels += std::fabs(corner.x - from.x) + std::fabs(corner.y - from.y);
        from = corner;
    }
    return static_cast<int>(pixels / 16.0f);
}

template <class Work>
double Seconds(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    PrintMachineLoad();
    const std::string file = argc > 1 ? argv[1] : OSTRAND_SOURCE_DIR "/assets/config/levels/path.xml";
    AssetIndexSet("bench/path.xml", file.c_str());  // a file outside the data folders is reached through the index
    TXmlNode document;
    document.ParseFile("bench/path.xml");
    int children = 0;
    TXmlNode* path = LargestPath(&document, children);
    if (!path) {
        std::fprintf(stderr, "bench_pathfind: no walk grid in %s\n", file.c_str());
        return 1;
    }
    TWalkGrid grid;
    grid.Build(path);
    std::vector<TPoint> cells;
    for (int i = 0; i < TWalkGrid::kCellCount; ++i) {
        const TPoint cell(i % TWalkGrid::kColumns, i / TWalkGrid::kColumns);
        if (grid.IsWalkable(cell))
            cells.push_back(cell);
    }
    PlainSearch plain(grid);
    const auto index = [](TPoint c) { return c.y * TWalkGrid::kColumns + c.x; };

    // Both must agree on every pair before their times mean anything.
    long long searches = 0;
    for (TPoint s : cells) {
        for (TPoint t : cells) {
            if (s == t)
                continue;
            const int distance = plain.Distance(index(s), index(t));
            const bool found = grid.FindPath(GridToPixel(s), t);
            if (found != (distance >= 0) || (found && PathLength(grid, s) != distance)) {
                std::fprintf(stderr, "bench_pathfind: the searches disagree from (%d, %d) to (%d, %d)\n", s.x, s.y, t.x,
                             t.y);
                return 1;
            }
            ++searches;
        }
    }

    // The two take turns, so a burst of load on the machine hits both; the best run of each counts.
    const int runs = 3;
    long long sink = 0;
    const auto ourSearches = [&] {
        for (TPoint s : cells) {
            const TVec2 from = GridToPixel(s);
            for (TPoint t : cells)
                sink += s != t && grid.FindPath(from, t) ? static_cast<long long>(grid.GetWaypoints().size()) : 0;
        }
    };
    const auto plainSearches = [&] {
        for (TPoint s : cells) {
            for (TPoint t : cells)
                sink += s != t ? plain.Distance(index(s), index(t)) : 0;
        }
    };
    double ours = 1e9;
    double yardstick = 1e9;
    for (int run = 0; run < runs; ++run) {
        ours = std::min(ours, Seconds(ourSearches));
        yardstick = std::min(yardstick, Seconds(plainSearches));
    }

    std::printf("walk grid: %zu walkable cells, %lld searches a run, best of %d runs\n", cells.size(), searches, runs);
    std::printf("TWalkGrid::FindPath   %8.3f s  (%.2f us a search)\n", ours, ours * 1e6 / static_cast<double>(searches));
    std::printf("plain BFS             %8.3f s  (%.2f us a search)\n", yardstick,
                yardstick * 1e6 / static_cast<double>(searches));
    std::printf("ratio FindPath / plain BFS: %.2f (aim: at most 1.5)\n", ours / yardstick);
    return sink == 0 ? 1 : 0;
}
