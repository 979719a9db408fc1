/*
 * Checks the bird flock, the crossing car and the sample animations' scripts. Birds take spots
 * from the path graph through the shared BirdSwarm, which keeps the list of reserved nodes. A
 * pecking bird holds its node, a flying one also holds its target, and a bird that finds no free
 * spot keeps pecking. The fixture swaps bird.xml and the bird path graph for small texts through
 * the asset index and reloads the config, so the next BirdSwarm::Get builds from them. Frames
 * ticks the clock, updates each live bird and then flushes the bird registry.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "engine/files/assetindex.h"
#include "engine/graphics/animatedsprite.h"
#include "engine/files/xmlnode.h"
#include "engine/graphics/sprite.h"
#include "game/sim/bezierfunctionset.h"
#include "game/sim/birdswarm.h"
#include "game/sim/bwfxbird.h"
#include "game/sim/bwfxcar.h"
#include "game/sim/pathgraph.h"
#include "tests/game/sim/fxtest.h"

namespace {

class BirdTest : public fxtest::FXTest {
protected:
    // Birds and cars are deleted while the swarm still exists, and the swarm goes last. A later
    // Get then builds an empty swarm, as NewSwarmStartsWithoutReservations checks.
    ~BirdTest() override
    {
        TBWFXBird::DeleteAll();
        TBWFXCar::DeleteAll();
        BirdSwarm::Destroy();
    }

    // Our own bird settings and path graph in place of the sample ones (kept by the test).
    void Use(const char* name, const std::string& xml)
    {
        // The text is stored in the fixture, and its c_str and length are handed to the asset
        // index under the given name.
        texts.push_back(xml);
        AssetIndexAdd(name, texts.back().c_str(), static_cast<int>(texts.back().size()));
        // Dropping cached parses before the preload makes the next read of the name parse the new
        // text, not one loaded earlier in the run.
        resources->ClearXmlCache();
        resources->PreloadConfigFiles();
    }
    void UseBirds(float flyProb, float speed)
    {
        // std::to_string writes six decimals, so 1.0f becomes "1.000000". speed_min and speed_max
        // get the same value so every bird flies at exactly the given speed, which the flight
        // timing test depends on.
        Use("config/2/bird.xml", "<bird fly_prob=\"" + std::to_string(flyProb) + "\" speed_min=\"" +
                                     std::to_string(speed) + "\" speed_max=\"" + std::to_string(speed) + "\"/>");
    }
    // Node 0 at (100, 100) and node 1 at the given place, each leading to the other.
    void UsePair(const char* x, const char* y)
    {
        // The coordinates are spliced in as text unchanged. With node 0 fixed, each call picks
        // node 1's offset and so the direction of the only possible leg.
        Use("config/graph/bird_path.xml", std::string("<graph><nodes><n x=\"100\" y=\"100\"/><n x=\"") + x +
                                              "\" y=\"" + y + "\"/></nodes><links><l a=\"1\"/><l a=\"0\"/></links></graph>");
    }
    // A bird on node 0 of a pair: node 1 is held while it is built, then let go.
    TBWFXBird* BirdOnNodeZero()
    {
        BirdSwarm* swarm = BirdSwarm::Get();
        // Move(-1) reserves a spot with no origin. A pick of node 1 is kept and a pick of node 0
        // is released again. The loop stops once node 1 alone is reserved, so the new bird can
        // only take node 0. Node 1 is freed afterwards so a flight can target it.
        while (swarm->GetReserved() != std::vector<int>{1})
            swarm->Release(swarm->Move(-1).node == 1 ? 0 : 1);
        auto* bird = new TBWFXBird;
        swarm->Release(1);
        return bird;
    }
    // Tick comes before the updates, and Flush runs after the whole ForEach pass. The tests count
    // 0.05 s per frame, so 20 frames make one second.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Tick();
            TBWFXBird::ForEach([](TBWFXBird* bird) { bird->Update(); });
            TBWFXBird::Flush();
        }
    }

    // Every config text added during this test.
    std::vector<std::string> texts;
};

// fly_prob 1 makes birds take off whenever they can. Each frame, the spots the birds hold (one
// current node each, plus a target while flying) must be distinct. They must also match the sorted
// reserved list exactly, so a node held twice, left reserved or not reserved fails the frame.
TEST_F(BirdTest, BirdsNeverShareASpot)
{
    UseBirds(1.0f, 400.0f);
    const int nodes = BirdSwarm::Get()->GetGraph().GetNodeCount();
    // With five or more nodes there are at least two birds, so spots can actually be contested.
    ASSERT_GE(nodes, 5);
    std::vector<TBWFXBird*> birds;
    for (int k = 0; k < nodes / 2; ++k)  // a flying bird holds two spots
        birds.push_back(new TBWFXBird);
    int flights = 0;
    for (int frame = 0; frame < 200; ++frame) {
        Frames(1);
        std::vector<int> reserved = BirdSwarm::Get()->GetReserved();
        std::set<int> held;
        for (TBWFXBird* bird : birds) {
            // Every bird must own a spot. Half the node count of birds, at two spots each at most,
            // cannot run the graph out.
            ASSERT_GE(bird->GetCurrentNode(), 0);
            EXPECT_TRUE(held.insert(bird->GetCurrentNode()).second) << frame;
            if (bird->GetState() == TBWFXBird::kFlying) {
                ++flights;
                EXPECT_TRUE(held.insert(bird->GetTargetNode()).second) << frame;
            }
        }
        // The set is ordered and has no duplicates, so comparing the sorted reserved list as a
        // whole vector also catches a node reserved twice.
        std::ranges::sort(reserved);
        EXPECT_EQ(reserved, std::vector<int>(held.begin(), held.end())) << frame;
    }
    // Without any flight, the target checks above would never have run.
    EXPECT_GT(flights, 0);
}

// Two nodes and three birds: the third bird gets no spot and waits at (0, 0) with node -1. Once a
// node is freed, its next flight request takes exactly that node.
TEST_F(BirdTest, BirdWithoutAFreeSpotWaitsAtTheOrigin)
{
    UseBirds(0.0f, 100.0f);
    UsePair("300", "100");
    auto* first = new TBWFXBird;
    auto* second = new TBWFXBird;
    auto* third = new TBWFXBird;
    EXPECT_EQ(third->GetCurrentNode(), -1);
    EXPECT_EQ(third->GetPosition(), TVec2(0, 0));
    EXPECT_EQ(third->GetState(), TBWFXBird::kPecking);

    third->SetState(TBWFXBird::kFlying);  // every spot taken: it pecks again
    EXPECT_EQ(third->GetState(), TBWFXBird::kPecking);
    EXPECT_EQ(third->GetTargetNode(), -1);

    // The node is read before the delete. The test then releases it from the swarm itself before
    // asking the third bird to fly again.
    const int freed = second->GetCurrentNode();
    delete second;  // leaves its registry on the way
    BirdSwarm::Get()->Release(freed);
    third->SetState(TBWFXBird::kFlying);
    EXPECT_EQ(third->GetState(), TBWFXBird::kFlying);
    EXPECT_EQ(third->GetTargetNode(), freed);
    EXPECT_NE(first->GetCurrentNode(), freed);
}

// Node 1 is reserved by a bare Move, so the bird's only neighbour is taken. The flight request is
// refused, and the reserved list stays exactly {0, 1}, with nothing added or dropped by the failed
// attempt.
TEST_F(BirdTest, BirdWhoseNeighboursAreTakenPecksAgain)
{
    UseBirds(0.0f, 100.0f);
    UsePair("300", "100");
    TBWFXBird* bird = BirdOnNodeZero();
    BirdSwarm::Get()->Move(-1);  // node 1 taken by another
    bird->SetState(TBWFXBird::kFlying);
    EXPECT_EQ(bird->GetState(), TBWFXBird::kPecking);
    EXPECT_EQ(bird->GetCurrentNode(), 0);
    EXPECT_EQ(BirdSwarm::Get()->GetReserved(), (std::vector<int>{0, 1}));
}

// Node 0 is at (100, 100). The cases give these legs: (300, 100) is dx 200, dy 0, up-right; (100,
// 20) is dx 0, dy -80, up-left; (40, 180) is dx -60, dy 80, down-left; (150, 101) is dx 50, dy 1,
// down-right. So a zero dy counts as up, a zero dx as left, and one pixel down already counts as
// down.
TEST_F(BirdTest, FlightsFaceTheirDirection)
{
    struct Case {
        const char* x;
        const char* y;
        const char* flight;
        const char* landing;
    };
    for (const Case& c : {Case{"300", "100", "MoveUpRight", "PeckUpRight"}, Case{"100", "20", "MoveUpLeft", "PeckUpLeft"},
                          Case{"40", "180", "MoveDownLeft", "PeckDownLeft"}, Case{"150", "101", "MoveDownRight", "PeckDownRight"}}) {
        UseBirds(0.0f, 100.0f);
        UsePair(c.x, c.y);
        TBWFXBird* bird = BirdOnNodeZero();
        bird->SetState(TBWFXBird::kFlying);
        EXPECT_EQ(std::string(bird->GetAnimationName().CStr()), c.flight) << c.x << "," << c.y;
        // Setting pecking while flying lands the bird on node 1, with a landing animation facing
        // the same way as the flight.
        bird->SetState(TBWFXBird::kPecking);
        EXPECT_EQ(std::string(bird->GetAnimationName().CStr()), c.landing) << c.x << "," << c.y;
        EXPECT_EQ(bird->GetCurrentNode(), 1);
        // Birds and swarm are torn down each round so the next case's swarm is built from its own
        // graph.
        TBWFXBird::DeleteAll();
        BirdSwarm::Destroy();
    }
}

// At 100 px/s, 20 frames of 0.05 s cover 100 of the 120 pixels, putting the bird and its sprite
// translation at x = 200. Five more frames would cover 125 pixels, so by then the bird has landed
// and only node 1 is reserved.
TEST_F(BirdTest, BirdFliesAtItsSpeedAndLandsOnTheSpot)
{
    UseBirds(0.0f, 100.0f);
    UsePair("220", "100");  // 120 pixels to the right
    TBWFXBird* bird = BirdOnNodeZero();
    bird->SetState(TBWFXBird::kFlying);
    EXPECT_EQ(BirdSwarm::Get()->GetReserved(), (std::vector<int>{0, 1}));
    Frames(20);
    EXPECT_EQ(bird->GetState(), TBWFXBird::kFlying);
    EXPECT_NEAR(bird->GetPosition().x, 200.0f, 0.01f);
    EXPECT_NEAR(bird->GetSprite()->params.transform[2].x, 200.0f, 0.01f);
    Frames(5);
    EXPECT_EQ(bird->GetState(), TBWFXBird::kPecking);
    EXPECT_EQ(bird->GetCurrentNode(), 1);
    EXPECT_EQ(BirdSwarm::Get()->GetReserved(), (std::vector<int>{1}));  // the spot it left is free
}

// Both nodes are at (100, 100). The zero-length leg must end on the first update, leaving the bird
// exactly on the spot and its sprite translation a real number rather than NaN.
TEST_F(BirdTest, LegBetweenSpotsAtOnePlaceEndsAtOnce)
{
    UseBirds(0.0f, 100.0f);
    UsePair("100", "100");
    TBWFXBird* bird = BirdOnNodeZero();
    bird->SetState(TBWFXBird::kFlying);
    ASSERT_EQ(bird->GetState(), TBWFXBird::kFlying);
    Frames(1);
    EXPECT_EQ(bird->GetState(), TBWFXBird::kPecking);
    EXPECT_EQ(bird->GetCurrentNode(), 1);
    EXPECT_EQ(bird->GetPosition(), TVec2(100, 100));
    EXPECT_FALSE(std::isnan(bird->GetSprite()->params.transform[2].x));
    EXPECT_EQ(BirdSwarm::Get()->GetReserved(), (std::vector<int>{1}));
}

// One bird reserves one spot. After deleting the birds and destroying the swarm, a fresh Get must
// show no reserved spots and no live birds.
TEST_F(BirdTest, NewSwarmStartsWithoutReservations)
{
    UseBirds(0.0f, 100.0f);
    new TBWFXBird;
    EXPECT_EQ(BirdSwarm::Get()->GetReserved().size(), 1u);
    TBWFXBird::DeleteAll();
    BirdSwarm::Destroy();
    EXPECT_TRUE(BirdSwarm::Get()->GetReserved().empty());
    EXPECT_EQ(TBWFXBird::GetLiveCount(), 0u);
}

// The second and fourth constructor arguments appear as the mask's green and alpha. After 20
// frames (one second), both sprites sit at the curve's off_x at 1.0 minus 100, with y = -5. The
// car must then leave within 200 frames, taking exactly its two sprites out of the holder.
TEST_F(BirdTest, CarCrossesAlongItsCurveAndLeaves)
{
    auto* car = new TBWFXCar(0.5f, 0.25f, 1.0f, 0.75f);
    const TSprite& body = *car->GetSprite();
    const TSprite& mask = *car->GetMask();
    EXPECT_EQ(body.GetLayer(), 5);
    EXPECT_EQ(mask.GetLayer(), 6);
    EXPECT_EQ(body.params.blendMode, 0);
    EXPECT_EQ(mask.params.blendMode, 2);
    EXPECT_EQ(mask.params.color.g, 0.25f);
    EXPECT_EQ(mask.params.color.a, 0.75f);
    EXPECT_EQ(Position(body).x, -100.0f);
    const size_t held = holder->GetSprites().size();

    // A car-only frame: tick, update each car, then flush the car registry.
    auto frames = [this](int count) {
        for (int i = 0; i < count; ++i) {
            Tick();
            TBWFXCar::ForEach([](TBWFXCar* fx) { fx->Update(); });
            TBWFXCar::Flush();
        }
    };
    frames(20);
    // The curve is sampled at 1.0 s, the time after 20 frames. The check below makes sure the car
    // has moved right from its start at -100.
    const float x = resources->GetCurveSet("config/curves/fx_car.xml")->GetValue("off_x", 1.0f, 0) - 100.0f;
    EXPECT_GT(x, -100.0f);
    for (const TSprite* sprite : {&body, &mask}) {
        EXPECT_NEAR(Position(*sprite).x, x, 0.01f);
        EXPECT_EQ(Position(*sprite).y, -5.0f);
    }
    // The loop is bounded so a car that never finishes fails the check below instead of looping
    // forever.
    for (int i = 0; i < 200 && TBWFXCar::GetLiveCount() > 0; ++i)
        frames(1);
    EXPECT_EQ(TBWFXCar::GetLiveCount(), 0u);
    EXPECT_EQ(holder->GetSprites().size(), held - 2);
}

}  // namespace

namespace {

// The sample animations carry every script function the birds and the spectators play.
TEST_F(BirdTest, SampleAnimationsDefineTheFunctionsTheirSpritesPlay)
{
    // Each animation's sequence carries a Lua script in its luascript attribute. The script is
    // run, then Lua is asked type(name) for each function the sprites call.
    struct Case {
        const char* animation;
        std::vector<std::string> functions;
    };
    const Case cases[] = {
        {"restaurants/2/interior/bird", {"PeckUpLeft", "PeckDownLeft", "PeckUpRight", "PeckDownRight", "MoveUpLeft",
                                         "MoveDownLeft", "MoveUpRight", "MoveDownRight"}},
        {"restaurants/5/interior/crowd", {"Human01Stand", "Human02PreApplause", "Human03Applause", "Human04Stand",
                                          "Human04PreApplause", "Human04Applause"}},
    };
    for (const Case& c : cases) {
        TXmlNode file;
        file.ParseString(ostrand::test::ReadFileText(std::string(OSTRAND_SOURCE_DIR "/assets/") + c.animation + ".xml").c_str());
        TXmlNode* sequence = file.FindChild("sequence");
        // A file without a sequence yields a null script and a failed assertion instead of a null
        // dereference.
        TXmlNode* script = sequence ? sequence->FindChild("script") : nullptr;
        ASSERT_NE(script, nullptr) << c.animation;
        ASSERT_TRUE(Run(script->GetAttribute("luascript").CStr())) << c.animation;
        for (const std::string& function : c.functions)
            EXPECT_EQ(Eval("type(" + function + ")"), "function") << c.animation << " " << function;
    }
}

}  // namespace
