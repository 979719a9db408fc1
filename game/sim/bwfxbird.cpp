/*
 * Moves one street-cafe bird between pecking on a spot of the bird swarm and flying to another
 * spot the swarm hands out. The constructor reads the chances and speeds from the bird config,
 * takes a first spot, registers an animated sprite and picks the first state. SetState chooses the
 * animation and, for a flight, the target, speed and path length. Update restarts the flight
 * animation while flying and steps Fly, which lands the bird once its distance from the start
 * passes the path length. Land frees the spot left behind and goes back to pecking, and each
 * finished peck draws again whether to fly.
 */
#include "game/sim/bwfxbird.h"

#include <cmath>

#include "engine/files/xmlnode.h"
#include "engine/graphics/animatedsprite.h"
#include "engine/platform/platform.h"
#include "game/app/resourcemanager.h"
#include "game/sim/birdswarm.h"
#include "game/sim/bwfxsprite.h"

TBWFXBird::TBWFXBird()
{
    ReadConfig();
    // The first spot is asked for with node -1, since the bird has none yet; the bird starts on
    // it, so start and position agree.
    const BirdSwarm::TTarget first = BirdSwarm::Get()->Move(-1);
    mStart = mPosition = first.point;
    mCurrentNode = first.node;
    mSprite = TAnimatedSprite::Create(3);
    TResourceManager* resources = TResourceManager::Get();
    mSprite->SetTexture(resources ? resources->GetTexture("restaurants/2/interior/bird") : nullptr);
    mSprite->params.transform[2] = TVec3(mPosition, 1.0f);
    mSprite->SetVisible(true);
    AddToSpriteHolder(mSprite);
    TPlatform* platform = GetPlatform();
    mRandom.Seed(platform ? platform->GetRandom() : 0);
    // Needs ReadConfig and the seeding above first. mState is still kBuilding, so a peck chosen
    // here gets a random heading rather than one from a finished flight.
    SetState(mFlyProb > NextUnit() ? kFlying : kPecking);
}

TBWFXBird::~TBWFXBird()
{
    RemoveFromSpriteHolder(mSprite);
}

void TBWFXBird::ReadConfig()
{
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* bird = FindRoot(resources ? resources->GetXml("config/2/bird.xml") : nullptr, "bird");
    // Without the config the fields keep their zeros: a fly chance of 0 never beats a draw, so the
    // bird only pecks.
    if (!bird)
        return;
    mFlyProb = bird->GetAttribute("fly_prob").ToFloat();
    mSpeedMax = bird->GetAttribute("speed_max").ToFloat();
    mSpeedMin = bird->GetAttribute("speed_min").ToFloat();
}

float TBWFXBird::NextUnit()
{
    return static_cast<float>(static_cast<double>(mRandom.Next()) * 2.3283063671497593e-10);
}

// The animation that faces the current flight: level or rising flights face up, straight
// vertical ones face left.
TString TBWFXBird::Heading(const char* action) const
{
    TString name(action);
    name += mTarget.y > mStart.y ? "Down" : "Up";
    name += mTarget.x > mStart.x ? "Right" : "Left";
    return name;
}

void TBWFXBird::SetState(int state)
{
    mSprite->Stop();
    if (state == kFlying) {
        // e.g. min 20, max 60 and a draw of 0.25 give 20 + 40 × 0.25 = 30.
        mSpeed = mSpeedMin + (mSpeedMax - mSpeedMin) * NextUnit();
        const BirdSwarm::TTarget target = BirdSwarm::Get()->Move(mCurrentNode);
        mTarget = target.point;
        mTargetNode = target.node;
        // Measured as the sum of the x and y distances, the same way Fly measures the distance
        // travelled, so the two compare directly.
        mPathLength = std::fabs(mTarget.y - mStart.y) + std::fabs(mTarget.x - mStart.x);
        if (mTargetNode < 0)
            state = kPecking;
        else
            mAnimationName = Heading("Move");
    }
    if (state == kPecking) {
        if (mState == kFlying) {
            // Called before mStart moves to the target, so the peck faces the way the flight just
            // went.
            mAnimationName = Heading("Peck");
            mStart = mTarget;
            mCurrentNode = mTargetNode;
        } else {
            static const char* const kPecks[] = {"PeckUpLeft", "PeckUpRight", "PeckDownLeft", "PeckDownRight"};
            // Truncation goes toward zero: a draw of 0.6 gives -2.4, a = -2, so the index is 2,
            // PeckDownLeft.
            const int a = static_cast<int>(mRandom.NextReal53() * -4.0);
            mAnimationName = kPecks[-a];
        }
    }
    mSprite->Play(mAnimationName);
    mState = state;
}

void TBWFXBird::Update()
{
    const float dt = GameTimeStep();
    if (mState == kFlying) {
        if (!mSprite->IsPlaying(0))
            mSprite->Play(mAnimationName);
        Fly(dt);
    } else if (mState == kPecking && !mSprite->IsPlaying(0)) {
        SetState(mFlyProb > NextUnit() ? kFlying : kPecking);
    }
}

// Two nodes may share a place; a leg of no length has no direction to fly in and ends at once.
void TBWFXBird::Fly(float dt)
{
    const TVec2 leg = mTarget - mStart;
    const float distance = std::sqrt(leg.x * leg.x + leg.y * leg.y);
    if (distance > 0.0f) {
        mPosition += leg * (mSpeed * dt / distance);
        mSprite->params.transform[2] = TVec3(mPosition, 1.0f);
    }
    const float travelled = std::fabs(mPosition.y - mStart.y) + std::fabs(mPosition.x - mStart.x);
    if (distance == 0.0f || travelled > mPathLength)
        Land();
}

void TBWFXBird::Land()
{
    // Frees the spot being left; mCurrentNode only becomes the target inside SetState.
    BirdSwarm::Get()->Release(mCurrentNode);
    SetState(kPecking);
}
