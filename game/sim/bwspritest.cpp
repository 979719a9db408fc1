/*
 * Gives the sprite-drawn kitchen stations their shared handling: the one sprite follows the
 * object's layer and position, hit tests use the polygon, and the sprite is released when the
 * station goes.
 */
#include "game/sim/bwspritest.h"

#include "engine/graphics/animatedsprite.h"
#include "game/sim/kitchenparts.h"

TBWSpriteSt::~TBWSpriteSt()
{
    kitchen::ReleaseSprite(mSprite);
}

void TBWSpriteSt::HoldSprite()
{
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->AddSprite(mSprite);
}

bool TBWSpriteSt::CountDown(float& countdown, float dt)
{
    countdown -= dt;
    // E.g. 0.3 left and dt 0.5 reach -0.2, which is clamped to 0 and reported as done.
    if (countdown > 0)
        return false;
    countdown = 0;
    return true;
}

bool TBWSpriteSt::HitTest(const TPoint& mouse, const TDrawParams&)
{
    return !mDisabled && PointInPolygon(mouse, mPosition, mPolygon);
}

void TBWSpriteSt::SetLayer(int layer)
{
    mSprite->SetLayer(layer);
    // The object's own layer, holding the pointers, sits mPointerLayers above the sprite.
    TBWGameObject::SetLayer(layer + mPointerLayers);
}

void TBWSpriteSt::SetPosition(const TVec2& position)
{
    TBWGameObject::SetPosition(position);
    kitchen::PlaceSprite(*mSprite, position);
}

void TBWSpriteSt::SetTint(float r, float g, float b, float a)
{
    mSprite->params.color = TColor(r, g, b, a);
}
