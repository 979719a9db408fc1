#pragma once

#include <memory>

#include "game/sim/bwgameobject.h"

// A plate place on the centre counter: the cook puts his finished dishes here and the heroine
// takes them away.
class TBWItem;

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
    // The item picture decides: a single item is refused onto a place that already shows one.
    bool SetItem(TItemInfo item) override;
    TItemInfo GetItem() override;

    void CopyItemTo(TBWGameObject* object);
    int GetPlaceNumber() const { return mPlaceNumber; }
    TBWItem& GetShownItem() const { return *mShownItem; }

private:
    int mPlaceNumber;
    std::unique_ptr<TBWItem> mShownItem;
    TPolygon mPolygon;
};
