#pragma once

#include <vector>

#include "engine/base/math.h"
#include "engine/base/string.h"

class TXmlNode;

// A small fixed graph of screen points with directed links, read from a configuration file: the
// spots where the birds of the street cafe peck and the hops between them.
class PathGraph {
public:
    // Reads the cached document of that name; a missing file gives an empty graph.
    explicit PathGraph(const TString& fileName);

    int GetNodeCount() const { return mNodeCount; }
    // (0, 0) for an index outside the graph.
    TVec2 GetNodePosition(unsigned index) const;
    // Appends the nodes that node `row` leads to, in file order; nothing for a row not in the file.
    void GetNeighbours(unsigned row, std::vector<int>& out) const;

private:
    struct TNode {
        TVec2 position;
        int index;
    };

    void ReadNodes(TXmlNode* nodes);
    void ReadLinks(TXmlNode* links, const TString& fileName);

    std::vector<TNode> mNodes;  // never resized after reading: the links point into it
    std::vector<std::vector<const TNode*>> mLinks;
    int mNodeCount = 0;
};
