#pragma once

#include <memory>

#include "game/sim/bwgameobject.h"

class TAnimatedSprite;

// The trash bin: the heroine throws away burnt products and dirty plates, or, holding neither,
// everything she carries. Each thrown item but a dirty plate costs the food-loss penalty; the bin
// fills up picture by picture and empties itself when full.
class TBWTrashSt : public TBWGameObject {
public:
    TBWTrashSt();
    ~TBWTrashSt() override;

    int GetType() override { return 17; }
    void Init() override;
    bool HitTest(const TPoint& mouse, const TDrawParams& params) override;
    void SetLayer(int layer) override;
    void SetPosition(const TVec2& position) override;
    void SetTint(float r, float g, float b, float a) override;
    // Whatever is handed over only moves the picture one frame on.
    bool SetItem(TItemInfo item) override;
    bool Interact(TItemInfo* hand1, TItemInfo* hand2, bool testOnly) override;

    const std::shared_ptr<TAnimatedSprite>& GetSprite() const { return mSprite; }

private:
    std::shared_ptr<TAnimatedSprite> mSprite;
    TPolygon mPolygon;
};
