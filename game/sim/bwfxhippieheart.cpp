/*
 * Places the heart at its start plus the curve's offsets, faded by the alpha channel, on
 * construction and each frame until the curve ends.
 */
#include "game/sim/bwfxhippieheart.h"

TBWFXHippieHeart::TBWFXHippieHeart(TVec2 start, const TString& curveSetName)
    : TBWFXSprite(900, "customers/hippie_heart", curveSetName), mStart(start)
{
    Apply();
}

void TBWFXHippieHeart::Update()
{
    Advance();
    Apply();
    if (IsCurveFinished())
        ReportFinished();
}

void TBWFXHippieHeart::Apply()
{
    Place(mStart + TVec2(Channel("off_x", 0.0f), Channel("off_y", 0.0f)), Channel("alpha", 1.0f));
}
