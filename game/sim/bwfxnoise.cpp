/*
 * Places the noise mark at its start plus the curve's offsets, fades and scales it from the curve,
 * and reports finished when the curve ends. For a leftward mark the sprite is mirrored and both
 * offsets are negated, so (10, -20) lands at start + (-10, 20).
 */
#include "game/sim/bwfxnoise.h"

#include "engine/graphics/sprite.h"

TBWFXNoise::TBWFXNoise(TVec2 start, bool toTheRight)
    : TBWFXSprite(900, "customers/noise", "config/curves/fx_noise.xml"),
      mDirection(toTheRight ? 1 : -1),
      mStart(start)
{
    if (mDirection < 0)
        GetSprite()->params.flags |= kDrawMirrorY;
    Apply();
}

void TBWFXNoise::Update()
{
    Advance();
    Apply();
    if (IsCurveFinished())
        ReportFinished();
}

void TBWFXNoise::Apply()
{
    const TVec2 offset(Channel("off_x", 0.0f), Channel("off_y", 0.0f));
    Place(mStart + offset * static_cast<float>(mDirection), Channel("alpha", 1.0f));
    SetScale(Channel("scale", 1.0f));
}
