#pragma once

#include "engine/base/math.h"
#include "engine/base/string.h"
#include "game/sim/bwfxsprite.h"
#include "game/sim/fxregistry.h"

// A hat thrown up by a spectator: after its delay it flies along its curve, spinning, and lands.
class TBWFXHat : public TFXRegistry<TBWFXHat>, public TBWFXSprite {
public:
    // direction -1, 0 or +1: the side the curve's sideways offset goes to; the audience may turn
    // a hat that would land outside its band.
    TBWFXHat(const TString& textureName, TVec2 start, const TString& curveSetName, int direction, float delay);

    void Update() override;

    int GetDirection() const { return mDirection; }

private:
    void Apply();

    float mDelay;
    int mDirection;
    TVec2 mStart;
};
