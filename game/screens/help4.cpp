/*
 * Draws the customer-kinds help page. PostInit builds one body sprite and one tinted mask sprite
 * per kind. Animate advances the shared panel sprite timers and copies each body's frame onto its
 * mask, and PostDraw draws every body with its mask over it.
 */
#include "game/screens/help4.h"

#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/renderer.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowstyle.h"
#include "game/app/resourcemanager.h"
#include "game/app/utils.h"

namespace {

constexpr int kBodyLayer = 100;
constexpr int kMaskLayer = 102;
constexpr int kMaskBlend = 2;

// One tint per kind, indexed by kind minus one; some kinds share a tint.
const TColor kKindColors[THelp4::kKinds] = {
    TColor(1, 0, 0, 1), TColor(0, 0.8f, 0, 1), TColor(0, 0, 1, 1), TColor(0.8f, 0.8f, 0, 1),
    TColor(0.8f, 0, 0.8f, 1), TColor(1, 0, 0, 1), TColor(0.8f, 0, 0.8f, 1), TColor(0, 0.8f, 0, 1),
    TColor(0, 0, 1, 1), TColor(0.8f, 0.8f, 0, 1),
};

TString KindTexture(int kind, const char* picture)
{
    // Kinds below ten get a leading zero, e.g. kind 3 gives "customers/03/stand_happy" and kind 10
    // gives "customers/10/stand_happy".
    return kind < 10 ? TString::Format("customers/0%d/%s", kind, picture)
                     : TString::Format("customers/%d/%s", kind, picture);
}

std::shared_ptr<TAnimatedSprite> MakeSprite(int layer, const TString& texture, const TVec2& position)
{
    auto sprite = TAnimatedSprite::Create(layer);
    if (TResourceManager* resources = TResourceManager::Get())
        sprite->SetTexture(resources->GetTextureCopy(texture));
    // The position goes in the transform's third row, with 1 as its last value.
    sprite->params.transform[2] = TVec3(position.x, position.y, 1.0f);
    sprite->SetVisible(true);
    return sprite;
}

}  // namespace

THelp4::~THelp4() = default;

void THelp4::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    SetAnimTiming(0, true, true, false);
}

void THelp4::PostInit(const TWindowStyle& style)
{
    TWindow::PostInit(style);
    TUtils* utils = TUtils::Get();
    for (int k = 1; k <= kKinds; ++k) {
        // Kinds count from one here, so kind 1 reads "customer1x" and "customer1y" and fills slot
        // 0; a missing key places the kind at 0.
        TVec2 position(static_cast<float>(style.GetInt(TString::Format("customer%dx", k).CStr(), 0)),
                       static_cast<float>(style.GetInt(TString::Format("customer%dy", k).CStr(), 0)));
        auto& body = mBodies[k - 1];
        body = MakeSprite(kBodyLayer, KindTexture(k, "stand_happy"), position);
        body->params.blendMode = 0;
        if (utils)
            body->SetClock(&utils->mTimers[TUtils::kPanelSpriteTimer].GetClock());
        // Only the body plays; the mask holds still until Animate gives it the body's frame.
        body->Play("DoAnim");
        auto& mask = mMasks[k - 1];
        mask = MakeSprite(kMaskLayer, KindTexture(k, "stand_happy_mask"), position);
        mask->params.color = kKindColors[k - 1];
        mask->params.blendMode = kMaskBlend;
    }
}

void THelp4::PostDraw()
{
    TBegin2dScope scope;
    for (int k = 0; k < kKinds; ++k) {
        if (mBodies[k])
            mBodies[k]->Draw(TDrawParams(), -1);
        if (mMasks[k])
            mMasks[k]->Draw(TDrawParams(), -1);
    }
}

bool THelp4::Animate()
{
    if (TUtils* utils = TUtils::Get())
        utils->TickTimers();
    for (int k = 0; k < kKinds; ++k) {
        // Copying the frame each tick keeps the mask aligned with the body's animation.
        if (mBodies[k] && mMasks[k])
            mMasks[k]->SetCurrentFrame(mBodies[k]->GetCurrentFrame());
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->SetDirty();
    return true;
}
