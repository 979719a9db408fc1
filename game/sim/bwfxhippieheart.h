#pragma once

#include "game/sim/bwfxsprite.h"
#include "game/sim/fxregistry.h"

// A heart rising over a customer; the customer picks one of several curve sets.
class TBWFXHippieHeart : public TFXRegistry<TBWFXHippieHeart>, public TBWFXSprite {
public:
    TBWFXHippieHeart(TVec2 start, const TString& curveSetName);

    void Update() override;

private:
    void Apply();

    TVec2 mStart;
};
