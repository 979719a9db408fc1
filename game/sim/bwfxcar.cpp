/*
 * Builds a passing car from the base effect's body sprite and a second, tinted additive mask, and
 * moves both to one point from the curve's off_x channel. Update advances the curve, places both
 * at road height and reports finished when the curve ends.
 */
#include "game/sim/bwfxcar.h"

#include "engine/graphics/sprite.h"
#include "game/app/resourcemanager.h"

namespace {

// The curve runs the car's left edge from this far outside the screen.
constexpr float kLeadIn = 100.0f;
constexpr float kRoadY = -5.0f;

}  // namespace

TBWFXCar::TBWFXCar(float r, float g, float b, float a)
    : TBWFXSprite(5, "restaurants/2/interior/car", "config/curves/fx_car.xml")
{
    GetSprite()->params.blendMode = 0;
    TResourceManager* resources = TResourceManager::Get();
    mMask = TSprite::Create(6, resources ? resources->GetTexture("restaurants/2/interior/car_mask") : nullptr);
    mMask->params.blendMode = 2;
    mMask->params.color = TColor{r, g, b, a};
    Apply(0.0f);
    AddToSpriteHolder(mMask);
}

TBWFXCar::~TBWFXCar()
{
    RemoveFromSpriteHolder(mMask);
}

void TBWFXCar::Update()
{
    Advance();
    Apply(kRoadY);
    if (IsCurveFinished())
        ReportFinished();
}

void TBWFXCar::Apply(float y)
{
    // e.g. off_x 0 puts both sprites at x -100.
    const float x = Channel("off_x", 0.0f) - kLeadIn;
    for (TSprite* sprite : {GetSprite().get(), mMask.get()})
        sprite->params.transform[2] = TVec3(x, y, 1.0f);
}
