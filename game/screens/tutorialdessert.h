#pragma once

#include "game/screens/tutorial.h"

// The dessert tutorial: a customer who wants dessert waits with the bill until it is served.
class TTutorial_Dessert : public TTutorial {
public:
    void Begin() override;
    void End() override;
    void Step() override;

protected:
    float mCountdown = 0;
};
