#pragma once

#include "game/screens/tutorial.h"

// The tutorial of a super flame bought before the level: it waits for the flame to charge and
// ends when the player uses it or after a while. The three kinds differ in the flames they watch.
class TTutorial_Flames : public TTutorial {
public:
    void Begin() override;
    void End() override;
    void Step() override;

protected:
    // The flames watched are charged; for both flames, using either one ends that.
    virtual bool IsReady();

    bool CountedOut();

    float mCountdown = 0;
};

class TTutorial_FlameLeft : public TTutorial_Flames {
protected:
    bool IsReady() override;
};

class TTutorial_FlameRight : public TTutorial_Flames {
protected:
    bool IsReady() override;
};
