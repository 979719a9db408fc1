#pragma once

#include "engine/ui/window.h"
#include "game/app/gamescript.h"

// The choose-player screen (window type "ChoosePlayerWindow"): hands the players' names to the
// screen's script ("UpdatePlayerChoices"), which lays out up to ten toggle buttons "button0" to
// "button9", and tells the script which one is selected and whether that changed.
class TChoosePlayer : public TWindow {
public:
    static constexpr int kButtons = 10;

    TChoosePlayer();

    static TWindow* Create() { return new TChoosePlayer(); }
    static TWindowCreator ClassId() { return &TChoosePlayer::Create; }

    const char* GetClassName() const override { return "TChoosePlayer"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
    void PostInit(const TWindowStyle& style) override;

    // Also script functions.
    void SetPlayerChoices();
    int GetCurrentSelectedUser();
    TString GetSelectedPlayerName();
    bool UserChanged();

private:
    int mInitialSelection = 0;
    TGameScriptFunctions mScriptFunctions;
};
