#pragma once

#include <memory>

#include "game/sim/bwgameobject.h"

// The chili station: charged, it glows and offers chili of its level to the heroine's dish; after
// each use it recharges for a configured time.
class TBWChiliSt : public TBWGameObject {
public:
    enum { kCharged = 0, kRecharging = 1 };

    explicit TBWChiliSt(int chiliLevel);
    ~TBWChiliSt() override;

    int GetType() override { return 21; }
    void Init() override;
    void Update(float dt) override;
    // The heroine took the chili: it recharges. Nothing changes while recharging.
    bool SetItem(TItemInfo item) override;
    bool HitTest(const TPoint& mouse, const TDrawParams& params) override;
    void SetLayer(int layer) override;
    void SetPosition(const TVec2& position) override;
    void SetTint(float r, float g, float b, float a) override;

    void SetState(int state);
    int GetState() const { return mState; }
    // The replacing station carries on where this one stands.
    void CopyStateTo(TBWChiliSt* other);
    float GetCountdown() const { return mCountdown; }
    const std::shared_ptr<TSprite>& GetGlow() const { return mGlow; }
    const std::shared_ptr<TSprite>& GetStationSprite() const { return mStation; }

private:
    std::shared_ptr<TSprite> mStation;
    std::shared_ptr<TSprite> mGlow;
    TPolygon mPolygon;
    float mCountdown = 0;
    float mRechargeTime = 0;
    int mState = 0;
    int mChiliLevel = 0;
};
