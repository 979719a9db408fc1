#pragma once

#include "engine/ui/window.h"
#include "game/app/gamescript.h"

class TButton;

// The options screen (window type "OptionsWindow"): shows the current player's full-screen,
// sound-off and volume settings, applies slider moves to the sound groups at once, and offers
// "SaveVolumes", which keeps both volumes in the player's profile. The screen's script handles the
// buttons' commands.
class TOptions : public TWindow {
public:
    TOptions();

    static TWindow* Create() { return new TOptions(); }
    static TWindowCreator ClassId() { return &TOptions::Create; }

    const char* GetClassName() const override { return "TOptions"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
    void Init(const TWindowStyle& style) override;
    void PostInit(const TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;
    bool Animate() override;

    void SaveVolumes();

private:
    TButton* mFullScreen = nullptr;
    TGameScriptFunctions mScriptFunctions;
};
