#pragma once

#include "game/screens/tutorial.h"

// The first level's tutorial: seating a group, the cook's order, serving, clearing the table,
// the trash, a second group and a dish from both cooking stations. Only the object the frame
// asks for is usable; patience stays frozen and the stations hold their state meanwhile.
class TTutorial_General : public TTutorial {
public:
    void Begin() override;
    void End() override;
    void Step() override;

private:
    // One group is let in once before closing time, whatever the frame.
    void ClosingArrival();
    // Counts down on the game timer, which the pause stops.
    bool CountedOut();
    void StepFrame();

protected:
    float mCountdown = 0;
    bool mClosingArrivalDone = false;
};
