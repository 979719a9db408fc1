/*
 * Drives one guest through a numbered state machine whose poses come from kPoses. Every frame,
 * Update refreshes the steam, neighbour interactions, hearts and mask frame. Then, unless the
 * state is 25 or above, it runs the per-state work, the angry sound, the snack placement and the
 * phase timer. The look is picked from per-kind pose tables indexed by state and by mood level 0
 * to 2, with a tinted mask drawn over the body. States 5, 7, 18, 19 and 20 are temporary and go
 * back to a saved underlying state. Flirting and noise spread to the left and right neighbours.
 */
#include "game/sim/bwcustomer.h"

#include <algorithm>
#include <cstring>

#include "engine/files/xmlnode.h"
#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/animatedtexture.h"
#include "engine/platform/platform.h"
#include "game/app/audiomanager.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"
#include "game/screens/statistics.h"
#include "game/sim/bwcloud.h"
#include "game/sim/bwcustomeritem.h"
#include "game/sim/bwcustomerplace.h"
#include "game/sim/bwfxhippieheart.h"
#include "game/sim/bwfxnoise.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwplate.h"
#include "game/sim/bwscoresys.h"

namespace {

// Alpha change per second: a fade from 0 to 1 takes about 0.2 s.
constexpr float kCustomerFadeSpeed = 5.1f;
constexpr float kHeartInterval = 0.2f;
// Seconds between two pairs of noise effects in state 19. The timer that counts them is shared
// with the hearts.
constexpr float kNoiseInterval = 0.3f;
// A leaving customer whose item has this code goes to state 24 instead of 25. State 24 waits until
// the item is gone.
constexpr int kDirtyPlate = 2;

// Pose names by state, one per mood level; states 24 and 25 show nothing.
const char* const kPoses[TBWCustomer::kStateCount][3] = {
    {"stand_happy", "stand_happy", "stand_happy"},
    {"stand_exit_angry", "stand_exit_angry", "stand_exit_angry"},
    {"stand_happy", "stand_angry", "stand_very_angry"},
    {"stand_hand_up", "stand_hand_up", "stand_hand_up"},
    {"stand_hand_down", "stand_hand_down", "stand_hand_down"},
    {"stand_glad", "stand_glad", "stand_glad"},
    {"sit_happy", "sit_happy", "sit_very_angry"},
    {"sit_glad", "sit_glad", "sit_glad"},
    {"sit_read_menu", "sit_read_menu", "sit_read_menu"},
    {"sit_happy", "sit_angry", "sit_very_angry"},
    {"sit_happy", "sit_angry", "sit_very_angry"},
    {"sit_eat_donut", "sit_eat_donut", "sit_eat_donut"},
    {"sit_eat_from_plate", "sit_eat_from_plate", "sit_eat_from_plate"},
    {"sit_eat_from_plate_chili", "sit_eat_from_plate_chili", "sit_eat_from_plate_chili"},
    {"sit_eat_from_plate_chili2", "sit_eat_from_plate_chili2", "sit_eat_from_plate_chili2"},
    {"sit_eat_donut", "sit_eat_donut", "sit_eat_donut"},
    {"sit_eat_donut", "sit_eat_donut", "sit_eat_donut"},
    {"sit_drink", "sit_drink", "sit_drink"},
    {"flirt", "flirt", "flirt"},
    {"noise", "noise", "noise"},
    {"noise_reaction", "noise_reaction", "noise_reaction"},
    {"sit_ready_to_pay", "sit_ready_to_pay", "sit_ready_to_pay"},
    {"sit_exit_happy", "sit_exit_happy", "sit_exit_happy"},
    {"sit_exit_angry", "sit_exit_angry", "sit_exit_angry"},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};

// Only the noisy kind and the two flirting kinds have the poses of their interactions; the loader
// brings no others, so asking for them would only log a missing picture.
bool HasPose(int kind, const char* pose)
{
    if (std::strcmp(pose, "flirt") == 0)
        return kind == 7 || kind == 8;
    if (std::strcmp(pose, "noise") == 0)
        return kind == 3 || kind == 7 || kind == 8;
    return true;
}

// Phase lengths by timer index; index 5 has none.
const char* const kPhaseNames[TBWCustomer::kNoPhase] = {
    "stand_wait_time", "sit_wait_time", "sit_read_time", "sit_wait_dessert_time", "eat_dish_time", nullptr,
    "eat_donut_time", "eat_yoghurt_time", "drink_time", "chili_eat_time", "anger_time", "eat_dessert_time",
    "powered_chili_eat_time",
};

// Indexed by the colour given to SetColour.
const TColor kMaskTints[] = {
    {0.5f, 0.5f, 0.5f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.8f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f},
    {0.8f, 0.8f, 0.0f, 1.0f}, {0.8f, 0.0f, 0.8f, 1.0f}, {0.0f, 1.0f, 0.8f, 1.0f},
};
// Must match the number of entries in kMaskTints, since it bounds the index in UpdateAnimation.
constexpr int kTintCount = 7;

TUserData* Data()
{
    return TUserData::Get();
}

bool IsEndless()
{
    // Any game mode other than 0 takes the endless branches: the paced timer and the allowance
    // count on exit.
    return Data() && Data()->GetCurrGameMode() != 0;
}

TLevelData* Record()
{
    return Data() ? &Data()->GetWorkingRecord() : nullptr;
}

TString KindName(int kind)
{
    // Example: kind 0 gives "customer01", kind 8 gives "customer09" and kind 9 gives "customer10".
    return kind < 9 ? TString::Format("customer0%d", kind + 1) : TString::Format("customer%d", kind + 1);
}

TString KindFolder(int kind)
{
    return kind < 9 ? TString::Format("customers/0%d/", kind + 1) : TString::Format("customers/%d/", kind + 1);
}

float Float(TXmlNode* element, const char* name)
{
    // A missing element reads as 0, so absent config leaves offsets, times and points at zero.
    return element ? element->GetAttribute(name).ToFloat() : 0.0f;
}

int Int(TXmlNode* element, const char* name)
{
    return element ? element->GetAttribute(name).ToInt() : 0;
}

TVec2 Pair(TXmlNode* element, const char* x, const char* y)
{
    return TVec2(Float(element, x), Float(element, y));
}

std::shared_ptr<TAnimatedTexture> LoadAnimation(const TString& name)
{
    TResourceManager* resources = TResourceManager::Get();
    // Yields null when there is no resource manager or the texture is not animated.
    return resources ? std::dynamic_pointer_cast<TAnimatedTexture>(resources->GetTextureCopy(name)) : nullptr;
}

void PlaceSprite(TAnimatedSprite& sprite, const TVec2& position)
{
    // The position is kept as the third entry of the transform, with 1 as its last component.
    sprite.params.transform[2] = TVec3(position.x, position.y, 1.0f);
}

std::shared_ptr<TAnimatedSprite> MakeSprite(int blendMode)
{
    // Sprites start hidden. The constructor passes blend mode 2 for the two masks and -1 for the
    // rest.
    auto sprite = TAnimatedSprite::Create(0);
    sprite->params.blendMode = blendMode;
    sprite->SetVisible(false);
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->AddSprite(sprite);
    return sprite;
}

bool IsTransient(int state)
{
    // The glad standing, glad sitting, flirt, noise and noise-reaction states. GetBaseState looks
    // through these to the state they return to.
    return state == 5 || state == 7 || state == 18 || state == 19 || state == 20;
}

}  // namespace

void PlaySimSound(const char* name)
{
    if (TAudioManager* audio = TAudioManager::Get())
        audio->PlaySound(name);
}

TBWCustomer::TBWCustomer()
    : mBody(MakeSprite(-1)), mMask(MakeSprite(2)), mLegs(MakeSprite(-1)), mLegsMask(MakeSprite(2)),
      mSteamLeft(MakeSprite(-1)), mSteamRight(MakeSprite(-1)), mMoodSprite(MakeSprite(-1)),
      mCloud(std::make_unique<TBWCloud>()), mPlate(std::make_unique<TBWPlate>()),
      mTableItem(std::make_unique<TBWCustomerItem>())
{
    TPlatform* platform = GetPlatform();
    // Each customer has its own generator, seeded with 0 when there is no platform.
    mRandom.Seed(platform ? platform->GetRandom() : 0);
    if (TLevelData* record = Record())
        ++record->mCustomersTotal;
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->AddObject(this);
}

TBWCustomer::~TBWCustomer()
{
    if (TSpriteHolder* holder = TSpriteHolder::Get()) {
        for (auto* sprite : {&mBody, &mMask, &mLegs, &mLegsMask, &mSteamLeft, &mSteamRight, &mMoodSprite})
            holder->RemoveSprite(*sprite);
        holder->RemoveObject(this);
    }
}

void TBWCustomer::Init()
{
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* root = FindRoot(resources ? resources->GetXml("config/c_customers.xml") : nullptr, "customers");
    TXmlNode* boxes =
        FindRoot(resources ? resources->GetXml("config/c_customers_boxes.xml") : nullptr, "customers_boxes");
    TString name = KindName(mKind);
    if (TXmlNode* box = boxes ? boxes->FindChild(name.CStr()) : nullptr) {
        if (TXmlNode* stand = box->FindChild("bbox_stand"))
            ReadPolygon(stand, mStandBox);
        if (TXmlNode* sit = box->FindChild("bbox_sit"))
            ReadPolygon(sit, mSitBox);
    }
    // A kind with no entry of its own reads all its values as zero.
    ReadKind(root ? root->FindChild(name.CStr()) : nullptr);
    ReadShared(root);
    // ReadShared must have run first, because the delay range comes from it.
    mInteractionTimer = RandomDelay();
    LoadPoses(KindFolder(mKind));
}

void TBWCustomer::ReadKind(TXmlNode* element)
{
    mSnackLayer = Int(element, "donut_layer_off");
    mStandHeadOffset = Pair(element, "stand_head_off_x", "stand_head_off_y");
    mSitHeadOffset = Pair(element, "sit_head_off_x", "sit_head_off_y");
    mStandMoodOffset = Pair(element, "stand_mood_off_x", "stand_mood_off_y");
    mSitMoodOffset = Pair(element, "sit_mood_off_x", "sit_mood_off_y");
    mCloudOffset = Pair(element, "cloud_off_x", "cloud_off_y");
    mPlateOffset = Pair(element, "plate_off_x", "plate_off_y");
    mLegsOffset = Pair(element, "legs_off_x", "legs_off_y");
    mChairOffset = Pair(element, "off_from_chair_x", "off_from_chair_y");
    mSteamOffset = Pair(element, "steam_off_x", "steam_off_y");
    mSitSteamOffset = Pair(element, "sit_steam_off_x", "sit_steam_off_y");
    mSteamRotation = Float(element, "steam_rotation");
    // Index 5 has no name, so its length stays 0.
    for (int i = 0; i < kNoPhase; ++i)
        mPhaseLengths[i] = kPhaseNames[i] ? Float(element, kPhaseNames[i]) : 0.0f;
    mNoiseReaction = Int(element, "noise_reaction");
    mFlirtReaction = Int(element, "flirt_reaction");
    mSitAngrySteam = Int(element, "sit_angry_steam_frame");
    mSitVeryAngrySteam = Int(element, "sit_very_angry_steam_frame");
    mStandAngrySteam = Int(element, "stand_angry_steam_frame");
    mStandVeryAngrySteam = Int(element, "stand_very_angry_steam_frame");
    mFlirtTime = Float(element, "flirt_time");
    mNoiseTime = Float(element, "noise_time");
    mDeliverWindow = Float(element, "deliver_inc_mood_time");
    mPayWindow = Float(element, "pay_inc_mood_time");
    // A mood point is lost every eleventh of the waiting time.
    mPhaseLengths[0] /= 11.0f;
    mPhaseLengths[1] /= 11.0f;
}

void TBWCustomer::ReadShared(TXmlNode* root)
{
    mMoodToOrderDessert = Int(root, "mood_to_order_dessert");
    mCoffeePoints1 = Int(root, "coffee_inc_mood_points1");
    mCoffeePoints2 = Int(root, "coffee_inc_mood_points2");
    mJukeboxPoints = Int(root, "jukebox_inc_mood_points");
    mPoweredJukeboxPoints = Int(root, "powered_jukebox_inc_mood_points");
    mFastServicePoints = Int(root, "fast_service_inc_mood_points");
    mAngrySoundDelay = Float(root, "sound_angry_delay");
    mInteractionDelayMin = Float(root, "interaction_delay_min");
    mInteractionDelayMax = Float(root, "interaction_delay_max");
}

void TBWCustomer::LoadPoses(const TString& folder)
{
    mSteamLeft->SetTexture(LoadAnimation("customers/ear_steam"));
    mSteamRight->SetTexture(LoadAnimation("customers/ear_steam"));
    // Only the left puff is mirrored in X, so the two puffs face opposite ways.
    mSteamLeft->params.flags |= kDrawMirrorX;
    for (int state = 0; state < kStateCount; ++state) {
        for (int level = 0; level < 3; ++level) {
            // States 24 and 25, and poses the kind lacks, leave null entries. UpdateAnimation then
            // sets a null texture for them.
            if (!kPoses[state][level] || !HasPose(mKind, kPoses[state][level]))
                continue;
            TString pose = folder + kPoses[state][level];
            mBodyPoses[state][level] = LoadAnimation(pose);
            mMaskPoses[state][level] = LoadAnimation(pose + "_mask");
        }
    }
    mLegs->SetTexture(LoadAnimation(folder + "legs"));
    mLegsMask->SetTexture(LoadAnimation(folder + "legs_mask"));
    mMoodSprite->SetTexture(LoadAnimation("customers/mood"));
    // The mood sprite's frame is the mood value itself, which starts at 10.
    mMoodSprite->SetCurrentFrame(mMood);
}

void TBWCustomer::Update(float dt)
{
    UpdateSteam();
    UpdateInteraction(dt);
    UpdateHearts(dt);
    SyncAnimation();
    mCloud->Update(dt);
    mPlate->Update(dt);
    // The delay counts down only while very angry, so the angry sound repeats at most once per
    // sound_angry_delay.
    if (mMoodLevel == 2)
        mAngrySoundTimer -= dt;
    // States 25 and kNotStarted stop here: no state work, no angry sound, no snack and no phase
    // timer.
    if (mState >= 25)
        return;
    UpdateStateWork(dt);
    if (mMoodLevel == 2 && mState != 24 && mAngrySoundTimer <= 0) {
        mAngrySoundTimer = mAngrySoundDelay;
        PlaySimSound("audio/sfx/game/people_angry.ogg");
    }
    UpdateSnack();
    // In endless mode the phases run faster by the pace factor. Example: a factor of 1.5 ends a 2
    // s phase after about 1.33 s of real time.
    UpdateTimer(IsEndless() ? dt * Data()->mPaceFactor : dt);
}

void TBWCustomer::SyncAnimation()
{
    // Body and mask play separate copies of the same pose, so the mask is pinned to the body's
    // frame each frame.
    mMask->SetCurrentFrame(mBody->GetCurrentFrame());
}

bool TBWCustomer::HitTest(const TPoint& mouse, const TDrawParams&)
{
    // Not clickable while disabled, while fading in (0), while leaving angry from the queue (1),
    // or from 22 on.
    if (IsDisabled() || mState <= 1 || mState >= 22)
        return false;
    bool hit = false;
    // Standing states 2 to 5 test the standing box at the position. Seated states 6 to 21 test the
    // sitting box moved by the chair offset.
    if (mState >= 2 && mState <= 5)
        hit = PointInPolygon(mouse, mPosition, mStandBox);
    else if (mState >= 6 && mState <= 21)
        hit = PointInPolygon(mouse, mPosition + mChairOffset, mSitBox);
    // Each test passes its result to RaiseHand, whether hit or miss.
    RaiseHand(hit);
    return hit;
}

void TBWCustomer::SetLayer(int layer)
{
    // The body's layer stands in for the last layer set, so repeating the same layer does nothing.
    if (mBody->GetLayer() == layer + 3)
        return;
    // A positive snack layer puts the table item above the body (+6 against +3). Otherwise it goes
    // below the body at +2.
    mTableItem->SetLayer(mSnackLayer > 0 ? layer + 6 : layer + 2);
    mBody->SetLayer(layer + 3);
    mMask->SetLayer(layer + 4);
    mMoodSprite->SetLayer(layer + 5);
    mPlate->SetLayer(layer - 4);
    mCloud->SetLayer(layer + 7);
    // The legs use fixed layers, whatever layer the customer has.
    mLegs->SetLayer(20);
    mLegsMask->SetLayer(21);
    mSteamLeft->SetLayer(layer + 30);
    mSteamRight->SetLayer(layer + 30);
    TBWGameObject::SetLayer(layer);
}

void TBWCustomer::SetPosition(const TVec2& position)
{
    mPosition = position;
    // The chair offset applies from state 6 on, except kNotStarted, which is placed as standing.
    TVec2 chair = mState >= 6 && mState != kNotStarted ? mChairOffset : TVec2(0, 0);
    PlaceSprite(*mBody, position + chair);
    PlaceSprite(*mMask, position + chair);
    bool standing = mState <= 5 || mState == kNotStarted;
    PlaceSprite(*mMoodSprite, position + (standing ? mStandMoodOffset : mSitMoodOffset));
    // Example: standing at (100, 200) with a steam offset of (15, -30) gives puffs at (85, 170)
    // and (115, 170).
    TVec2 left(position.x + chair.x - mSteamOffset.x, position.y + chair.y + mSteamOffset.y);
    TVec2 right(position.x + chair.x + mSteamOffset.x, position.y + chair.y + mSteamOffset.y);
    if (!standing) {
        left = left + mSitSteamOffset;
        right = right + mSitSteamOffset;
    }
    PlaceSprite(*mSteamLeft, left);
    PlaceSprite(*mSteamRight, right);
    PlaceSprite(*mLegs, position + mLegsOffset + chair);
    PlaceSprite(*mLegsMask, position + mLegsOffset + chair);
    mCloud->SetPosition(position + mCloudOffset);
    mPlate->SetPosition(position + mPlateOffset);
    TBWGameObject::SetPosition(position);
}

void TBWCustomer::SetColour(int colour)
{
    mColour = colour;
    UpdateAnimation();
}

void TBWCustomer::UpdateAnimation()
{
    mBody->Die();
    mMask->Die();
    if (mState >= 0 && mState < kStateCount) {
        mBody->SetTexture(mBodyPoses[mState][mMoodLevel]);
        mMask->SetTexture(mMaskPoses[mState][mMoodLevel]);
    }
    // Colours without a tint keep whatever the masks had.
    if (mColour >= 0 && mColour < kTintCount) {
        mMask->params.color = kMaskTints[mColour];
        mLegsMask->params.color = kMaskTints[mColour];
    }
    // The legs show only in the seated states 6 to 23.
    bool seated = mState >= 6 && mState <= 23;
    mLegs->SetVisible(seated);
    mLegsMask->SetVisible(seated);
    mBody->Play("DoAnim");
}

void TBWCustomer::ShowStatePose(int state, int moodLevel)
{
    // The real state and level are restored, so the next UpdateAnimation goes back to the true
    // pose.
    int savedState = mState;
    int savedLevel = mMoodLevel;
    mState = state;
    mMoodLevel = moodLevel;
    UpdateAnimation();
    mState = savedState;
    mMoodLevel = savedLevel;
}

int TBWCustomer::GetBaseState() const
{
    return IsTransient(mState) ? mUnderlyingState : mState;
}

float TBWCustomer::Uniform()
{
    // Scales the raw generator value by a fixed factor. Callers use the result as a fraction:
    // RandomDelay interpolates with it and UpdateHearts compares it with 0.3 and 0.6.
    return static_cast<float>(static_cast<double>(mRandom.Next()) * 2.3283063671497593e-10);
}

float TBWCustomer::RandomDelay()
{
    // Example: a range of 4 to 10 with a fraction of 0.5 gives 7 seconds.
    return mInteractionDelayMin + (mInteractionDelayMax - mInteractionDelayMin) * Uniform();
}

bool TBWCustomer::BodyStopped() const
{
    // One-shot poses are waited on through this before the next state begins.
    return !mBody->IsPlaying(0);
}

void TBWCustomer::SetBodyAlpha(float alpha, bool withLegs)
{
    mBody->params.alpha = mMask->params.alpha = mMoodSprite->params.alpha = alpha;
    if (withLegs)
        mLegs->params.alpha = mLegsMask->params.alpha = alpha;
}

void TBWCustomer::FadeIn(float dt)
{
    // Legs are left out of the fade-in because state 0 does not show them. Reaching full alpha
    // enters state 2.
    float alpha = mBody->params.alpha + kCustomerFadeSpeed * dt;
    if (alpha < 1.0f) {
        SetBodyAlpha(alpha, false);
        return;
    }
    SetBodyAlpha(1.0f, false);
    SetState(2);
}

void TBWCustomer::FadeOut(float dt)
{
    float alpha = mBody->params.alpha - kCustomerFadeSpeed * dt;
    // The steam fades along only while it is puffing.
    bool steam = mSteamLeft->IsPlaying(0);
    if (alpha > 0.0f) {
        SetBodyAlpha(alpha, true);
        if (steam)
            mSteamLeft->params.alpha = mSteamRight->params.alpha = alpha;
        return;
    }
    TLevelData* record = Data() ? &Data()->GetWorkingRecord() : nullptr;
    // In endless mode, a counted customer leaving with mood 0 uses up one allowance, never going
    // below zero.
    if (IsEndless() && mCounts && mMood == 0 && record && record->mEndlessAllowance > 0)
        --record->mEndlessAllowance;
    // If the item of code 2 is still at the table, state 24 waits for it to be taken. Otherwise
    // the customer ends in 25.
    SetState(GetItem().code == kDirtyPlate ? 24 : 25);
    SetBodyAlpha(0.0f, true);
}

void TBWCustomer::UpdateStateWork(float dt)
{
    switch (mState) {
    case 0:
        FadeIn(dt);
        break;
    case 1:
    case 22:
    case 23:
        if (BodyStopped())
            FadeOut(dt);
        break;
    case 4:
    case 5:
        if (BodyStopped())
            SetState(mUnderlyingState);
        break;
    case 7:
        if (BodyStopped())
            RestoreUnderlying();
        break;
    case 9:
        // The delivery window, and the payment window in state 21, run down to 0 and stop there.
        mDeliverWindow = std::max(mDeliverWindow - dt, 0.0f);
        break;
    case 21:
        mPayWindow = std::max(mPayWindow - dt, 0.0f);
        // A pose flagged by mAngryPoseShown plays to its last frame, then the real pose of the
        // state is shown again.
        if (mAngryPoseShown && mBody->GetCurrentFrame() == mBody->GetFrameCount() - 1) {
            UpdateAnimation();
            mAngryPoseShown = false;
        }
        break;
    case 24:
        if (GetItem().code == 0)
            SetState(25);
        break;
    case 18:
        mTransientCountdown -= dt;
        // When the flirt ends, a new delay is drawn, the underlying state comes back, the flirt
        // reaction is added to the mood, and the glad seated pose 7 plays.
        if (mTransientCountdown <= 0) {
            mInteractionTimer = RandomDelay();
            RestoreUnderlying();
            GainMood(mFlirtReaction);
            SetState(7);
        }
        break;
    case 19:
        mHeartInterval -= dt;
        // Reuses mHeartInterval to emit two noise effects every 0.3 s: one at the seated mood
        // offset and one 45 units below it.
        if (mHeartInterval <= 0) {
            mHeartInterval = kNoiseInterval;
            TVec2 mouth = mPosition + mSitMoodOffset;
            new TBWFXNoise(mouth, true);
            new TBWFXNoise(mouth + TVec2(0, 45), false);
        }
        mTransientCountdown -= dt;
        if (mTransientCountdown <= 0) {
            mInteractionTimer = RandomDelay();
            RestoreUnderlying();
        }
        break;
    case 20:
        // The neighbour's reaction ends with its animation, and it loses mNoiseReaction mood
        // points.
        if (BodyStopped()) {
            RestoreUnderlying();
            LoseMood(mNoiseReaction);
        }
        break;
    default:
        break;
    }
}

void TBWCustomer::UpdateSnack()
{
    // States 11, 15 and 16 all use the sit_eat_donut pose, so the anchor is read from state 11 at
    // mood level 0.
    bool eatsSnack = mState == 11 || mState == 15 || mState == 16;
    int x = 0;
    int y = 0;
    const auto& pose = mBodyPoses[11][0];
    // The item follows the body position plus the "donut" anchor of the current frame. Without an
    // anchor it is hidden.
    if (eatsSnack && pose && pose->GetAnchor(mBody->GetCurrentFrame(), "donut", &x, &y)) {
        TVec3 body = mBody->params.transform[2];
        mTableItem->SetPosition(TVec2(body.x + static_cast<float>(x), body.y + static_cast<float>(y)));
        mTableItem->SetVisible(true);
        return;
    }
    mTableItem->SetVisible(false);
}

void TBWCustomer::UpdateHearts(float dt)
{
    if (mHeartsPending <= 0)
        return;
    mHeartInterval -= dt;
    if (mHeartInterval > 0)
        return;
    --mHeartsPending;
    mHeartInterval = kHeartInterval;
    // Two draws: the first picks the curve (below 0.3 gives curve 2, below 0.6 curve 1, otherwise
    // 3, so 0.45 gives 1), and the second shifts the heart sideways by between -20 and 20.
    float pick = Uniform();
    float shift = 40.0f * Uniform() - 20.0f;
    int curve = pick < 0.3f ? 2 : (pick < 0.6f ? 1 : 3);
    TVec2 head = mPosition + (mState < 6 ? mStandHeadOffset : mSitHeadOffset) + TVec2(shift, 0);
    new TBWFXHippieHeart(head, TString::Format("config/curves/fx_hippie_heart%d.xml", curve));
}

void TBWCustomer::UpdateSteam()
{
    // The puffs are visible exactly while they play.
    bool puffing = mSteamLeft->IsPlaying(0);
    mSteamLeft->SetVisible(puffing);
    mSteamRight->SetVisible(puffing);
    if (mMoodLevel == 0)
        return;
    bool veryAngry = mMoodLevel == 2;
    // Standing state 2 uses the standing steam frames. The seated waiting states 6, 9, 10 and 21
    // use the seated ones. Any other state makes no steam.
    if (mState == 2)
        mSteamFrame = veryAngry ? mStandVeryAngrySteam : mStandAngrySteam;
    else if (mState == 6 || mState == 9 || mState == 10 || mState == 21)
        mSteamFrame = veryAngry ? mSitVeryAngrySteam : mSitAngrySteam;
    else
        return;
    // Puffing starts when the body reaches the configured frame and is not already puffing, so one
    // pass of that frame starts at most one puff.
    if (mBody->GetCurrentFrame() == mSteamFrame && !puffing) {
        mSteamLeft->Play("DoAnim");
        mSteamRight->Play("DoAnim");
        mSteamLeft->SetVisible(true);
        mSteamRight->SetVisible(true);
    }
}

void TBWCustomer::UpdateInteraction(float dt)
{
    // Only kinds 3, 7 and 8 interact, and only in states 9, 10 and 21.
    if (mKind != 3 && mKind != 7 && mKind != 8)
        return;
    if (mState != 9 && mState != 10 && mState != 21)
        return;
    mInteractionTimer -= dt;
    if (mInteractionTimer > 0)
        return;
    mInteractionTimer = RandomDelay();
    // Kind 3 always makes noise. Kinds 7 and 8 flirt when a neighbour is a partner and make noise
    // otherwise.
    if (mKind != 3) {
        bool right = IsFlirtPartner(mRightNeighbour);
        bool left = IsFlirtPartner(mLeftNeighbour);
        if (right)
            mRightNeighbour->StartFlirt();
        if (left)
            mLeftNeighbour->StartFlirt();
        if (right || left) {
            SetState(18);
            return;
        }
    }
    NoiseAround();
}

void TBWCustomer::NoiseAround()
{
    for (TBWCustomer* neighbour : {mRightNeighbour, mLeftNeighbour})
        if (neighbour && neighbour->mNoiseReaction != 0)
            neighbour->SetState(20);
    SetState(19);
}

bool TBWCustomer::IsFlirtPartner(const TBWCustomer* other) const
{
    // A partner is a kind-7 and kind-8 pair, in either order.
    return other && ((mKind == 7 && other->mKind == 8) || (mKind == 8 && other->mKind == 7));
}

void TBWCustomer::StartFlirt()
{
    TBWCustomer* customer = this;
    // Goes left in this loop and right by recursion. It stops at a customer with a zero flirt
    // reaction or one already in state 18, which also keeps the chain from coming back on itself.
    // Example: for neighbours A, B, C started at B, B then C flirt, C sees B already in 18, and
    // B's loop moves on to A.
    while (customer && customer->mFlirtReaction != 0 && customer->mState != 18) {
        customer->mInteractionTimer = customer->RandomDelay();
        customer->SetState(18);
        if (customer->IsFlirtPartner(customer->mRightNeighbour))
            customer->mRightNeighbour->StartFlirt();
        customer = customer->IsFlirtPartner(customer->mLeftNeighbour) ? customer->mLeftNeighbour : nullptr;
    }
}
