#pragma once

#include "engine/ui/window.h"

// Stand-ins for the in-level panels of the game screens, under their own window types, so that
// the level screen runs before the real panels exist. They keep only what the game loop calls.

// What the status and stars panels share: they slide in at a level start and out when the level
// is left.
class TBWSlidePanel : public TWindow {
public:
    void SlideIn() { mIn = true; }
    void SlideOut() { mIn = false; }
    bool IsIn() const { return mIn; }

private:
    bool mIn = false;
};

// The head-up display.
class TBWPanelStatus : public TBWSlidePanel {
public:
    static TWindow* Create() { return new TBWPanelStatus(); }
    static TWindowCreator ClassId() { return &TBWPanelStatus::Create; }
    const char* GetClassName() const override { return "TBWPanelStatus"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
};

// The endless modes' stars.
class TBWPanelStars : public TBWSlidePanel {
public:
    static TWindow* Create() { return new TBWPanelStars(); }
    static TWindowCreator ClassId() { return &TBWPanelStars::Create; }
    const char* GetClassName() const override { return "TBWPanelStars"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
};

// The tutorial panel. Without the tutorials' step machines it stays hidden, so that no level waits
// on it.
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
