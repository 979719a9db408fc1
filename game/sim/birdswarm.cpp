/*
 * Keeps one lazily built swarm that holds the bird path graph and the list of reserved nodes. Move
 * picks a random unreserved node, either next to the given one or anywhere, and reserves it.
 * Release frees a node. Each Move must be matched by a Release of that node, or the node stays
 * taken.
 */
#include "game/sim/birdswarm.h"

#include <algorithm>

#include "engine/platform/platform.h"
#include "game/sim/pathgraph.h"

namespace {

BirdSwarm* gSwarm = nullptr;

}  // namespace

BirdSwarm::BirdSwarm() : mGraph(std::make_unique<PathGraph>("config/graph/bird_path.xml"))
{
    TPlatform* platform = GetPlatform();
    mRandom.Seed(platform ? platform->GetRandom() : 0);
}

BirdSwarm::~BirdSwarm()
{
    // This clears the global when the swarm is deleted by any route, so Get never returns a
    // destroyed swarm.
    if (gSwarm == this)
        gSwarm = nullptr;
}

BirdSwarm* BirdSwarm::Get()
{
    if (!gSwarm)
        gSwarm = new BirdSwarm;
    return gSwarm;
}

void BirdSwarm::Destroy()
{
    // The destructor clears gSwarm, so Destroy does not have to. With no swarm this deletes null.
    delete gSwarm;
}

BirdSwarm::TTarget BirdSwarm::Move(int node)
{
    std::vector<int> candidates;
    if (node < 0) {
        for (int k = 0; k < mGraph->GetNodeCount(); ++k)
            candidates.push_back(k);
    } else {
        mGraph->GetNeighbours(static_cast<unsigned>(node), candidates);
    }
    // Nodes already reserved drop out. This includes the bird's own node while it is reserved.
    std::erase_if(candidates, [this](int k) { return std::ranges::find(mReserved, k) != mReserved.end(); });
    if (candidates.empty())
        return {node < 0 ? TVec2() : mGraph->GetNodePosition(static_cast<unsigned>(node)), -1};
    // One candidate is picked by a random index over the remaining list.
    const int target = candidates[static_cast<size_t>(mRandom.NextInt(0, static_cast<int>(candidates.size()) - 1))];
    mReserved.push_back(target);
    return {mGraph->GetNodePosition(static_cast<unsigned>(target)), target};
}

void BirdSwarm::Release(int node)
{
    // Removes every entry equal to node. A node that is not reserved changes nothing.
    std::erase(mReserved, node);
}
