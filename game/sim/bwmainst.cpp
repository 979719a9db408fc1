/*
 * A cooking station on one side of the kitchen takes a raw item from the heroine, cooks it, holds
 * it ready, lets it burn and then shows it burnt. The constructor builds the pot, lid, item,
 * progress bar and steam sprites, reads timings and offsets from the side's config (shortened once
 * by the station's upgrade), registers the sprites and starts empty. SetState does the entry work
 * of each phase, and Update runs that phase's countdown in mPhaseTimer while AdvanceBar steps the
 * twelve-frame bar using mFrameStep and mFrameCountdown. A super flame's turbo speeds up cooking
 * only. CopyStateFrom lets a replacement station take over in the middle of a phase.
 */
#include "game/sim/bwmainst.h"

#include <algorithm>

#include "engine/files/xmlnode.h"
#include "engine/graphics/animatedsprite.h"
#include "engine/platform/platform.h"
#include "game/app/userdata.h"
#include "game/sim/bezierfunctionunion.h"
#include "game/sim/bwlevel.h"
#include "game/sim/kitchenparts.h"

namespace {

struct TSideCode {
    int raw;
    int cooked;
    int burnt;
    const char* suffix;
};

// Per side, the raw, cooked and burnt item codes of its three dishes and their texture suffix; a
// station accepts only its own side's raw codes.
const TSideCode kLeftCodes[] = {{12, 1000, 18, "01"}, {13, 2000, 19, "02"}, {14, 5000, 20, "03"}};
const TSideCode kRightCodes[] = {{15, 10000, 21, "01"}, {16, 20000, 22, "02"}, {17, 50000, 23, "03"}};

// The progress bars have twelve frames; a step is the time between two of them.
constexpr float kBarSteps = 11.2f;
// Burning shows its first red frame at once and needs this long before the bar starts moving.
constexpr float kBurnLead = 7.0f;
constexpr int kLastBarFrame = 11;
constexpr float kWarningTime = 5.0f;

const TSideCode (&Codes(bool left))[3]
{
    return left ? kLeftCodes : kRightCodes;
}

int Restaurant()
{
    TUserData* data = TUserData::Get();
    // Without user data the station falls back to restaurant 1.
    return data ? static_cast<int>(data->mRestaurant) : 1;
}

TString SideFolder(bool left, int restaurant)
{
    return TString::Format("restaurants/%d/objects/%s/", restaurant, left ? "main_left" : "main_right");
}

std::shared_ptr<TAnimatedSprite> Effect(const TString& texture, bool gameClock)
{
    auto sprite = TAnimatedSprite::Create(0);
    // Effects on the game clock follow the game's time; the progress bars are built without it.
    if (gameClock)
        sprite->SetClock(kitchen::GameClock());
    sprite->SetTexture(kitchen::TextureCopy(texture));
    sprite->SetVisible(false);
    return sprite;
}

void Restart(TAnimatedSprite& sprite)
{
    // Die followed by Play restarts the animation from its start instead of resuming it.
    sprite.Die();
    sprite.Play("DoAnim");
    sprite.SetVisible(true);
}

void Halt(TAnimatedSprite& sprite)
{
    sprite.Stop();
    sprite.SetVisible(false);
}

}  // namespace

TBWMainSt::TBWMainSt(int number, bool left) : mLeft(left), mNumber(number)
{
    TPlatform* platform = GetPlatform();
    // Seeds with 0 when there is no platform.
    mRandom.Seed(platform ? platform->GetRandom() : 0);
    Init();
    if (TSpriteHolder* holder = TSpriteHolder::Get()) {
        for (const auto& sprite : Sprites())
            holder->AddSprite(sprite);
    }
    SetState(kEmpty);
}

TBWMainSt::~TBWMainSt()
{
    // Releases every sprite Sprites lists, the oil included when it exists.
    for (const auto& sprite : Sprites())
        kitchen::ReleaseSprite(sprite);
}

std::vector<std::shared_ptr<TSprite>> TBWMainSt::Sprites() const
{
    std::vector<std::shared_ptr<TSprite>> sprites = {mStation, mBakeware, mItemSprite, mProgressBack,
        mCookEffect, mProgressGreen, mProgressRed, mLid, mSteam, mBadSteam, mTurboEffect};
    // Oil exists only for the left side of restaurants 1 and 5.
    if (mOil)
        sprites.push_back(mOil);
    return sprites;
}

void TBWMainSt::Init()
{
    mBlinkCurve.reset(TBezierFunctionUnion::Create("config/curves/fx_progress_blink.xml"));
    mBlinkCurve->Start(false);
    CreateSprites();
    ReadConfig();
}

int TBWMainSt::Upgrade() const
{
    int first = mLeft ? TBWLevel::kMainLeft1 : TBWLevel::kMainRight1;
    // Station numbers ending in 2 (102, 202) read the side's second flag; the others read the
    // first.
    return kitchen::Upgrade(mNumber % 10 == 2 ? first + 1 : first);
}

// The television cafe cooks on the first cafe's stoves, with its own food.
void TBWMainSt::CreateSprites()
{
    const int restaurant = Restaurant();
    const TString folder = SideFolder(mLeft, restaurant == 5 ? 1 : restaurant);
    const TString items = SideFolder(mLeft, restaurant);
    const bool upgraded = Upgrade() > 1;
    // The sprite follows the upgrade, not the number: station 201 with an upgrade above 1 draws
    // "station102", while 202 draws "station202".
    const char* station = mNumber % 10 == 2 ? (upgraded ? "station202" : "station201")
                                            : (upgraded ? "station102" : "station101");
    mStation = TSprite::Create(0, kitchen::Texture(folder + station));
    mBakeware = TSprite::Create(0, kitchen::Texture(folder + "bakeware"));
    if (mLeft && (restaurant == 1 || restaurant == 5)) {
        mOil = TSprite::Create(0, kitchen::Texture("restaurants/1/objects/main_left/oil"));
        mOil->SetVisible(false);
    }
    mItemSprite = TSprite::Create(0);
    mItemSprite->SetVisible(false);
    mProgressBack = TSprite::Create(0, kitchen::Texture("progress/progress_back"));
    mProgressBack->SetVisible(false);
    mCookEffect = Effect("restaurants/cook_effect", true);
    mProgressGreen = Effect("progress/progress_green", false);
    mProgressRed = Effect("progress/progress_red", false);
    mLid = TSprite::Create(0, kitchen::Texture(folder + "lid"));
    mSteam = Effect("restaurants/steam", true);
    mBadSteam = Effect("restaurants/steam_bad", true);
    mTurboEffect = Effect("restaurants/effect_turbo", true);
    // Item textures are keyed by item code, so one map serves the raw, cooked and burnt stages.
    for (const TSideCode& code : Codes(mLeft)) {
        mItemTextures[code.raw] = kitchen::Texture(items + "item_raw" + code.suffix);
        mItemTextures[code.burnt] = kitchen::Texture(items + "item_bad" + code.suffix);
        mItemTextures[code.cooked] = kitchen::Texture(items + "item" + code.suffix);
    }
}

void TBWMainSt::ReadConfig()
{
    TXmlNode* root = kitchen::ConfigElement(mLeft ? "config/%d/o_main_left.xml" : "config/%d/o_main_right.xml",
        mLeft ? "main_left" : "main_right");
    TXmlNode* common = root ? root->FindChild("common") : nullptr;
    // Per-station offsets come from the node named after the number, such as "station201".
    TXmlNode* station = root ? root->FindChild(TString::Format("station%d", mNumber).CStr()) : nullptr;
    // Timings are keyed by raw code, so GetCookTime and the phase entries look them up by the dish
    // on the stove.
    for (const TSideCode& code : Codes(mLeft)) {
        TTimes& times = mTimes[code.raw];
        times.cook = kitchen::FloatOf(common, (TString("cook_time_item") + code.suffix).CStr());
        times.bad = kitchen::FloatOf(common, (TString("bad_time_item") + code.suffix).CStr());
        times.readyWait = kitchen::FloatOf(common, (TString("ready_wait_time_item") + code.suffix).CStr());
    }
    mWarningDelay = kitchen::FloatOf(common, "sound_to_bad_delay");
    mTimeDecrease = kitchen::FloatOf(common, "upg_time_decrease");
    mTurboSpeed = kitchen::FloatOf(common, "super_flame_speed");
    ReadPointerOffsets(common);
    ReadPolygon(root ? root->FindChild("bbox_station") : nullptr, mPolygon);
    mBakewareOffset = kitchen::PointOf(station, "bakeware_pos_off_x", "bakeware_pos_off_y");
    mCookEffectOffset = kitchen::PointOf(station, "cook_effect_pos_off_x", "cook_effect_pos_off_y");
    mSteamOffset = kitchen::PointOf(station, "steam_pos_off_x", "steam_pos_off_y");
    mSteamBadOffset = kitchen::PointOf(station, "steam_bad_pos_off_x", "steam_bad_pos_off_y");
    mLidOffset = kitchen::PointOf(station, "lid_pos_off_x", "lid_pos_off_y");
    mItemOffset = kitchen::PointOf(station, "item_pos_off_x", "item_pos_off_y");
    mProgressOffset = kitchen::PointOf(station, "progress_pos_off_x", "progress_pos_off_y");
    mTurboOffset = kitchen::PointOf(station, "turbo_effect_off_x", "turbo_effect_off_y");
    // The upgrade shortening is applied once, after the timings are read.
    if (Upgrade() > 1)
        ApplySpeedUp();
    kitchen::PlaceObject(*this, station);
}

void TBWMainSt::ApplySpeedUp()
{
    // Cooking gets shorter while ready and burning get longer by the same amount: cook 10, bad 15
    // and decrease 2 become 8 and 17.
    for (auto& [raw, times] : mTimes) {
        times.cook -= mTimeDecrease;
        times.bad += mTimeDecrease;
        times.readyWait += mTimeDecrease;
    }
}

float TBWMainSt::GetCookTime(int raw) const
{
    auto found = mTimes.find(raw);
    // A raw code without timings gives 0.
    return found == mTimes.end() ? 0.0f : found->second.cook;
}

void TBWMainSt::SetLayer(int layer)
{
    // Stacking order from the bottom: station, bakeware, oil, item, then bar back with cook
    // effect, the bars, the lid, and the steam, turbo and object itself on top.
    mStation->SetLayer(layer);
    mBakeware->SetLayer(layer + 1);
    if (mOil)
        mOil->SetLayer(layer + 2);
    mItemSprite->SetLayer(layer + 3);
    mProgressBack->SetLayer(layer + 4);
    mCookEffect->SetLayer(layer + 4);
    mProgressGreen->SetLayer(layer + 5);
    mProgressRed->SetLayer(layer + 5);
    mLid->SetLayer(layer + 6);
    mSteam->SetLayer(layer + 7);
    mBadSteam->SetLayer(layer + 7);
    mTurboEffect->SetLayer(layer + 7);
    TBWGameObject::SetLayer(layer + 7);
}

void TBWMainSt::SetPosition(const TVec2& position)
{
    TBWGameObject::SetPosition(position);
    kitchen::PlaceSprite(*mStation, position);
    kitchen::PlaceSprite(*mBakeware, position + mBakewareOffset);
    if (mOil)
        kitchen::PlaceSprite(*mOil, position + mItemOffset);
    kitchen::PlaceSprite(*mItemSprite, position + mItemOffset);
    for (TSprite* bar : {mProgressBack.get(), static_cast<TSprite*>(mProgressGreen.get()),
             static_cast<TSprite*>(mProgressRed.get())})
        kitchen::PlaceSprite(*bar, position + mProgressOffset);
    kitchen::PlaceSprite(*mCookEffect, position + mCookEffectOffset);
    kitchen::PlaceSprite(*mLid, position + mLidOffset);
    kitchen::PlaceSprite(*mSteam, position + mSteamOffset);
    kitchen::PlaceSprite(*mBadSteam, position + mSteamBadOffset);
    kitchen::PlaceSprite(*mTurboEffect, position + mTurboOffset);
}

void TBWMainSt::SetTint(float r, float g, float b, float a)
{
    // Only the station, bakeware and lid take the tint; the item, bars and effects keep their
    // colours.
    for (TSprite* sprite : {mStation.get(), mBakeware.get(), mLid.get()})
        sprite->params.color = TColor(r, g, b, a);
}

bool TBWMainSt::HitTest(const TPoint& mouse, const TDrawParams&)
{
    // A disabled station is never hit.
    return !mDisabled && PointInPolygon(mouse, mPosition, mPolygon);
}

bool TBWMainSt::SetItem(TItemInfo item)
{
    // Code 0 empties the station in any state and always succeeds.
    if (item.code == 0) {
        PutItem(TItemInfo());
        SetState(kEmpty);
        return true;
    }
    // A busy station refuses a new item.
    if (mState != kEmpty)
        return false;
    for (const TSideCode& code : Codes(mLeft)) {
        if (code.raw == item.code) {
            mRawCode = code.raw;
            mCookedCode = code.cooked;
            mBurntCode = code.burnt;
            PutItem(TItemInfo{0, false, code.raw});
            SetState(kCooking);
            return true;
        }
    }
    return false;
}

bool TBWMainSt::Interact(TItemInfo* hand1, TItemInfo* hand2, bool testOnly)
{
    // A cooking station answers true without taking anything from the hands.
    if (mState == kCooking)
        return true;
    if (mState != kEmpty)
        return false;
    // The first hand is tried before the second, and the first raw item of this side wins.
    for (TItemInfo* hand : {hand1, hand2}) {
        const bool raw = std::any_of(std::begin(Codes(mLeft)), std::end(Codes(mLeft)),
            [hand](const TSideCode& code) { return code.raw == hand->code; });
        if (!raw)
            continue;
        const TItemInfo item = *hand;
        *hand = TItemInfo();
        if (!testOnly)
            SetItem(item);
        return true;
    }
    return false;
}

void TBWMainSt::PutItem(const TItemInfo& item)
{
    mItem = item;
    auto found = mItemTextures.find(item.code);
    // An item without a texture, such as the empty one, hides the item sprite instead of drawing a
    // stale one.
    if (found == mItemTextures.end() || !found->second) {
        mItemSprite->SetVisible(false);
        return;
    }
    mItemSprite->SetTexture(found->second);
    mItemSprite->SetVisible(true);
}

void TBWMainSt::SetState(int state)
{
    // Setting the current state again does nothing, so timers and effects are not restarted.
    if (state == mState)
        return;
    mState = state;
    switch (state) {
    case kEmpty:
        mPhaseTimer = 0;
        PutItem(TItemInfo());
        mProgressGreen->SetVisible(false);
        mProgressRed->SetVisible(false);
        mProgressBack->SetVisible(false);
        Halt(*mCookEffect);
        Halt(*mSteam);
        Halt(*mBadSteam);
        mLid->SetVisible(true);
        if (mOil)
            mOil->SetVisible(false);
        break;
    case kCooking:
        EnterCooking();
        break;
    case kReady:
        // The ready phase lasts the dish's ready wait and shows the cooked item with a full green
        // bar.
        mPhaseTimer = mTimes[mRawCode].readyWait;
        mLid->SetVisible(false);
        mProgressBack->SetVisible(true);
        mProgressGreen->SetVisible(true);
        PutItem(TItemInfo{0, true, mCookedCode});
        kitchen::PlaySound(mLeft ? "audio/sfx/game/boiling_pot_station_ready.ogg"
                                 : "audio/sfx/game/frying_pan_station_ready.ogg");
        break;
    case kBurning:
        EnterBurning();
        break;
    case kBurnt:
        mPhaseTimer = 0;
        PutItem(TItemInfo{0, false, mBurntCode});
        mProgressRed->SetVisible(false);
        mProgressGreen->SetVisible(false);
        mProgressBack->SetVisible(false);
        Halt(*mSteam);
        Restart(*mBadSteam);
        mLid->SetVisible(false);
        break;
    default:
        break;
    }
}

void TBWMainSt::EnterCooking()
{
    mPhaseTimer = mTimes[mRawCode].cook;
    // The timer is split into 11.2 bar steps: a cook time of 22.4 gives a step of 2, so frame 11
    // shows at 22 seconds, 0.4 before the dish is ready.
    mFrameStep = mFrameCountdown = mPhaseTimer / kBarSteps;
    mProgressFrame = 0;
    mBlinkCurve->Start(false);
    SetBarScale(1.0f, *mProgressGreen);
    mProgressGreen->SetCurrentFrame(0);
    mProgressGreen->SetVisible(true);
    mProgressBack->SetVisible(true);
    Restart(*mCookEffect);
    mLid->SetVisible(true);
    if (mOil)
        mOil->SetVisible(true);
    // Adds a random variant, offset by 1, to the sound's name.
    kitchen::PlaySound(CookingSound(mLeft, Restaurant(), 1 + mRandom.NextInt(0, 1)).CStr());
}

void TBWMainSt::EnterBurning()
{
    mPhaseTimer = mTimes[mRawCode].bad;
    // Burning starts on frame 1 and spreads the rest of the bar over the time after the lead: a
    // bad time of 29.4 gives a step of (29.4 - 7) / 11.2 = 2.
    mFrameStep = mFrameCountdown = (mPhaseTimer - kBurnLead) / kBarSteps;
    mProgressFrame = 1;
    Restart(*mSteam);
    Halt(*mCookEffect);
    mBlinkCurve->Start(false);
    SetBarScale(1.0f, *mProgressRed);
    mProgressRed->SetCurrentFrame(1);
    mProgressRed->SetVisible(true);
    mProgressGreen->SetVisible(false);
    mProgressBack->SetVisible(true);
    mLid->SetVisible(false);
    PutItem(TItemInfo{0, false, mCookedCode});
    // With the countdown at zero the first warning sounds as soon as the last seconds begin.
    mWarningCountdown = 0;
}

TString TBWMainSt::CookingSound(bool left, int restaurant, int variant)
{
    static const char* const kLeft[] = {"cook_deep_fryer", "cook_frying_pan", "cook_boiling", "cook_boiling",
        "cook_deep_fryer"};
    static const char* const kRight[] = {"cook_grill", "cook_grill", "cook_frying_pan", "cook_frying_pan",
        "cook_grill"};
    // Restaurants outside 1 to 5 are clamped: left side, restaurant 3, variant 2 gives
    // "audio/sfx/game/cook_boiling2.ogg".
    const int index = std::clamp(restaurant, 1, 5) - 1;
    return TString::Format("audio/sfx/game/%s%d.ogg", left ? kLeft[index] : kRight[index], variant);
}

void TBWMainSt::StartTurbo()
{
    mTurbo = true;
    mTurboEffect->SetVisible(true);
    mTurboEffect->Play("DoAnim");
}

void TBWMainSt::EndTurbo()
{
    mTurbo = false;
    Halt(*mTurboEffect);
}

void TBWMainSt::Update(float dt)
{
    // While turbo is on, the effect is replayed whenever it stops, so it loops.
    if (mTurbo && !mTurboEffect->IsPlaying(0))
        mTurboEffect->Play("DoAnim");
    if (mState == kCooking)
        UpdateCooking(dt);
    else if (mState == kReady)
        UpdateReady(dt);
    else if (mState == kBurning)
        UpdateBurning(dt);
}

// At most one frame per update, so a step shorter than a frame only holds the bar back.
void TBWMainSt::AdvanceBar(TAnimatedSprite& bar, float dt)
{
    mFrameCountdown -= dt;
    if (mFrameCountdown > 0)
        return;
    ++mProgressFrame;
    // Adding the step keeps any overshoot: a countdown of -0.3 with a step of 2 becomes 1.7.
    mFrameCountdown += mFrameStep;
    // Frames past the last are still counted but not shown; the burning phase blinks from the last
    // frame on.
    if (mProgressFrame <= kLastBarFrame)
        bar.SetCurrentFrame(mProgressFrame);
}

void TBWMainSt::Blink(TSprite& bar, float dt)
{
    mBlinkCurve->Advance(dt);
    SetBarScale(mBlinkCurve->GetValue("scale", 1.0f), bar);
    if (mBlinkCurve->IsFinished())
        mBlinkCurve->Start(false);
}

void TBWMainSt::UpdateCooking(float dt)
{
    // Turbo scales both the bar and the timer, and only while cooking.
    if (mTurbo)
        dt *= mTurboSpeed;
    AdvanceBar(*mProgressGreen, dt);
    mPhaseTimer -= dt;
    if (mPhaseTimer > 0)
        return;
    mPhaseTimer = 0;
    SetState(kReady);
    // The turbo ends with the cooking phase, so ready and burning run at normal speed.
    EndTurbo();
}

void TBWMainSt::UpdateReady(float dt)
{
    Blink(*mProgressGreen, dt);
    mPhaseTimer -= dt;
    if (mPhaseTimer > 0)
        return;
    mPhaseTimer = 0;
    // With the hold set the dish stays ready, its timer resting at zero.
    if (!mHoldReady)
        SetState(kBurning);
}

void TBWMainSt::UpdateBurning(float dt)
{
    AdvanceBar(*mProgressRed, dt);
    mPhaseTimer -= dt;
    if (mProgressFrame >= kLastBarFrame)
        Blink(*mProgressRed, dt);
    if (mPhaseTimer <= 0) {
        mPhaseTimer = 0;
        // With the hold set the dish keeps burning at zero and never turns burnt.
        if (!mHoldBurning)
            SetState(kBurnt);
    } else if (mPhaseTimer <= kWarningTime) {
        mWarningCountdown -= dt;
        if (mWarningCountdown <= 0) {
            mWarningCountdown = mWarningDelay;
            kitchen::PlaySound("audio/sfx/game/mstation_to_bad.ogg");
        }
    }
}

void TBWMainSt::SetBarScale(float scale, TSprite& bar)
{
    kitchen::SetScale(bar, scale);
}

// A station that was cooking keeps its raw item, which the new one shows as well.
void TBWMainSt::CopyStateFrom(TBWMainSt* source)
{
    mBurntCode = source->mBurntCode;
    mCookedCode = source->mCookedCode;
    mRawCode = source->mRawCode;
    // The source's state is entered first, so that its entry work runs, and the timers copied
    // below then overwrite the ones that entry set.
    SetState(source->mState);
    if (mState == kCooking)
        PutItem(source->mItem);
    mProgressFrame = source->mProgressFrame;
    // The copied frame may run past the last one; the bars show it clamped to frame 11.
    const int shown = std::min(mProgressFrame, kLastBarFrame);
    mProgressGreen->SetCurrentFrame(shown);
    mProgressRed->SetCurrentFrame(shown);
    mWarningDelay = source->mWarningDelay;
    mWarningCountdown = source->mWarningCountdown;
    mPhaseTimer = source->mPhaseTimer;
    mFrameCountdown = source->mFrameCountdown;
}
