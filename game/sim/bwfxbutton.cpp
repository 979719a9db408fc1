/*
 * Shows a glow sprite at a kitchen position and, while it is visible, plays the button curve set
 * on the game timer to drive its alpha and scale. Start restarts the curves looping and shows the
 * glow from transparent. Stop only hides it, which also keeps Update from advancing the curves.
 */
#include "game/sim/bwfxbutton.h"

#include "engine/graphics/sprite.h"
#include "game/app/utils.h"
#include "game/sim/bezierfunctionunion.h"
#include "game/sim/kitchenparts.h"

namespace {

// Above the stoves and their effects, below the panels.
constexpr int kGlowLayer = 710;

float GameStep()
{
    TUtils* utils = TUtils::Get();
    // 0 without utils, which leaves the curves where they are.
    return utils ? utils->mTimers[TUtils::kGameTimer].GetDelta() : 0.0f;
}

}  // namespace

TBWFXButton::TBWFXButton(const TVec2& position)
    : mSprite(kitchen::HeldSprite("restaurants/stove_button_effect", false)),
      mCurves(TBezierFunctionUnion::Create("config/curves/fx_button.xml"))
{
    mSprite->SetLayer(kGlowLayer);
    mSprite->params.alpha = 0.0f;
    kitchen::PlaceSprite(*mSprite, position);
}

TBWFXButton::~TBWFXButton()
{
    kitchen::ReleaseSprite(mSprite);
}

void TBWFXButton::Start()
{
    mCurves->Start(true);
    mSprite->params.alpha = 0.0f;
    mSprite->SetVisible(true);
}

void TBWFXButton::Stop()
{
    mSprite->SetVisible(false);
}

void TBWFXButton::Update()
{
    if (!mSprite->IsVisible())
        return;
    mCurves->Advance(GameStep());
    mSprite->params.alpha = mCurves->GetValue("alpha", 1.0f);
    kitchen::SetScale(*mSprite, mCurves->GetValue("scale", 1.0f));
}
