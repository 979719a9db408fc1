/*
 * Builds the fourth cafe's room, registering its top background before the common parts, wall
 * first.
 */
#include "game/sim/bwroom04.h"

TBWRoom04::TBWRoom04() : TBWRoom01(TDeferred{})
{
    Init();
    Register({mBackgroundTop}, true);
}

void TBWRoom04::Init()
{
    mBackgroundTop = MakePart(Interior(), "background_top01", "background_top01");
    TBWRoom01::Init();
}
