#pragma once

#include <memory>

#include "game/sim/bwgameobject.h"

class TAnimatedSprite;

// The coffee machine: it fills a cup for a configured time, then glows and offers it; taking the
// cup starts the next one.
class TBWCoffeeSt : public TBWGameObject {
public:
    enum { kFilling = 0, kReady = 1, kNoState = 2 };

    TBWCoffeeSt();
    ~TBWCoffeeSt() override;

    int GetType() override { return 14; }
    void Init() override;
    void Update(float dt) override;
    // The heroine took the cup: the next one fills. Nothing changes while filling.
    bool SetItem(TItemInfo item) override;
    bool HitTest(const TPoint& mouse, const TDrawParams& params) override;
    void SetLayer(int layer) override;
    void SetPosition(const TVec2& position) override;
    void SetTint(float r, float g, float b, float a) override;

    void SetState(int state);
    int GetState() const { return mState; }
    void CopyStateTo(TBWCoffeeSt* other);
    float GetCountdown() const { return mCountdown; }
    const std::shared_ptr<TAnimatedSprite>& GetMachine() const { return mMachine; }
    const std::shared_ptr<TSprite>& GetGlow() const { return mGlow; }

private:
    std::shared_ptr<TAnimatedSprite> mMachine;
    std::shared_ptr<TSprite> mGlow;
    TPolygon mPolygon;
    int mState = kNoState;
    float mFillTime = 0;
    float mCountdown = 0;
};
