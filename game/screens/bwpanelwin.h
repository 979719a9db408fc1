/*
 * Builds the won-story-level panel from TBWPanel; its "continue" script unpauses the game, moves
 * to the next level and closes the window, in that order.
 */
#pragma once

#include "game/screens/bwpanel.h"

// A won story level: "continue" goes on to the next level.
class TBWPanelWin : public TBWPanel {
public:
    TBWPanelWin()
        : TBWPanel("continue", nullptr, {"SetGamePause(false)", "NextLevel()", "CloseWindow()"})
    {
        // The script can hide the panel by the name "HideWinPanel".
        mScriptFunctions.Bind("HideWinPanel", static_cast<TBWPanel*>(this), &TBWPanel::Hide);
    }

    static TWindow* Create() { return new TBWPanelWin(); }
    static TWindowCreator ClassId() { return &TBWPanelWin::Create; }
    const char* GetClassName() const override { return "TBWPanelWin"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
};
