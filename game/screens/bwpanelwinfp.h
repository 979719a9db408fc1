#pragma once

#include "game/screens/bwpanel.h"

// A won level that ends the play: "continue" goes back to the main menu.
class TBWPanelWinFP : public TBWPanel {
public:
    TBWPanelWinFP()
        : TBWPanel("continue", nullptr, {"SetGamePause(false)", "ToMainMenu()", "CloseWindow()"})
    {
        mScriptFunctions.Bind("HideWinFPPanel", static_cast<TBWPanel*>(this), &TBWPanel::Hide);
    }

    static TWindow* Create() { return new TBWPanelWinFP(); }
    static TWindowCreator ClassId() { return &TBWPanelWinFP::Create; }
    const char* GetClassName() const override { return "TBWPanelWinFP"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
};
