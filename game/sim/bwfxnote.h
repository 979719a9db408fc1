#pragma once

#include "engine/base/random.h"
#include "game/sim/bwfxsprite.h"
#include "game/sim/fxregistry.h"

// A music note rising from the jukebox while it plays, drifting sideways at its own speed.
class TBWFXNote : public TFXRegistry<TBWFXNote>, public TBWFXSprite {
public:
    TBWFXNote();

    void Update() override;

    float GetDriftSpeed() const { return mDriftSpeed; }

private:
    float mDriftSpeed = 0.0f;  // pixels per second, either side
    TRandom mRandom;
    float mElapsed = 0.0f;
};
