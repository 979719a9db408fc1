#pragma once

#include <map>
#include <memory>

#include "game/sim/bwgameobject.h"

class TSprite;
class TTexture;

// The snack in a customer's hands (donut, yoghurt or dessert), drawn at the hand point of the
// eating pose. Its code lives in the held item; the picture is chosen only while no code was held.
class TBWCustomerItem : public TBWGameObject {
public:
    TBWCustomerItem();
    ~TBWCustomerItem() override;

    int GetType() override { return 7; }
    void Init() override;
    bool HitTest(const TPoint& mouse, const TDrawParams& params) override;
    void SetLayer(int layer) override;
    void SetPosition(const TVec2& position) override;

    bool SetItemCode(int code);
    void SetVisible(bool visible);
    const std::shared_ptr<TSprite>& GetSprite() const { return mSprite; }

private:
    std::shared_ptr<TSprite> mSprite;
    std::map<int, std::shared_ptr<TTexture>> mTextures;
};
