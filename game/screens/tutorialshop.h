#pragma once

#include "game/screens/tutorial.h"

// The shop's tutorial before level 3: timed frames about the offer, then the buttons unlock and
// the tutorial waits for the first purchase.
class TTutorial_Shop : public TTutorial {
public:
    void Begin() override;
    void End() override;
    void Step() override;

private:
    bool CountedOut();

protected:
    float mCountdown = 0;
    float mStepDuration = 0;
};
