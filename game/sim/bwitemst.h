#pragma once

#include <memory>

#include "game/sim/bwgameobject.h"

// A dispenser with an endless supply of one item code. The dispensers of the cook's two dishes
// are his order counters: a visit orders the dish from the linked cook instead.
class TBWItemSt : public TBWGameObject {
public:
    TBWItemSt(int stationNumber, int itemCode);
    ~TBWItemSt() override;

    int GetType() override { return 18; }
    void Init() override;
    bool HitTest(const TPoint& mouse, const TDrawParams& params) override;
    void SetLayer(int layer) override;
    void SetPosition(const TVec2& position) override;
    void SetTint(float r, float g, float b, float a) override;
    // Keeps its own record and passes it on to every linked object.
    bool SetItem(TItemInfo item) override;
    bool Interact(TItemInfo* hand1, TItemInfo* hand2, bool testOnly) override;

    int GetStationNumber() const { return mStationNumber; }
    const std::shared_ptr<TSprite>& GetSprite() const { return mSprite; }

private:
    int mStationNumber;
    std::shared_ptr<TSprite> mSprite;
    TPolygon mPolygon;
};
