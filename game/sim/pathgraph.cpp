/*
 * Loads the graph from a cached XML document with a "graph" root. Each child of "nodes" becomes a
 * node at its "x" and "y", numbered in file order. Each child of "links" then becomes one row of
 * target pointers. Nodes must be read before links, because the node count bounds the link indices
 * and the rows point into the node vector.
 */
#include "game/sim/pathgraph.h"

#include "engine/files/xmlnode.h"
#include "engine/system/log.h"
#include "game/app/resourcemanager.h"

PathGraph::PathGraph(const TString& fileName)
{
    TResourceManager* resources = TResourceManager::Get();
    // A missing resource manager, file or root leaves both vectors empty and the count at 0.
    TXmlNode* graph = FindRoot(resources ? resources->GetXml(fileName) : nullptr, "graph");
    if (!graph)
        return;
    if (TXmlNode* nodes = graph->FindChild("nodes"))
        ReadNodes(nodes);
    if (TXmlNode* links = graph->FindChild("links"))
        ReadLinks(links, fileName);
}

void PathGraph::ReadNodes(TXmlNode* nodes)
{
    TString name;
    TXmlNode* node = nullptr;
    nodes->ResetChildIterator();
    while (nodes->NextChild(name, node)) {
        const TVec2 position(node->GetAttribute("x").ToFloat(), node->GetAttribute("y").ToFloat());
        // The index is the node's place in file order, which is what link values refer to.
        mNodes.push_back({position, static_cast<int>(mNodes.size())});
    }
    mNodeCount = static_cast<int>(mNodes.size());
}

// A link to a node the file does not have would send a bird to nowhere: it is dropped and logged.
void PathGraph::ReadLinks(TXmlNode* links, const TString& fileName)
{
    TString name;
    TXmlNode* row = nullptr;
    links->ResetChildIterator();
    while (links->NextChild(name, row)) {
        // A row is added for every link child, even when all its targets are dropped, so row
        // numbers keep matching the file.
        std::vector<const TNode*>& targets = mLinks.emplace_back();
        TString attribute;
        TString value;
        row->ResetAttributeIterator();
        // Every attribute's value is read as a node index; attribute names are not looked at.
        while (row->NextAttribute(attribute, value)) {
            const int index = value.ToInt();
            if (index >= 0 && index < mNodeCount)
                targets.push_back(&mNodes[static_cast<size_t>(index)]);
            else
                Log("Path graph %s: link row %d names node %d, which does not exist", fileName.CStr(),
                    static_cast<int>(mLinks.size()) - 1, index);
        }
    }
}

TVec2 PathGraph::GetNodePosition(unsigned index) const
{
    return index < mNodes.size() ? mNodes[index].position : TVec2();
}

void PathGraph::GetNeighbours(unsigned row, std::vector<int>& out) const
{
    if (row >= mLinks.size())
        return;
    for (const TNode* node : mLinks[row])
        out.push_back(node->index);
}
