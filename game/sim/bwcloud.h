#pragma once

#include <memory>

#include "game/sim/bezierfunctionunion.h"
#include "game/sim/bwgameobject.h"

class TBWItem;
class TSprite;

// The order bubble over a customer's head: it fades in with a picture of the wanted item, pulses
// while the heroine carries that item and fades out, forgetting the item, once the order is served.
class TBWCloud : public TBWGameObject {
public:
    TBWCloud();
    ~TBWCloud() override;

    int GetType() override { return 4; }
    void Update(float dt) override;
    void SetLayer(int layer) override;
    // Nothing while the bubble fades, so a place reports no wish before it is fully shown.
    TItemInfo GetItem() override;
    void SetPosition(const TVec2& position) override;

    void ShowItem(TItemInfo record, int unused);
    void Appear();
    void Hide();
    void SetBlink(bool on);
    bool IsBlinking() const { return mBlinking; }
    void SetScale(float scale);
    float GetAlpha() const;
    const TBWItem& GetShownItem() const { return *mPicture; }

private:
    std::shared_ptr<TSprite> mBubble;
    std::shared_ptr<TSprite> mAccent;
    std::unique_ptr<TBWItem> mPicture;  // the wanted item
    bool mAppearing = false;
    bool mDisappearing = false;
    bool mBlinking = false;
    std::unique_ptr<TBezierFunctionUnion> mBlinkCurve;
};
