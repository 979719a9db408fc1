/*
 * Checks the walk grid: which cells Build marks walkable, how cells map to pixel centres, how
 * FindPath reduces a route to corner waypoints, and how Walk moves along them frame by frame.
 * Floor turns a text picture into the `<path>` node of `<c x y/>` children that Build reads.
 * FindPath fills the list that GetWaypoints returns, and that list empties as Walker applies each
 * step.
 */
#include "game/sim/walkgrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/files/xmlnode.h"

namespace {

// A grid from a picture: rows of '.' (walkable) and '#' (blocked) from cell (0, 0); every cell
// beyond the picture is blocked.
struct Floor {
    explicit Floor(const std::vector<std::string>& rows)
    {
        // Only '.' cells become children; '#' and anything past a row's end are not listed, which
        // is how they end up blocked.
        std::string xml = "<path>";
        for (size_t y = 0; y < rows.size(); ++y) {
            for (size_t x = 0; x < rows[y].size(); ++x) {
                if (rows[y][x] == '.')
                    xml += "<c x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/>";
            }
        }
        document.ParseString((xml + "</path>").c_str());
        grid.Build(document.FindChild("path"));
    }
    TXmlNode document;
    TWalkGrid grid;
};

Floor OpenFloor()
{
    return Floor(std::vector<std::string>(TWalkGrid::kRows, std::string(TWalkGrid::kColumns, '.')));
}

std::vector<TVec2> Centres(std::initializer_list<TPoint> cells)
{
    std::vector<TVec2> out;
    for (TPoint cell : cells)
        out.push_back(GridToPixel(cell));
    return out;
}

TEST(WalkGridTest, GridAndPixelConversionsRoundTrip)
{
    for (TPoint cell : {TPoint(0, 0), TPoint(49, 36), TPoint(7, 30)})
        EXPECT_EQ(PixelToGrid(GridToPixel(cell)), cell);
    // The fixed values pin the mapping: cell (2, 3) centres at (40, 56), i.e. 16 pixels a cell
    // plus 8. x 23.99 still reads as column 0, and 24, the centre of column 1, is the first to
    // read as 1.
    EXPECT_EQ(GridToPixel(TPoint(2, 3)), TVec2(40, 56));
    EXPECT_EQ(PixelToGrid(TVec2(0, 0)).x, 0);
    EXPECT_EQ(PixelToGrid(TVec2(23.99f, 0)).x, 0);
    EXPECT_EQ(PixelToGrid(TVec2(24, 0)).x, 1);
}

TEST(WalkGridTest, BuildIgnoresCellsOutsideTheGrid)
{
    TXmlNode document;
    // (60, 1) and (3, -1) fall outside and are dropped, while (49, 36), the last cell, is kept,
    // and so is the `<d>` child's (1, 2): the tag name does not decide which children count.
    document.ParseString("<path><c x=\"60\" y=\"1\"/><c x=\"3\" y=\"-1\"/><c x=\"49\" y=\"36\"/><d x=\"1\" y=\"2\"/></path>");
    TWalkGrid grid;
    grid.Build(document.FindChild("path"));
    EXPECT_TRUE(grid.IsWalkable(TPoint(49, 36)));
    EXPECT_TRUE(grid.IsWalkable(TPoint(1, 2)));
    int walkable = 0;
    for (int y = 0; y < TWalkGrid::kRows; ++y)
        for (int x = 0; x < TWalkGrid::kColumns; ++x)
            walkable += grid.IsWalkable(TPoint(x, y));
    EXPECT_EQ(walkable, 2);
}

TEST(WalkGridTest, CornersOfTheShortestPath)
{
    Floor open = OpenFloor();
    ASSERT_TRUE(open.grid.FindPath(GridToPixel(TPoint(0, 0)), TPoint(2, 2)));
    // Only corners are kept: (2, 0), where the route turns, and the target (2, 2); the start cell
    // is not a waypoint.
    EXPECT_EQ(open.grid.GetWaypoints(), Centres({TPoint(2, 0), TPoint(2, 2)}));

    ASSERT_TRUE(open.grid.FindPath(GridToPixel(TPoint(5, 5)), TPoint(5, 5)));  // her own cell
    EXPECT_EQ(open.grid.GetWaypoints(), Centres({TPoint(5, 5)}));

    // Around a wall: down the open column, along the bottom, up to the target.
    Floor wall({"..#..",
                "..#..",
                "....."});
    ASSERT_TRUE(wall.grid.FindPath(GridToPixel(TPoint(0, 0)), TPoint(4, 0)));
    EXPECT_EQ(wall.grid.GetWaypoints(), Centres({TPoint(0, 2), TPoint(4, 2), TPoint(4, 0)}));
}

TEST(WalkGridTest, BlockedEndsCountButTheWayBetweenMustBeOpen)
{
    Floor floor({"#...#",
                 "#####",
                 "..#.."});
    // Both ends are '#', yet a path is found, because only (1..3, 0) between them must be open.
    EXPECT_TRUE(floor.grid.FindPath(GridToPixel(TPoint(0, 0)), TPoint(4, 0)));
    EXPECT_EQ(floor.grid.GetWaypoints(), Centres({TPoint(4, 0)}));

    // Row 1 is solid and (2, 2) is blocked, so nothing links the two bottom-row ends.
    EXPECT_FALSE(floor.grid.FindPath(GridToPixel(TPoint(0, 2)), TPoint(4, 2)));  // unreachable
    // The failed search also clears the previous path's (4, 0).
    EXPECT_TRUE(floor.grid.GetWaypoints().empty());
}

TEST(WalkGridTest, EndsOutsideTheGridAreRefused)
{
    Floor open = OpenFloor();
    // Each target lies one cell past an edge (x 50, y 37, -1) or far beyond it.
    for (TPoint target : {TPoint(50, 0), TPoint(0, 37), TPoint(-1, 3), TPoint(3, -1), TPoint(100000, 5)}) {
        EXPECT_FALSE(open.grid.FindPath(GridToPixel(TPoint(1, 1)), target)) << target.x << "," << target.y;
        EXPECT_TRUE(open.grid.GetWaypoints().empty());
    }
    EXPECT_FALSE(open.grid.FindPath(TVec2(-40, 8), TPoint(1, 1)));
    EXPECT_FALSE(open.grid.FindPath(TVec2(8, 900), TPoint(1, 1)));
}

// A path of more than 252 steps: a corridor that snakes over the whole grid.
TEST(WalkGridTest, LongPathsAreFoundWhole)
{
    std::vector<std::string> rows(TWalkGrid::kRows, std::string(TWalkGrid::kColumns, '#'));
    // Even rows are corridors; below rows 0, 4, 8… the opening is at the right edge and below rows
    // 2, 6, 10… at the left, so the only route zigzags.
    for (int y = 0; y < TWalkGrid::kRows; y += 2) {
        rows[y] = std::string(TWalkGrid::kColumns, '.');
        if (y + 1 < TWalkGrid::kRows)
            rows[y + 1][(y / 2) % 2 ? 0 : TWalkGrid::kColumns - 1] = '.';
    }
    Floor snake(rows);
    // After 18 crossings, an even count, she is back at column 0, so she descends to row 36
    // without walking along it: 18 × 49 + 36 = 918 steps.
    const TPoint end(0, TWalkGrid::kRows - 1);  // 18 rows of 49 steps plus 36 down
    ASSERT_TRUE(snake.grid.FindPath(GridToPixel(TPoint(0, 0)), end));
    const auto& corners = snake.grid.GetWaypoints();
    EXPECT_EQ(corners.size(), 36u);  // the end of every run along a row and down a connector
    EXPECT_EQ(corners.back(), GridToPixel(end));

    // Walking the corners one leg at a time covers 918 steps of 16 pixels.
    float walked = 0;
    TVec2 from = GridToPixel(TPoint(0, 0));
    for (const TVec2& corner : corners) {
        // Legs are straight, so |dx| + |dy| is each leg's length; the sum proves no corner was
        // skipped.
        walked += std::abs(corner.x - from.x) + std::abs(corner.y - from.y);
        from = corner;
    }
    EXPECT_EQ(walked, 918.0f * 16.0f);
}

struct Walker {
    explicit Walker(TVec2 at, int startPose = TWalkGrid::kPoseStand) : position(at), pose(startPose) {}

    TVec2 position;
    int pose;
    int frames = 0;
    std::vector<int> poses;

    // One frame as the heroine applies it.
    void Frame(TWalkGrid& grid, float dt, float speed)
    {
        // A turning frame returns a pose but no move, so the pose changes while the position
        // stays.
        const TWalkGrid::TStep step = grid.Walk(dt, speed, position, pose);
        if (step.pose != TWalkGrid::TStep::kNoPose) {
            pose = step.pose;
            poses.push_back(pose);
        }
        if (step.moved)
            position = step.position;
        ++frames;
    }
};

TEST(WalkGridTest, WalksRightThenDownAndStopsOnTheTarget)
{
    Floor open = OpenFloor();
    Walker her(GridToPixel(TPoint(0, 0)));
    ASSERT_TRUE(open.grid.FindPath(her.position, TPoint(2, 2)));
    // 0.1 s at 100 pixels a second is 10 pixels a frame.
    her.Frame(open.grid, 0.1f, 100.0f);  // turns right, does not move
    EXPECT_EQ(her.position, GridToPixel(TPoint(0, 0)));
    EXPECT_EQ(her.pose, TWalkGrid::kPoseRight);
    while (!open.grid.GetWaypoints().empty() && her.frames < 100)
        her.Frame(open.grid, 0.1f, 100.0f);
    EXPECT_EQ(her.position, GridToPixel(TPoint(2, 2)));
    EXPECT_EQ(her.poses, (std::vector<int>{TWalkGrid::kPoseRight, TWalkGrid::kPoseDown, TWalkGrid::kPoseStand}));
    // 32 pixels at 10 a frame: 4 frames a leg (the last snaps), plus a turning frame before each.
    EXPECT_EQ(her.frames, 10);
}

TEST(WalkGridTest, FastWalkerSnapsOntoEachCorner)
{
    Floor open = OpenFloor();
    Walker her(GridToPixel(TPoint(0, 0)));
    ASSERT_TRUE(open.grid.FindPath(her.position, TPoint(2, 2)));
    // 600 pixels a frame exceeds each 32-pixel leg, so a leg is one turning frame plus one
    // snapping frame.
    her.Frame(open.grid, 0.06f, 10000.0f);
    her.Frame(open.grid, 0.06f, 10000.0f);
    EXPECT_EQ(her.position, GridToPixel(TPoint(2, 0)));
    EXPECT_EQ(open.grid.GetDirection(), TPoint(0, 0));  // a standing frame on the corner
    her.Frame(open.grid, 0.06f, 10000.0f);
    EXPECT_EQ(her.position, GridToPixel(TPoint(2, 0)));
    her.Frame(open.grid, 0.06f, 10000.0f);
    EXPECT_EQ(her.position, GridToPixel(TPoint(2, 2)));
}

TEST(WalkGridTest, OwnCellTakesOneStillFrameAndKeepsTheTunePose)
{
    Floor open = OpenFloor();
    Walker her(GridToPixel(TPoint(4, 4)), TWalkGrid::kPoseTune);
    // (72 + 3, 72 + 3) still reads as cell (4, 4), so the target is her own cell.
    ASSERT_TRUE(open.grid.FindPath(her.position + TVec2(3, 3), TPoint(4, 4)));
    her.Frame(open.grid, 0.05f, 100.0f);
    EXPECT_TRUE(open.grid.GetWaypoints().empty());
    EXPECT_TRUE(her.poses.empty());  // pose 0 does not replace the tune pose
    EXPECT_EQ(her.position, GridToPixel(TPoint(4, 4)));
}

}  // namespace
