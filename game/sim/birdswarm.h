#pragma once

#include <memory>
#include <vector>

#include "engine/base/math.h"
#include "engine/base/random.h"

class PathGraph;

// The spots of the street cafe where birds may stand: the nodes of the bird path graph, of which
// the swarm hands out free ones so that no two birds stand on or fly to the same spot. A bird
// keeps its node reserved while it pecks there and both nodes while it flies.
class BirdSwarm {
public:
    virtual ~BirdSwarm();
    BirdSwarm(const BirdSwarm&) = delete;
    BirdSwarm& operator=(const BirdSwarm&) = delete;

    // Created on first use.
    static BirdSwarm* Get();
    // The next Get builds a new swarm with no reservations.
    static void Destroy();

    struct TTarget {
        TVec2 point;
        int node;  // -1: no free node
    };
    // Reserves a free node next to `node`, or anywhere when `node` is below 0. Without a free
    // one the target is the node's own position ((0, 0) for -1) and nothing is reserved.
    TTarget Move(int node);
    void Release(int node);

    const PathGraph& GetGraph() const { return *mGraph; }
    const std::vector<int>& GetReserved() const { return mReserved; }

private:
    BirdSwarm();

    std::unique_ptr<PathGraph> mGraph;
    std::vector<int> mReserved;
    TRandom mRandom;
};
