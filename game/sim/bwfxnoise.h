#pragma once

#include "game/sim/bwfxsprite.h"
#include "game/sim/fxregistry.h"

// A noise mark over a customer, thrown to the right or, mirrored, to the left.
class TBWFXNoise : public TFXRegistry<TBWFXNoise>, public TBWFXSprite {
public:
    TBWFXNoise(TVec2 start, bool toTheRight);

    void Update() override;

private:
    void Apply();

    int mDirection;  // +1 or -1
    TVec2 mStart;
};
