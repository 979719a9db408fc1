/*
 * Turns the curve's posX and posY offset by the flake's angle and adds it to the start, fading and
 * scaling from the curve until it ends. The flake starts transparent at its start and is drawn
 * additively.
 */
#include "game/sim/bwfxsnowflake.h"

#include <cmath>

#include "engine/graphics/sprite.h"

namespace {

constexpr int kAdditiveBlend = 2;

}  // namespace

TBWFXSnowflake::TBWFXSnowflake(TVec2 start, float angle)
    : TBWFXSprite(100, "restaurants/snow", "config/curves/fx_snowflake.xml"), mStart(start), mAngle(angle)
{
    Place(start, 0.0f);
    GetSprite()->params.blendMode = kAdditiveBlend;
}

void TBWFXSnowflake::Update()
{
    Advance();
    const float x = Channel("posX", 0.0f);
    const float y = Channel("posY", 0.0f);
    const float c = std::cos(mAngle);
    const float s = std::sin(mAngle);
    // e.g. an angle of π/2 gives c = 0 and s = 1, turning (x, y) into (y, -x).
    Place(mStart + TVec2(x * c + y * s, -x * s + y * c), Channel("alpha", 1.0f));
    SetScale(Channel("scale", 1.0f));
    if (IsCurveFinished())
        ReportFinished();
}
