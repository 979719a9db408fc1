/*
 * Declares the guest and its numbered states: 0 to 25 index the pose tables, and kNotStarted (26)
 * lies outside them. The public flags and neighbour pointers are set by other code and read by the
 * state logic. The pose tables, mood and phase timers live in private members that Update and the
 * state helpers share. Init may only run after SetKind, because the config entry, poses and
 * interactions all depend on the kind.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/base/random.h"
#include "engine/base/string.h"
#include "game/sim/bwgameobject.h"

class TAnimatedSprite;
class TAnimatedTexture;
class TBWCloud;
class TBWCustomerItem;
class TBWPlate;
class TXmlNode;

// Plays a game sound when the audio manager runs.
void PlaySimSound(const char* name);

// One guest: it arrives in the queue, is dragged with its group, sits down, reads the menu,
// orders, eats, may want dessert, pays and leaves, its patience (the mood) falling all the while.
class TBWCustomer : public TBWGameObject {
public:
    // States 0 to 25 each have a row of poses. kNotStarted equals the count, so it has no pose.
    static constexpr int kStateCount = 26;
    static constexpr int kNotStarted = 26;
    // Thirteen phase lengths. kNoPhase as a timer index means no phase runs.
    static constexpr int kNoPhase = 13;

    TBWCustomer();
    ~TBWCustomer() override;

    int GetType() override { return 11; }
    // Call once the kind is set.
    void Init() override;
    void Update(float dt) override;
    bool HitTest(const TPoint& mouse, const TDrawParams& params) override;
    void SetLayer(int layer) override;
    bool SetItem(TItemInfo item) override;
    TItemInfo GetItem() override;
    void SetPosition(const TVec2& position) override;
    void SetColour(int colour) override;
    void SyncAnimation() override;

    void SetState(int state);
    int GetState() const { return mState; }
    // Transient states (glad, flirt, noise) answer the state they return to.
    int GetBaseState() const;
    int GetUnderlyingState() const { return mUnderlyingState; }
    void SetTimer(int index);
    void UpdateTimer(float dt);
    void GainMood(int points);
    void LoseMood(int points);
    void UpdateMoodLevel();
    void JukeboxMoodUp();
    void RaiseHand(bool on);
    void PlaceOrder();
    void PutOrderOnPlate();
    void UpdateAnimation();
    void ShowStatePose(int state, int moodLevel);
    void SetCloudBlink(bool on);
    bool IsCloudBlinking() const;
    bool IsFlirtPartner(const TBWCustomer* other) const;
    void StartFlirt();

    int GetMood() const { return mMood; }
    int GetMoodLevel() const { return mMoodLevel; }
    int GetKind() const { return mKind; }
    void SetKind(int kind) { mKind = kind; }
    // The index must be 0 to 3 and is not checked.
    int GetOrderPart(int index) const { return mOrderParts[index]; }
    void SetOrderPart(int index, int code) { mOrderParts[index] = code; }
    bool HasDessertWish() const { return mDessertWish; }
    void SetDessertWish(bool on) { mDessertWish = on; }
    int GetPrice() const { return mPrice; }
    int GetTimerIndex() const { return mTimerIndex; }
    float GetTimerValue() const { return mTimerValue; }
    TBWPlate* GetPlate() const { return mPlate.get(); }
    TBWCloud* GetCloud() const { return mCloud.get(); }
    TBWCustomerItem* GetTableItem() const { return mTableItem.get(); }
    const std::shared_ptr<TAnimatedSprite>& GetBody() const { return mBody; }
    const std::shared_ptr<TAnimatedSprite>& GetMask() const { return mMask; }
    const std::shared_ptr<TAnimatedSprite>& GetLegs() const { return mLegs; }
    const std::shared_ptr<TAnimatedSprite>& GetMoodSprite() const { return mMoodSprite; }

    bool mCounts = true;           // its exit counts in the level record
    bool mFrozen = false;          // patience freeze of the tutorials and the queue
    bool mFrozenByPlace = false;   // the heroine is on her way with its order
    bool mHappySound = true;
    bool mHoldPay = false;         // a tutorial keeps it waiting for dessert
    // Not owned. Flirting and noise reach only these two customers directly, and flirting spreads
    // further through theirs.
    TBWCustomer* mLeftNeighbour = nullptr;
    TBWCustomer* mRightNeighbour = nullptr;

private:
    void ReadKind(TXmlNode* element);
    void ReadShared(TXmlNode* root);
    void LoadPoses(const TString& folder);
    void EnterState(int state);
    void EnterEating(int phase, int state);
    void LeaveAngry(bool fromQueue);
    void EndMeal();
    void UpdateStateWork(float dt);
    void UpdateInteraction(float dt);
    void UpdateHearts(float dt);
    void UpdateSteam();
    void UpdateSnack();
    void FadeIn(float dt);
    void FadeOut(float dt);
    void SaveUnderlyingState(int state);
    void RestoreUnderlying();
    void NoiseAround();
    float RandomDelay();
    float Uniform();
    void SetBodyAlpha(float alpha, bool withLegs);
    bool BodyStopped() const;
    void HideFigure();
    bool TakeOrder(const TItemInfo& item);
    bool TakePayment();
    static bool IsGladOrHandState(int state);
    static int OrderWish(int order);

    using TPoseTable = std::array<std::array<std::shared_ptr<TAnimatedTexture>, 3>, kStateCount>;
    TPoseTable mBodyPoses;
    TPoseTable mMaskPoses;
    std::shared_ptr<TAnimatedSprite> mBody, mMask, mLegs, mLegsMask, mSteamLeft, mSteamRight;
    // Starts at kNotStarted, so the first SetState always differs from it.
    int32_t mState = kNotStarted;
    int32_t mMoodLevel = 0;
    int32_t mKind = 0;
    // The state that transient states return to. GetBaseState answers it while a transient state
    // runs.
    int32_t mUnderlyingState = kNotStarted;
    int32_t mSavedTimerIndex = kNoPhase;
    float mSavedTimerValue = 0;
    TVec2 mLegsOffset, mStandMoodOffset, mSitMoodOffset, mChairOffset, mSteamOffset, mSitSteamOffset;
    float mSteamRotation = 0;
    TVec2 mStandHeadOffset, mSitHeadOffset;
    std::shared_ptr<TAnimatedSprite> mMoodSprite;
    // Mood points, starting at 10. The mood sprite shows the frame of the same number.
    int32_t mMood = 10;
    int32_t mCoffeePoints1 = 0, mCoffeePoints2 = 0, mJukeboxPoints = 0, mPoweredJukeboxPoints = 0;
    int32_t mFastServicePoints = 0;
    int32_t mMoodToOrderDessert = 0;
    int32_t mHeartsPending = 0;
    // Seconds per phase. Entries 0 and 1 hold seconds per mood point after ReadKind.
    std::array<float, kNoPhase> mPhaseLengths{};
    int32_t mTimerIndex = kNoPhase;
    float mTimerValue = 0;
    float mDeliverWindow = 0, mPayWindow = 0;
    float mInteractionTimer = 0;
    std::unique_ptr<TBWCloud> mCloud;
    std::unique_ptr<TBWPlate> mPlate;
    std::unique_ptr<TBWCustomerItem> mTableItem;
    TVec2 mCloudOffset, mPlateOffset;
    std::array<int32_t, 4> mOrderParts{};
    int32_t mEatingState = 12;
    bool mDessertWish = false;
    int32_t mPrice = 0;
    // Above zero, the table item is drawn above the body. Otherwise it is drawn below it.
    int32_t mSnackLayer = -1;
    TPolygon mStandBox, mSitBox;
    float mAngrySoundDelay = 0, mAngrySoundTimer = 0;
    int32_t mSteamFrame = 0;
    int32_t mSitAngrySteam = 0, mSitVeryAngrySteam = 0, mStandAngrySteam = 0, mStandVeryAngrySteam = 0;
    float mInteractionDelayMin = 0, mInteractionDelayMax = 0;
    int32_t mFlirtReaction = 0, mNoiseReaction = 0;
    float mFlirtTime = 0, mNoiseTime = 0;
    float mTransientCountdown = 0;
    // Shared by the heart spawns and the noise effects of state 19.
    float mHeartInterval = 0;
    bool mAngryPoseShown = false;
    // Seeded per customer in the constructor, and drawn from for delays and hearts.
    TRandom mRandom;
};
