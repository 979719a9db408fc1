/*
 * Runs one spectator's animated sprite through standing, pre-applause and applause. React, called
 * by the audience, starts the sequence with the chance the audience gives this seat's position,
 * and Update moves on whenever the current animation stops. ThrowHat, called by the audience while
 * hats are owed, creates a hat with a random texture, curve, delay and direction, within the
 * audience's limits.
 */
#include "game/sim/bwfxhumanofcrowd.h"

#include "engine/graphics/animatedsprite.h"
#include "engine/platform/platform.h"
#include "game/app/resourcemanager.h"
#include "game/sim/bwfxcrowd.h"
#include "game/sim/bwfxhat.h"
#include "game/sim/bwfxsprite.h"

TBWFXHumanOfCrowd::TBWFXHumanOfCrowd(TVec2 position, int type)
    : mPreApplause(TString::Format("Human0%dPreApplause", type)),
      mApplause(TString::Format("Human0%dApplause", type)),
      mStand(TString::Format("Human0%dStand", type)),
      mPosition(position)
{
    TPlatform* platform = GetPlatform();
    mRandom.Seed(platform ? platform->GetRandom() : 0);
    mSprite = TAnimatedSprite::Create(1000);
    TResourceManager* resources = TResourceManager::Get();
    mSprite->SetTexture(resources ? resources->GetTexture("restaurants/5/interior/crowd") : nullptr);
    mSprite->params.transform[2] = TVec3(position, 1.0f);
    AddToSpriteHolder(mSprite);
    Play(mStand, kStanding);
}

TBWFXHumanOfCrowd::~TBWFXHumanOfCrowd()
{
    RemoveFromSpriteHolder(mSprite);
}

float TBWFXHumanOfCrowd::NextUnit()
{
    return static_cast<float>(static_cast<double>(mRandom.Next()) * 2.3283063671497593e-10);
}

void TBWFXHumanOfCrowd::Play(const TString& animation, int state)
{
    mSprite->Play(animation);
    mState = state;
}

void TBWFXHumanOfCrowd::Update()
{
    if (mSprite->IsPlaying(0))
        return;
    if (mState == kAboutToApplaud)
        Play(mApplause, kApplauding);
    else if (mState == kApplauding)
        Play(mStand, kStanding);
}

// Spectators in the hat band react more readily than those at the sides.
void TBWFXHumanOfCrowd::React()
{
    const float chance = TBWFXCrowd::Get()->ReactChance(mPosition.x);
    // e.g. a chance of 0.55 reacts on draws up to 0.55 and skips higher ones.
    if (chance < NextUnit())
        return;
    if (mState == kStanding) {
        Play(mPreApplause, kAboutToApplaud);
    } else if (mState == kApplauding) {
        // Stopping first makes the applause play again from its start.
        mSprite->Stop();
        Play(mApplause, kApplauding);
    }
}

void TBWFXHumanOfCrowd::ThrowHat()
{
    // Spectators getting ready to applaud may throw as well as applauding ones.
    if (mState == kStanding)
        return;
    // Half the calls throw nothing, and the audience can refuse when no hat is owed or too many
    // fly.
    if (NextUnit() >= 0.5f || !TBWFXCrowd::Get()->CanThrowHat())
        return;
    // Hat texture 1 or 2, curve set 1 to 3, direction -1, 0 or +1, and a delay below one second.
    const int hat = 1 + static_cast<int>(2.0 * mRandom.NextReal53());
    const int curve = 1 + static_cast<int>(3.0 * mRandom.NextReal53());
    const float delay = NextUnit();
    const int direction = static_cast<int>(3.0 * mRandom.NextReal53()) - 1;
    new TBWFXHat(TString::Format("restaurants/5/interior/hat_%d", hat),
                 mPosition, TString::Format("config/curves/fx_hat_%d.xml", curve), direction, delay);
}
