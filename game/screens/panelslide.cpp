/*
 * Moves a window vertically between the start and end positions read from its style. SlideIn
 * restarts from the start position, and each Step moves y by direction × speed × dt until it
 * reaches or passes the end, then snaps there. SlideOut runs the reverse from wherever the panel
 * stands.
 */
#include "game/screens/panelslide.h"

#include "engine/ui/window.h"
#include "engine/ui/windowstyle.h"

void TPanelSlide::Init(TWindow& window, const TWindowStyle& style)
{
    // Missing keys read as 0. With no move_speed the panel arrives only if start and end share the
    // same y.
    auto number = [&style](const char* key) { return static_cast<float>(style.GetNumber(key, 0)); };
    mStart = TVec2(number("start_pos_x"), number("start_pos_y"));
    mEnd = TVec2(number("end_pos_x"), number("end_pos_y"));
    mSpeed = number("move_speed");
    mPosition = mStart;
    Place(window);
}

void TPanelSlide::SlideIn()
{
    mMovingIn = true;
    mMovingOut = false;
    mPosition = mStart;
}

void TPanelSlide::SlideOut()
{
    mMovingIn = false;
    mMovingOut = true;
}

void TPanelSlide::Step(TWindow& window, float dt)
{
    if (mMovingIn) {
        mPosition.y += mDirection * mSpeed * dt;
        // Example: direction +1, speed 200, dt 0.1 moves y by 20 per step. Once y reaches end.y,
        // the whole end position is taken, x included.
        if (Arrived(mDirection, mPosition.y, mEnd.y)) {
            mPosition = mEnd;
            mMovingIn = false;
        }
    } else if (mMovingOut) {
        mPosition.y -= mDirection * mSpeed * dt;
        if (Arrived(-mDirection, mPosition.y, mStart.y)) {
            mPosition = mStart;
            mMovingOut = false;
        }
    }
    Place(window);
}

void TPanelSlide::Place(TWindow& window) const
{
    // Positions are truncated to whole pixels.
    window.SetPosition(static_cast<int>(mPosition.x), static_cast<int>(mPosition.y));
}
