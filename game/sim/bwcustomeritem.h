#pragma once

#include <map>
#include <memory>

#include "game/sim/bwgameobject.h"

class TTexture;

// The snack in a seated customer's hands (a donut, a yoghurt or a dessert), drawn at half size at
// the hand point of the eating animation. Each customer owns one.
class TBWCustomerItem : public TBWGameObject {
public:
    TBWCustomerItem();
    ~TBWCustomerItem() override;

    int GetType() override { return 7; }
    void Init() override;
    bool HitTest(const TPoint& point, const TDrawParams& params) override;
    void SetLayer(int layer) override;
    // Moves the picture only: the object's own position stays.
    void SetPosition(const TVec2& position) override;
    // The picture is chosen only while no code is held; a later code replaces the code alone, so
    // a dessert asked after a donut keeps the donut in hand.
    virtual bool SetItemCode(int code);
    void SetVisible(bool visible);

    const std::shared_ptr<TSprite>& GetSprite() const { return mSprite; }

private:
    std::shared_ptr<TSprite> mSprite;
    std::map<int, std::shared_ptr<TTexture>> mTextures;
};
