#pragma once

#include "engine/base/math.h"
#include "engine/base/string.h"

class TBWLevel;
class TSHUpgradesList;
class TXmlNode;

// One of a frame's two optional arrows: the screen point it points at and where it comes from.
struct TTutorialArrow {
    enum TDirection { kLeft = 0, kRight = 1, kUp = 2, kDown = 3 };

    bool present = false;
    TVec2 end{0, 0};
    int direction = kDown;
};

struct TTutorialArrows {
    TTutorialArrow arrow[2];
};

// A tutorial: a numbered sequence of text frames from the tutorial file, and the step machine
// that moves from one frame to the next when the player has done what the frame asks. The panel
// shows a frame whenever the frame number changes. Step machines lock the objects the player
// must not use yet in Begin and release them in End.
class TTutorial {
public:
    TTutorial() = default;
    virtual ~TTutorial() = default;
    TTutorial(const TTutorial&) = delete;
    TTutorial& operator=(const TTutorial&) = delete;

    virtual void Begin() {}
    virtual void End() {}
    virtual void Step() = 0;

    // Starts the run over on the tutorial's element of the tutorial file.
    void Bind(TXmlNode* node);
    void SetLevel(TBWLevel* level) { mLevel = level; }
    void SetUpgradesList(TSHUpgradesList* list) { mUpgradesList = list; }

    // One step; true when the frame now differs from the one last shown.
    bool Advance();
    void MarkShown() { mShownFrame = mFrame; }
    TString LoadText();
    int GetPanelX();
    int GetPanelY();
    // Fills the arrows the current frame has; an unknown direction word leaves the caller's.
    void GetArrows(TTutorialArrows& arrows);

    TXmlNode* GetNode() const { return mNode; }
    int GetFrame() const { return mFrame; }
    int GetFrameCount() const { return mFrameCount; }

protected:
    TXmlNode* FrameElement();
    // Counts a countdown down on one of the game's frame timers.
    void CountDown(float& countdown, int timer);
    // Once a group waits at the door: nobody else comes in and nobody loses patience. False
    // while the queue is empty.
    bool HoldFirstGroup();
    // What the station tutorials hold while they run, released at their end.
    void ReleaseRestaurant();

    TBWLevel* mLevel = nullptr;
    TSHUpgradesList* mUpgradesList = nullptr;
    TXmlNode* mNode = nullptr;
    int mFrame = 0;
    int mShownFrame = 0;
    int mFrameCount = 0;
};
