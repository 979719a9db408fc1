#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/base/random.h"
#include "engine/base/string.h"
#include "game/sim/bwgameobject.h"

class TAnimatedSprite;
class TBezierFunctionUnion;
class TTexture;

// A cooking station, a pan or pot on one side of the kitchen: the heroine puts a raw item of its
// side in, it cooks for a configured time, holds the product ready for a while, then lets it burn
// and finally turns it into a burnt product. The left side makes the left dish parts, the right
// side the right ones. A super flame speeds up its cooking; tutorials can hold it ready or
// burning.
class TBWMainSt : public TBWGameObject {
public:
    enum { kEmpty = 0, kCooking = 1, kReady = 2, kBurning = 3, kBurnt = 4 };

    // number: 101 for the only station of a side, 201 and 202 for a pair.
    TBWMainSt(int number, bool left);
    ~TBWMainSt() override;

    int GetType() override { return 19; }
    void Init() override;
    void Update(float dt) override;
    bool HitTest(const TPoint& mouse, const TDrawParams& params) override;
    void SetLayer(int layer) override;
    void SetPosition(const TVec2& position) override;
    void SetTint(float r, float g, float b, float a) override;
    // The empty item empties the station; a raw item of its side starts cooking when it is empty;
    // anything else is refused.
    bool SetItem(TItemInfo item) override;
    // Busy while cooking; when empty, takes the first hand's raw item of its side. Otherwise the
    // heroine takes what it offers.
    bool Interact(TItemInfo* hand1, TItemInfo* hand2, bool testOnly) override;

    void SetState(int state);
    int GetState() const { return mState; }
    void PutItem(const TItemInfo& item);
    // The turbo lasts until the current or next cooking has finished.
    void StartTurbo();
    void SetHoldReady(bool hold) { mHoldReady = hold; }
    void SetHoldBurning(bool hold) { mHoldBurning = hold; }
    // The replacing station of an endless upgrade carries on where the source stands.
    void CopyStateFrom(TBWMainSt* source);
    void SetBarScale(float scale, TSprite& bar);
    void ApplySpeedUp();

    bool IsLeft() const { return mLeft; }
    int GetNumber() const { return mNumber; }
    bool IsTurbo() const { return mTurbo; }
    float GetPhaseTimer() const { return mPhaseTimer; }
    int GetProgressFrame() const { return mProgressFrame; }
    float GetCookTime(int raw) const;
    const std::shared_ptr<TSprite>& GetStationSprite() const { return mStation; }
    const std::shared_ptr<TSprite>& GetItemSprite() const { return mItemSprite; }
    const std::shared_ptr<TSprite>& GetLid() const { return mLid; }
    const std::shared_ptr<TSprite>& GetOil() const { return mOil; }
    const std::shared_ptr<TAnimatedSprite>& GetGreenBar() const { return mProgressGreen; }
    const std::shared_ptr<TAnimatedSprite>& GetRedBar() const { return mProgressRed; }
    const std::shared_ptr<TAnimatedSprite>& GetCookEffect() const { return mCookEffect; }
    const std::shared_ptr<TAnimatedSprite>& GetSteam() const { return mSteam; }
    const std::shared_ptr<TAnimatedSprite>& GetBadSteam() const { return mBadSteam; }
    const std::shared_ptr<TAnimatedSprite>& GetTurboEffect() const { return mTurboEffect; }

    // The sound of putting a raw item in, by side, restaurant (1 to 5) and variant (1 or 2).
    static TString CookingSound(bool left, int restaurant, int variant);

private:
    struct TTimes {
        float cook = 0;
        float bad = 0;
        float readyWait = 0;
    };

    void ReadConfig();
    void CreateSprites();
    void AdvanceBar(TAnimatedSprite& bar, float dt);
    void Blink(TSprite& bar, float dt);
    void UpdateCooking(float dt);
    void UpdateReady(float dt);
    void UpdateBurning(float dt);
    void EnterCooking();
    void EnterBurning();
    void EndTurbo();
    int Upgrade() const;
    std::vector<std::shared_ptr<TSprite>> Sprites() const;

    bool mLeft;
    int mNumber;
    int mState = kEmpty;
    std::shared_ptr<TSprite> mStation;
    std::shared_ptr<TSprite> mBakeware;
    std::shared_ptr<TSprite> mLid;
    std::map<int, TTimes> mTimes;  // by raw code
    float mTimeDecrease = 0;
    float mPhaseTimer = 0;
    float mFrameStep = 0;
    float mFrameCountdown = 0;
    int mProgressFrame = 0;
    std::map<int, std::shared_ptr<TTexture>> mItemTextures;
    std::shared_ptr<TSprite> mItemSprite;
    int mBurntCode = 0;
    int mCookedCode = 0;
    int mRawCode = 0;
    std::shared_ptr<TSprite> mProgressBack;
    std::shared_ptr<TAnimatedSprite> mProgressGreen;
    std::shared_ptr<TAnimatedSprite> mProgressRed;
    std::shared_ptr<TAnimatedSprite> mCookEffect;
    std::shared_ptr<TAnimatedSprite> mSteam;
    std::shared_ptr<TAnimatedSprite> mBadSteam;
    std::shared_ptr<TAnimatedSprite> mTurboEffect;
    std::shared_ptr<TSprite> mOil;  // left stations of the first cafe and the television cafe only
    TVec2 mBakewareOffset{0, 0};
    TVec2 mItemOffset{0, 0};
    TVec2 mProgressOffset{0, 0};
    TVec2 mCookEffectOffset{0, 0};
    TVec2 mSteamOffset{0, 0};
    TVec2 mSteamBadOffset{0, 0};
    TVec2 mLidOffset{0, 0};
    TVec2 mTurboOffset{0, 0};
    TPolygon mPolygon;
    TRandom mRandom;
    float mWarningDelay = 0;
    float mWarningCountdown = 0;
    bool mHoldBurning = false;
    bool mHoldReady = false;
    std::unique_ptr<TBezierFunctionUnion> mBlinkCurve;
    bool mTurbo = false;
    float mTurboSpeed = 1.0f;
};
