#pragma once

#include "game/screens/tutorial.h"

// The yoghurt machine's tutorial: a customer orders yoghurt and the player makes and serves it
// while the clock stands still.
class TTutorial_Yoghurt : public TTutorial {
public:
    void Begin() override;
    void End() override;
    void Step() override;
};
