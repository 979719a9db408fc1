#pragma once

#include "game/sim/bwfxsprite.h"
#include "game/sim/fxregistry.h"

// One of the snowflakes bursting out of a yoghurt machine: all follow one curve, each turned by
// its own angle, so together they form a ring.
class TBWFXSnowflake : public TFXRegistry<TBWFXSnowflake>, public TBWFXSprite {
public:
    TBWFXSnowflake(TVec2 start, float angle);

    void Update() override;

private:
    TVec2 mStart;
    float mAngle;  // radians
};
