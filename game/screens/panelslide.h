#pragma once

#include "engine/base/math.h"

class TWindow;
class TWindowStyle;

// The timer the sliding panels read; the game loop and the modal panels tick it.
constexpr int kPanelSlideTimer = 2;

// The straight vertical slide of the level screen's status and stars panels between their start
// and end positions, at a constant speed. `direction` is +1 for a panel that comes in downwards,
// -1 for one that comes in upwards.
class TPanelSlide {
public:
    explicit TPanelSlide(int direction) : mDirection(static_cast<float>(direction)) {}

    // Reads the slide's style keys and moves the window to the start position.
    void Init(TWindow& window, const TWindowStyle& style);
    void SlideIn();
    void SlideOut();
    // One step of dt seconds; the window follows.
    void Step(TWindow& window, float dt);

    bool IsMovingIn() const { return mMovingIn; }
    bool IsMovingOut() const { return mMovingOut; }
    const TVec2& GetPosition() const { return mPosition; }

private:
    // y has come to `target` along the direction of travel `sign`.
    static bool Arrived(float sign, float y, float target) { return sign > 0 ? target <= y : target >= y; }
    void Place(TWindow& window) const;

    float mDirection;
    bool mMovingIn = false;
    bool mMovingOut = false;
    TVec2 mStart;
    TVec2 mEnd;
    TVec2 mPosition;
    float mSpeed = 0;
};
