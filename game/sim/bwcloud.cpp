/*
 * Runs the order bubble: a bubble sprite and an accent sprite registered with the sprite holder,
 * an item picture, and a blink-curve player. Appear and Hide set fade flags that Update applies to
 * the alpha of the bubble and the picture. A finished fade-out clears the item. SetBlink shows the
 * accent and lets Update drive the scale from the curve's "scale" channel, restarting the curve
 * each time it finishes.
 */
#include "game/sim/bwcloud.h"

#include "engine/graphics/sprite.h"
#include "game/app/resourcemanager.h"
#include "game/app/utils.h"
#include "game/sim/bwitem.h"

namespace {

// A full fade takes 1 / 5.1, about 0.2 seconds.
constexpr float kFadeSpeed = 5.1f;  // alpha per second
constexpr float kAccentAlpha = 0.7f;

std::shared_ptr<TSprite> MakeSprite(const char* texture, float alpha)
{
    TResourceManager* resources = TResourceManager::Get();
    auto sprite = TSprite::Create(0, resources ? resources->GetTexture(texture) : nullptr);
    sprite->params.alpha = alpha;
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->AddSprite(sprite);
    return sprite;
}

void PlaceAt(TSprite& sprite, const TVec2& position)
{
    // Only the third column of the transform is written, so any scale in the other columns stays.
    sprite.params.transform[2] = TVec3(position.x, position.y, 1.0f);
}

// The blink pulse follows the panel clock, so it keeps its own rhythm whatever the level's pace.
float BlinkStep()
{
    TUtils* utils = TUtils::Get();
    // Without utils the blink curve does not advance.
    return utils ? utils->mTimers[3].GetDelta() : 0.0f;
}

}  // namespace

TBWCloud::TBWCloud()
    : mBubble(MakeSprite("customers/cloud", 0.0f)), mAccent(MakeSprite("customers/cloud_a", kAccentAlpha)),
      mPicture(std::make_unique<TBWItem>()), mBlinkCurve(TBezierFunctionUnion::Create("config/curves/fx_blink.xml"))
{
    // The picture starts invisible together with the bubble, whose alpha MakeSprite set to 0.
    mPicture->SetAlpha(0.0f);
    mAccent->SetVisible(false);
    // The curve plays once. Update restarts it, which repeats the pulse.
    mBlinkCurve->Start(false);
}

TBWCloud::~TBWCloud()
{
    // Only the two sprites that MakeSprite registered are taken back from the holder.
    if (TSpriteHolder* holder = TSpriteHolder::Get()) {
        holder->RemoveSprite(mBubble);
        holder->RemoveSprite(mAccent);
    }
}

void TBWCloud::Update(float dt)
{
    if (mAppearing) {
        float alpha = mBubble->params.alpha + kFadeSpeed * dt;
        // Alpha is clamped at 1, which ends the fade. For example, 0.9 plus 5.1 × 0.05 is 1.155,
        // which becomes 1.
        if (alpha >= 1.0f) {
            mAppearing = false;
            alpha = 1.0f;
        }
        mBubble->params.alpha = alpha;
        mPicture->SetAlpha(alpha);
    } else if (mDisappearing) {
        float alpha = mBubble->params.alpha - kFadeSpeed * dt;
        if (alpha <= 0.0f) {
            mDisappearing = false;
            // The item is forgotten only once the bubble is fully transparent, so it stays visible
            // while fading.
            mPicture->SetItem(TItemInfo());
            alpha = 0.0f;
        }
        mBubble->params.alpha = alpha;
        mPicture->SetAlpha(alpha);
    }
    if (!mBlinking)
        return;
    mBlinkCurve->Advance(BlinkStep());
    // The scale defaults to 1 when the curve has no "scale" channel or its set is missing.
    SetScale(mBlinkCurve->GetValue("scale", 1.0f));
    if (mBlinkCurve->IsFinished())
        mBlinkCurve->Start(false);
}

void TBWCloud::SetLayer(int layer)
{
    mBubble->SetLayer(layer);
    mAccent->SetLayer(layer + 1);
    // From bottom to top: bubble, accent, picture.
    mPicture->SetLayer(layer + 2);
    TBWGameObject::SetLayer(layer);
}

TItemInfo TBWCloud::GetItem()
{
    return mAppearing || mDisappearing ? TItemInfo() : mPicture->GetItem();
}

void TBWCloud::SetPosition(const TVec2& position)
{
    TBWGameObject::SetPosition(position);
    PlaceAt(*mBubble, position);
    PlaceAt(*mAccent, position);
    mPicture->SetPosition(position);
}

void TBWCloud::ShowItem(TItemInfo record, int)
{
    mPicture->SetItem(record);
}

void TBWCloud::Appear()
{
    mAppearing = true;
    // Appear cancels a fade-out in progress and fades in from the current alpha.
    mDisappearing = false;
}

void TBWCloud::Hide()
{
    mAppearing = false;
    mDisappearing = true;
    mAccent->SetVisible(false);
    // Hide turns blinking off along with the accent.
    mBlinking = false;
}

void TBWCloud::SetBlink(bool on)
{
    mAccent->SetVisible(on);
    mBlinking = on;
}

void TBWCloud::SetScale(float scale)
{
    for (TSprite* sprite : {mBubble.get(), mAccent.get()}) {
        // Only the translation is kept while the matrix is replaced by a pure scale.
        TVec3 origin = sprite->params.transform[2];
        sprite->params.transform = TMat3().Scale(scale);
        sprite->params.transform[2] = origin;
    }
    mPicture->SetScale(scale);
}

float TBWCloud::GetAlpha() const
{
    return mBubble->params.alpha;
}
