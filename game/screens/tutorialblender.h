#pragma once

#include "game/screens/tutorial.h"

// The smoothie machine's tutorial: a customer orders a smoothie and the player brings fruit to
// the machine and serves the drink while the clock stands still.
class TTutorial_Blender : public TTutorial {
public:
    void Begin() override;
    void End() override;
    void Step() override;
};
