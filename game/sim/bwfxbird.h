#pragma once

#include <memory>

#include "engine/base/math.h"
#include "engine/base/random.h"
#include "engine/base/string.h"
#include "game/sim/fxregistry.h"

class TAnimatedSprite;

// A bird of the street cafe: it pecks on a spot of the bird swarm and now and then hops to a free
// neighbouring spot. Lives in its registry, which steps it every frame, until the level ends.
class TBWFXBird : public TFXRegistry<TBWFXBird> {
public:
    enum { kPecking = 0, kFlying = 1, kBuilding = 2 };

    TBWFXBird();
    virtual ~TBWFXBird();

    void Update();
    void SetState(int state);

    const std::shared_ptr<TAnimatedSprite>& GetSprite() const { return mSprite; }
    TVec2 GetPosition() const { return mPosition; }
    int GetCurrentNode() const { return mCurrentNode; }
    int GetTargetNode() const { return mTargetNode; }
    int GetState() const { return mState; }
    const TString& GetAnimationName() const { return mAnimationName; }

private:
    void ReadConfig();
    // A uniform number in [0, 1) from the bird's generator.
    float NextUnit();
    TString Heading(const char* action) const;
    void StartFlight();
    void Fly(float dt);
    void Land();

    std::shared_ptr<TAnimatedSprite> mSprite;
    TVec2 mPosition;
    TVec2 mStart;
    int mCurrentNode = -1;
    TVec2 mTarget;
    int mTargetNode = -1;
    int mState = kBuilding;
    TString mAnimationName;
    TRandom mRandom;
    float mSpeedMax = 0.0f;
    float mSpeedMin = 0.0f;
    float mSpeed = 0.0f;
    float mFlyProb = 0.0f;
    float mPathLength = 0.0f;
};
