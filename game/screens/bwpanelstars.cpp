/*
 * Shows the endless game's stars sprite inside a window that slides on the slide timer. Each
 * Animate steps the slide and sets the sprite frame from the record's endless allowance. PostDraw
 * draws the root sprite and then the stars.
 */
#include "game/screens/bwpanelstars.h"

#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/renderer.h"
#include "engine/ui/windowmanager.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"
#include "game/app/utils.h"

namespace {

constexpr int kStarsLayer = 10;

}  // namespace

TBWPanelStars::TBWPanelStars() = default;

TBWPanelStars::~TBWPanelStars() = default;

void TBWPanelStars::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    mSlide.Init(*this, style);
    mRoot = TSprite::Create(0);
    mRoot->params.blendMode = 0;
    mStars = TAnimatedSprite::Create(kStarsLayer);
    mStars->params.blendMode = 0;
    if (TResourceManager* resources = TResourceManager::Get())
        mStars->SetTexture(resources->GetTextureCopy("ui/surfaces/stars"));
    // Fixed position of the stars sprite, set once in Init.
    mStars->params.transform[2] = TVec3(100, 18, 1.0f);
    SetAnimTiming(0, true, true, false);
}

void TBWPanelStars::PostDraw()
{
    TBegin2dScope scope;
    mRoot->Draw(TDrawParams(), -1);
    mStars->Draw(TDrawParams(), -1);
}

bool TBWPanelStars::Animate()
{
    mSlide.Step(*this, TUtils::Get()->mTimers[kPanelSlideTimer].GetDelta());
    // The frame index is the allowance itself, so the stars change on the first frame after the
    // allowance changes.
    mStars->SetCurrentFrame(TUserData::Get()->GetWorkingRecord().mEndlessAllowance);
    MarkScreenDirty();
    return true;
}
