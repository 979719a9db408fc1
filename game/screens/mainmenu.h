#pragma once

#include "engine/ui/window.h"

// The main menu (window type "MainMenu"), laid out by its script: greets the current player, hides
// "moregames" without cross-sell data, plays the menu music, opens the start-up loader the first
// time it runs, and offers "SetWelcomeName" and "ToMossgate" (the product family's web page, the
// setting "familyurl"; without an address its button "mossgate" is hidden and the call does
// nothing).
class TMainMenu : public TWindow {
public:
    TMainMenu();
    ~TMainMenu() override;

    static TWindow* Create() { return new TMainMenu(); }
    static TWindowCreator ClassId() { return &TMainMenu::Create; }

    const char* GetClassName() const override { return "TMainMenu"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
    void Init(const TWindowStyle& style) override;
    void PostInit(const TWindowStyle& style) override;
    bool Animate() override;
    bool OnKeyDown(uint8_t key, int modifiers) override;

    // Also script functions.
    void SetWelcomeName();
    void ToMossgate();
};
