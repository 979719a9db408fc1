/*
 * Builds the street cafe's room on the deferred base constructor: it makes its top background,
 * lets the common Init make the shared parts, adds the tree shadows and the badge, then registers
 * everything in its own order. The room also bounds the lives of the bird swarm, its birds and the
 * passing cars, which sit in their registries. Each frame it steps and flushes each registry in
 * turn, runs the common update, and counts down a delay drawn from its own seeded generator to
 * send the next car.
 */
#include "game/sim/bwroom02.h"

#include "engine/graphics/sprite.h"
#include "engine/platform/platform.h"
#include "game/app/spritetext.h"
#include "game/app/userdata.h"
// GCC 12 takes the registries' swap of their finished set with a local one for a dangling
// pointer once Flush is inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#include "game/sim/fxregistry.h"
#pragma GCC diagnostic pop
#include "game/sim/birdswarm.h"
#include "game/sim/bwfxbird.h"
#include "game/sim/bwfxcar.h"

namespace {

// Four tints, one picked at random for each car.
const TColor kCarTints[] = {{0, 0.8f, 0.8f, 1}, {0.8f, 0, 0.8f, 1}, {0.8f, 0.8f, 0, 1}, {0.8f, 0.8f, 0.8f, 1}};

}  // namespace

// The deferred base constructor neither builds nor registers, so this room's Init and Register
// below decide the order.
TBWRoom02::TBWRoom02() : TBWRoom01(TDeferred{})
{
    // The swarm is fetched or created before the birds; the destructor destroys it and deletes the
    // birds through their registry.
    BirdSwarm::Get();
    for (int i = 0; i < kBirds; ++i)
        new TBWFXBird();
    Init();
    // Draw order: top background, wall before floor, the common parts, then the tree shadows last.
    Register({mBackgroundTop}, true, {mTreeShadows});
    TPlatform* platform = GetPlatform();
    // Without a platform the generator is seeded with 0.
    mRandom.Seed(platform ? platform->GetRandom() : 0);
    // The first car comes after 4 to 9 seconds, e.g. a draw of 0.5 gives 6.5.
    mCarDelay = NextUnit() * 5 + 4;
}

TBWRoom02::~TBWRoom02()
{
    BirdSwarm::Destroy();
    TBWFXCar::DeleteAll();
    TBWFXBird::DeleteAll();
}

float TBWRoom02::NextUnit()
{
    return static_cast<float>(static_cast<double>(mRandom.Next()) * 2.3283063671497593e-10);
}

void TBWRoom02::Init()
{
    TXmlNode* interior = Interior();
    mBackgroundTop = MakePart(interior, "background_top01", "background_top01");
    TBWRoom01::Init();
    const TLevelData& restaurant = RestaurantRecord();
    if (IsBought(restaurant.mUpgrades[kInteriorField01])) {
        mTreeShadows = MakePart(interior, "interior01", "tree_shadows");
        // One layer below the first decoration, so the shadows lie under it.
        mTreeShadows->SetLayer(mParts[kInterior01]->GetLayer() - 1);
    } else {
        // An empty sprite when the decoration isn't bought, so Register always gets a sprite.
        mTreeShadows = TSprite::Create(0);
    }
    mBadge = MakeBadge(interior, "interior03", restaurant.mUpgrades[kInteriorField03]);
}

void TBWRoom02::Update(float dt)
{
    // Each registry is flushed right after its own pass, before the next registry and the common
    // update run.
    TBWFXCar::ForEach([](TBWFXCar* car) { car->Update(); });
    TBWFXCar::Flush();
    TBWFXBird::ForEach([](TBWFXBird* bird) { bird->Update(); });
    TBWFXBird::Flush();
    TBWRoom01::Update(dt);
    mCarDelay -= dt;
    if (mCarDelay < 0)
        StartCar();
}

// The car belongs to its registry from its construction on.
void TBWRoom02::StartCar()
{
    // The draw is scaled by 4 and truncated, so a draw in [0, 1) picks one of the four tints.
    const TColor& tint = kCarTints[static_cast<int>(mRandom.NextReal53() * 4)];
    new TBWFXCar(tint.r, tint.g, tint.b, tint.a);
    // Later cars come every 10 to 20 seconds.
    mCarDelay = NextUnit() * 10 + 10;
}
