#pragma once

#include "engine/system/task.h"

class TClock;
class TWindow;

// A window's animation task: runs the window's Animate on the enclosing modal window's clock.
// The window and the task point at each other; whichever goes first clears the other's pointer.
class TWindowAnim : public TAnimTask
{
public:
    TWindowAnim(TWindow* window, TClock* clock);
    ~TWindowAnim() override;

    bool Animate() override;
    TWindow* GetWindow() const { return mWindow; }

private:
    friend class TWindow;

    TWindow* mWindow;
};
