#include "game/sim/bwfxhat.h"

#include "engine/graphics/sprite.h"
#include "game/sim/bezierfunctionunion.h"
#include "game/sim/bwfxcrowd.h"

namespace {

// Far past the end of any hat curve: where the hat comes down.
constexpr float kLanding = 5000.0f;

}  // namespace

TBWFXHat::TBWFXHat(const TString& textureName, TVec2 start, const TString& curveSetName, int direction, float delay)
    : TBWFXSprite(999, textureName.CStr(), curveSetName), mDelay(delay), mDirection(direction), mStart(start)
{
    TBWFXCrowd* crowd = TBWFXCrowd::Get();
    crowd->OnHatThrown();
    Curve().Advance(kLanding);
    const float landingX = static_cast<float>(mDirection) * Channel("off_x", 0.0f) + mStart.x;
    mDirection = crowd->HatDirection(landingX, mDirection);
    Curve().Start(false);
    Apply();
}

void TBWFXHat::Update()
{
    const float dt = GameTimeStep();
    if (mDelay >= 0.0f) {
        mDelay -= dt;
    } else {
        Curve().Advance(dt);
        Apply();
    }
    if (IsCurveFinished()) {
        ReportFinished();
        TBWFXCrowd::Get()->OnHatLanded();
    }
}

// The turn adds up from frame to frame: the curve gives the spin per application.
void TBWFXHat::Apply()
{
    TSprite& sprite = *GetSprite();
    sprite.params.transform[2] = TVec3(static_cast<float>(mDirection) * Channel("off_x", 0.0f) + mStart.x,
                                       mStart.y + Channel("off_y", 0.0f), 1.0f);
    sprite.params.transform.Rotate(Channel("rotation", 0.0f));
}
