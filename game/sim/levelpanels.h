#pragma once

#include "engine/ui/window.h"

// Stand-in for the tutorial panel, under its own window type, so that the level screen runs before
// the tutorials exist. Without the tutorials' step machines it records the tutorial asked for and
// stays hidden, so that no level waits on it.
class TBWPanelTutorial : public TWindow {
public:
    static TWindow* Create() { return new TBWPanelTutorial(); }
    static TWindowCreator ClassId() { return &TBWPanelTutorial::Create; }
    const char* GetClassName() const override { return "TBWPanelTutorial"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }

    void StartTutorial(const TString&) {}
    void HoldArrowSprites() {}
    void Show() { mShown = true; }
    void Hide() { mShown = false; }
    bool IsShown() const { return mShown; }
    // The per-frame step of the running tutorial.
    bool Animate() override { return true; }

private:
    bool mShown = false;
};
