#pragma once

#include <memory>

#include "engine/base/math.h"
#include "engine/base/string.h"

class TBezierFunctionUnion;
class TSprite;

// The game timer's step: 0 while the game is paused, so effects stand still with it.
float GameTimeStep();
// Registers a sprite with the sprite holder and has the holder sort before its next draw.
void AddToSpriteHolder(const std::shared_ptr<TSprite>& sprite);
// Unregisters it, when the holder still exists.
void RemoveFromSpriteHolder(const std::shared_ptr<TSprite>& sprite);

// The family of short-lived decorations of the playing field (notes, hearts, noise marks,
// snowflakes): one sprite moved, faded and scaled by a curve set that is played once. Each member
// class keeps its instances in its own effect registry, which calls Update every frame and
// deletes the instance after it reports itself finished.
class TBWFXSprite {
public:
    virtual ~TBWFXSprite();
    TBWFXSprite(const TBWFXSprite&) = delete;
    TBWFXSprite& operator=(const TBWFXSprite&) = delete;

    // One frame.
    virtual void Update() = 0;

    const std::shared_ptr<TSprite>& GetSprite() const { return mSprite; }

protected:
    // The sprite shows the texture on the layer; the curve set is started, not looping.
    TBWFXSprite(int layer, const char* textureName, const TString& curveSetName);

    // Advances the curve by the game timer's step and answers the step.
    float Advance();
    float Channel(const char* name, float otherwise) const;
    bool IsCurveFinished() const;
    void Place(TVec2 position, float alpha);
    void SetScale(float scale);
    TBezierFunctionUnion& Curve() { return *mCurve; }

private:
    std::shared_ptr<TSprite> mSprite;
    std::unique_ptr<TBezierFunctionUnion> mCurve;
};
