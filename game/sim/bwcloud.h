#pragma once

#include <memory>

#include "game/sim/bezierfunctionunion.h"
#include "game/sim/bwgameobject.h"

class TSprite;

// The order bubble over a customer's head: it fades in with the wanted item, pulses while the
// heroine carries that item and fades out, forgetting the item, once the order is served. The item
// is kept as its record; its picture belongs to the item drawing.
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

private:
    std::shared_ptr<TSprite> mBubble;
    std::shared_ptr<TSprite> mAccent;
    float mItemAlpha = 0.0f;
    bool mAppearing = false;
    bool mDisappearing = false;
    bool mBlinking = false;
    std::unique_ptr<TBezierFunctionUnion> mBlinkCurve;
};
