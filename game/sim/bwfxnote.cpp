/*
 * Moves a note along the curve's posX and posY channels plus a sideways drift that grows with the
 * game time elapsed, fading by alpha, until the curve ends.
 */
#include "game/sim/bwfxnote.h"

#include "engine/platform/platform.h"

namespace {

constexpr float kMaxDrift = 40.0f;

}  // namespace

TBWFXNote::TBWFXNote() : TBWFXSprite(900, "restaurants/note", "config/curves/fx_note.xml")
{
    TPlatform* platform = GetPlatform();
    mRandom.Seed(platform ? platform->GetRandom() : 0);
    const double u = static_cast<double>(mRandom.Next()) * 2.3283063671497593e-10;
    // e.g. a draw of 0.5 gives 20 pixels per second, negated when NextInt answers 0.
    mDriftSpeed = static_cast<float>(u * kMaxDrift);
    if (mRandom.NextInt(0, 1) == 0)
        mDriftSpeed = -mDriftSpeed;
    // Transparent at the origin until the first Update places it.
    Place(TVec2(), 0.0f);
}

void TBWFXNote::Update()
{
    mElapsed += Advance();
    Place(TVec2(Channel("posX", 0.0f) + mDriftSpeed * mElapsed, Channel("posY", 0.0f)), Channel("alpha", 1.0f));
    if (IsCurveFinished())
        ReportFinished();
}
