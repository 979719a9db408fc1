#pragma once

#include <memory>

#include "engine/base/string.h"
#include "game/sim/bwgameobject.h"

class TBWFXButton;
class TBWMainSt;

// The turbo button beside the cooking stations of one side. It recharges for a configured time,
// then glows; a click makes the side's stations cook faster until their current or next cooking
// is done, and it recharges again.
class TBWSuperFlame : public TBWGameObject {
public:
    // The second station may be null.
    TBWSuperFlame(const TString& configFile, TBWMainSt* first, TBWMainSt* second);
    ~TBWSuperFlame() override;

    int GetType() override { return 23; }
    void Init() override;
    void Update(float dt) override;
    // Shows the highlight while the mouse is over a charged flame.
    bool HitTest(const TPoint& mouse, const TDrawParams& params) override;
    void SetLayer(int layer) override;
    void SetPosition(const TVec2& position) override;
    void SetTint(float r, float g, float b, float a) override;
    bool SetItem(TItemInfo) override { return true; }
    // Always taken; fires only for real, charged, with an empty hand record.
    bool Interact(TItemInfo* hand1, TItemInfo* hand2, bool testOnly) override;

    bool IsCharged() const { return mCharged == 1; }
    // The stations an endless upgrade put in place of the old ones.
    void SetStations(TBWMainSt* first, TBWMainSt* second);
    TBWMainSt* GetStation(int index) const { return index == 0 ? mFirst : mSecond; }
    float GetRechargeCountdown() const { return mRechargeCountdown; }
    const std::shared_ptr<TSprite>& GetHighlight() const { return mHighlight; }
    const std::shared_ptr<TSprite>& GetChargedLook() const { return mChargedLook; }
    const std::shared_ptr<TSprite>& GetDisabledLook() const { return mDisabledLook; }
    const TBWFXButton& GetGlow() const { return *mGlow; }

private:
    std::shared_ptr<TSprite> mDisabledLook;
    std::shared_ptr<TSprite> mChargedLook;
    std::shared_ptr<TSprite> mHighlight;
    TPolygon mPolygon;
    TBWMainSt* mFirst;   // not owned
    TBWMainSt* mSecond;  // not owned, may be null
    std::unique_ptr<TBWFXButton> mGlow;
    float mRechargeTime = 0;
    float mRechargeCountdown = 0;
    int mCharged = 0;
};
