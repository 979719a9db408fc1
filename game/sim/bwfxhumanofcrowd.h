#pragma once

#include <memory>

#include "engine/base/math.h"
#include "engine/base/random.h"
#include "engine/base/string.h"
#include "game/sim/fxregistry.h"

class TAnimatedSprite;

// One spectator of the studio audience: stands, gets ready and applauds when the audience reacts,
// and throws a hat now and then while applauding.
class TBWFXHumanOfCrowd : public TFXRegistry<TBWFXHumanOfCrowd> {
public:
    enum { kStanding = 0, kAboutToApplaud = 1, kApplauding = 2 };

    TBWFXHumanOfCrowd(TVec2 position, int type);
    virtual ~TBWFXHumanOfCrowd();

    void Update();
    void React();
    void ThrowHat();

    const std::shared_ptr<TAnimatedSprite>& GetSprite() const { return mSprite; }
    int GetState() const { return mState; }
    TVec2 GetPosition() const { return mPosition; }

private:
    float NextUnit();
    void Play(const TString& animation, int state);

    std::shared_ptr<TAnimatedSprite> mSprite;
    TString mPreApplause;
    TString mApplause;
    TString mStand;
    int mState = kStanding;
    TVec2 mPosition;
    TRandom mRandom;
};
