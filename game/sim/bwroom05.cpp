#include "game/sim/bwroom05.h"

#include "game/app/spritetext.h"
#include "game/app/userdata.h"
// GCC 12 takes the registries' swap of their finished set with a local one for a dangling
// pointer once Flush is inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#include "game/sim/fxregistry.h"
#pragma GCC diagnostic pop
#include "game/sim/bwfxcrowd.h"
#include "game/sim/bwfxhat.h"
#include "game/sim/bwfxhumanofcrowd.h"

TBWRoom05::TBWRoom05() : TBWRoom01(TDeferred{})
{
    Init();
    Register({mTv}, false);
    TBWFXCrowd::Get();
}

TBWRoom05::~TBWRoom05()
{
    TBWFXHumanOfCrowd::DeleteAll();
    TBWFXCrowd::Destroy();
    TBWFXHat::DeleteAll();
}

void TBWRoom05::Init()
{
    TXmlNode* interior = Interior();
    mTv = MakePart(interior, "tv", "tv");
    TBWRoom01::Init();
    mBadge = MakeBadge(interior, "interior01", RestaurantRecord().mUpgrades[kInteriorField01]);
}

void TBWRoom05::Update(float dt)
{
    TBWFXHumanOfCrowd::ForEach([](TBWFXHumanOfCrowd* human) { human->Update(); });
    TBWFXHumanOfCrowd::Flush();
    TBWFXHat::ForEach([](TBWFXHat* hat) { hat->Update(); });
    TBWFXHat::Flush();
    TBWRoom01::Update(dt);
}
