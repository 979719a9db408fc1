/*
 * Tests a path graph read from XML: each child of the nodes element is a node whose x and y
 * attributes give its position, with a missing attribute read as zero. Each child of the links
 * element is a row of neighbours, given by its attribute values in document order, whatever the
 * attributes are called. The fixture writes its own file into the user folder and loads it into
 * the resource manager's cache before the graph is built from that name. Indices outside the nodes
 * are logged and dropped, and rows or nodes that do not exist answer nothing.
 */
#include "game/sim/pathgraph.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/app/gametest.h"

namespace {

class PathGraphTest : public gametest::GameTest {
protected:
    // The resource manager is created here because Cache loads through it, and the graphs below
    // read their files from its cache.
    PathGraphTest() : resources(TResourceManager::Create()) {}

    // A graph file of our own in the user folder, cached.
    TString Cache(const std::string& xml)
    {
        // The file is written first and then loaded under its "user:" name, so the name returned
        // to the graph's constructor is already cached.
        ostrand::test::WriteFileText(dir.Path() / "graph.xml", xml);
        const TString name = "user:graph.xml";
        resources->LoadXml(name);
        return name;
    }
    static std::vector<int> Neighbours(const PathGraph& graph, unsigned row)
    {
        // The seed value shows that GetNeighbours appends. A result of just {-7} means nothing was
        // added, and anything after -7 is the row's answer.
        std::vector<int> out = {-7};  // the list is appended to, never emptied
        graph.GetNeighbours(row, out);
        return out;
    }

    TResourceManager* resources;
};

TEST_F(PathGraphTest, LinkRowsAreAnsweredAsListed)
{
    // There are three nodes and four link rows. The link attributes are called z, a, m, k, k2 and
    // x, which shows that only their values and their order count.
    PathGraph graph(Cache("<graph><nodes><n x=\"10\" y=\"20\"/><p x=\"30.5\" y=\"-4\"/><q/></nodes>"
                          "<links><a z=\"2\" a=\"0\" m=\"2\"/><row/><b k=\"1\" k2=\"2\"/><c x=\"0\"/></links></graph>"));
    ASSERT_EQ(graph.GetNodeCount(), 3);
    EXPECT_EQ(graph.GetNodePosition(1), TVec2(30.5f, -4.0f));
    EXPECT_EQ(graph.GetNodePosition(2), TVec2(0, 0));
    // Row 0 lists 2, 0 and 2 in attribute order: the duplicate 2 and the link from node 0 to
    // itself are both kept.
    EXPECT_EQ(Neighbours(graph, 0), (std::vector<int>{-7, 2, 0, 2}));  // repeats and itself stay
    EXPECT_EQ(Neighbours(graph, 1), (std::vector<int>{-7}));
    EXPECT_EQ(Neighbours(graph, 2), (std::vector<int>{-7, 1, 2}));
    // Row 3 is the fourth links child. Rows are counted apart from the nodes, so there is a row 3
    // with only three nodes.
    EXPECT_EQ(Neighbours(graph, 3), (std::vector<int>{-7, 0}));  // a row beyond the nodes still answers
}

TEST_F(PathGraphTest, FewerRowsThanNodesAndBadIndicesAnswerNothing)
{
    PathGraph graph(Cache("<graph><nodes><n x=\"1\" y=\"1\"/><n x=\"2\" y=\"2\"/></nodes>"
                          "<links><r a=\"1\" b=\"5\" c=\"-1\"/></links></graph>"));
    // The one row keeps 1 and drops 5 and -1. Node 1 has no row of its own, so it answers nothing.
    EXPECT_EQ(Neighbours(graph, 0), (std::vector<int>{-7, 1}));
    EXPECT_EQ(Neighbours(graph, 1), (std::vector<int>{-7}));
    EXPECT_EQ(Neighbours(graph, 99), (std::vector<int>{-7}));
    EXPECT_EQ(graph.GetNodePosition(99), TVec2(0, 0));
    // Each dropped index is logged with its row number and its value.
    EXPECT_TRUE(Logged("link row 0 names node 5, which does not exist"));
    EXPECT_TRUE(Logged("link row 0 names node -1, which does not exist"));
}

TEST_F(PathGraphTest, BirdPathOfTheSampleSetLinksEverySpot)
{
    // The sample set's own file is read by its asset path, without Cache.
    PathGraph graph("config/graph/bird_path.xml");
    ASSERT_GT(graph.GetNodeCount(), 1);
    // Every node must have at least one neighbour, and every link must also be listed from the
    // other end.
    for (int node = 0; node < graph.GetNodeCount(); ++node) {
        std::vector<int> next;
        graph.GetNeighbours(static_cast<unsigned>(node), next);
        EXPECT_FALSE(next.empty()) << node;
        for (int other : next) {
            std::vector<int> back;
            graph.GetNeighbours(static_cast<unsigned>(other), back);
            EXPECT_NE(std::find(back.begin(), back.end(), node), back.end()) << node << " - " << other;
        }
    }
    // A file that does not exist gives a graph with no nodes.
    PathGraph missing("config/graph/none.xml");
    EXPECT_EQ(missing.GetNodeCount(), 0);
}

}  // namespace
