#pragma once

#include <memory>

#include "game/sim/bwgameobject.h"

// A plate place on the centre counter: the cook puts his finished dishes here and the heroine
// takes them away.
class TBWItemPlace : public TBWGameObject {
public:
    explicit TBWItemPlace(int placeNumber);
    ~TBWItemPlace() override;

    int GetType() override { return 20; }
    void Init() override;
    bool HitTest(const TPoint& mouse, const TDrawParams& params) override;
    void SetLayer(int layer) override;
    void SetPosition(const TVec2& position) override;
    void SetTint(float r, float g, float b, float a) override;
    // Refuses a dish onto a place that already shows one.
    bool SetItem(TItemInfo item) override;

    void CopyItemTo(TBWGameObject* object);
    int GetPlaceNumber() const { return mPlaceNumber; }
    const std::shared_ptr<TSprite>& GetItemSprite() const { return mItemSprite; }

private:
    int mPlaceNumber;
    // Shows the cook's dish held in mItem.
    std::shared_ptr<TSprite> mItemSprite;
    TPolygon mPolygon;
};
