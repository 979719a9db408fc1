#pragma once

#include <memory>

#include "game/sim/bwgameobject.h"

class TAnimatedSprite;

// A kitchen object drawn by one animated sprite and clicked on a hit polygon: the smoothie and
// yoghurt machines and the trash bin. The derived Init creates the sprite and reads the polygon.
class TBWSpriteSt : public TBWGameObject {
public:
    ~TBWSpriteSt() override;

    bool HitTest(const TPoint& mouse, const TDrawParams& params) override;
    // The highlight pointers go the given number of layers above the sprite.
    void SetLayer(int layer) override;
    void SetPosition(const TVec2& position) override;
    void SetTint(float r, float g, float b, float a) override;

    const std::shared_ptr<TAnimatedSprite>& GetSprite() const { return mSprite; }

protected:
    explicit TBWSpriteSt(int pointerLayers) : mPointerLayers(pointerLayers) {}

    // Registers the sprite that Init created with the sprite holder.
    void HoldSprite();
    // A work countdown moved on by dt: true once it has run out, which leaves it at 0.
    static bool CountDown(float& countdown, float dt);

    std::shared_ptr<TAnimatedSprite> mSprite;
    TPolygon mPolygon;

private:
    int mPointerLayers;
};
