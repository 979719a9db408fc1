#pragma once

#include <memory>

#include "game/sim/bwfxsprite.h"
#include "game/sim/fxregistry.h"

// A car passing along the street outside the cafe: a body and an additive tinted mask, slid across
// by the car curve and gone when the curve ends.
class TBWFXCar : public TFXRegistry<TBWFXCar>, public TBWFXSprite {
public:
    // The mask's tint.
    TBWFXCar(float r, float g, float b, float a);
    ~TBWFXCar() override;

    void Update() override;

    const std::shared_ptr<TSprite>& GetMask() const { return mMask; }

private:
    void Apply(float y);

    std::shared_ptr<TSprite> mMask;
};
