/*
 * Provides the shared parts of the curve-driven effects: the game timer's step, sprite-holder
 * registration, and a base class owning one sprite and one non-looping curve set. Subclasses call
 * Advance each frame, read named channels with a fallback, then place or scale the sprite and
 * check IsCurveFinished to report themselves done.
 */
#include "game/sim/bwfxsprite.h"

#include "engine/graphics/sprite.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/utils.h"
#include "game/sim/bezierfunctionunion.h"

float GameTimeStep()
{
    TUtils* utils = TUtils::Get();
    // 0 without utils, so effects then stand still.
    return utils ? utils->mTimers[TUtils::kGameTimer].GetDelta() : 0.0f;
}

void AddToSpriteHolder(const std::shared_ptr<TSprite>& sprite)
{
    if (TSpriteHolder* holder = TSpriteHolder::Get()) {
        holder->AddSprite(sprite);
        holder->mNeedsSort = true;
    }
}

void RemoveFromSpriteHolder(const std::shared_ptr<TSprite>& sprite)
{
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->RemoveSprite(sprite);
}

TBWFXSprite::TBWFXSprite(int layer, const char* textureName, const TString& curveSetName)
    : mCurve(TBezierFunctionUnion::Create(curveSetName))
{
    mCurve->Start(false);
    TResourceManager* resources = TResourceManager::Get();
    // Without a resource manager the sprite gets no texture.
    mSprite = TSprite::Create(layer, resources ? resources->GetTexture(textureName) : nullptr);
    AddToSpriteHolder(mSprite);
}

TBWFXSprite::~TBWFXSprite()
{
    // Removes the sprite the constructor registered, so the holder does not keep drawing it after
    // the effect dies.
    RemoveFromSpriteHolder(mSprite);
}

float TBWFXSprite::Advance()
{
    const float dt = GameTimeStep();
    mCurve->Advance(dt);
    return dt;
}

float TBWFXSprite::Channel(const char* name, float otherwise) const
{
    // The fallback is answered when the set has no channel of that name.
    return mCurve->GetValue(name, otherwise);
}

bool TBWFXSprite::IsCurveFinished() const
{
    return mCurve->IsFinished();
}

void TBWFXSprite::Place(TVec2 position, float alpha)
{
    // Only the translation row changes, so a scale set earlier survives placing.
    mSprite->params.transform[2] = TVec3(position, 1.0f);
    mSprite->params.alpha = alpha;
}

// Written into the transform's first two rows; the translation row stays.
void TBWFXSprite::SetScale(float scale)
{
    mSprite->params.transform[0] = TVec3(scale, 0.0f, 0.0f);
    mSprite->params.transform[1] = TVec3(0.0f, scale, 0.0f);
}
