/*
 * Failure panel for a story level: its one "tryagain" button hides the panel, and the exit
 * unpauses the game, resets the level and closes the window.
 */
#pragma once

#include "game/screens/bwpanel.h"

// A failed story level: "tryagain" plays the level again.
class TBWPanelFail : public TBWPanel {
public:
    TBWPanelFail()
        : TBWPanel("tryagain", nullptr, {"SetGamePause(false)", "ResetLevel(true)", "CloseWindow()"})
    {
        // The script's "HideFailPanel" command runs the shared Hide, which starts the exit curve.
        mScriptFunctions.Bind("HideFailPanel", static_cast<TBWPanel*>(this), &TBWPanel::Hide);
    }

    static TWindow* Create() { return new TBWPanelFail(); }
    static TWindowCreator ClassId() { return &TBWPanelFail::Create; }
    const char* GetClassName() const override { return "TBWPanelFail"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
};
