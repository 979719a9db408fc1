#pragma once

#include "engine/base/string.h"
#include "engine/ui/modalwindow.h"
#include "game/app/gamescript.h"

class THiscore;
class TQxHiscores;

// The submit dialog of the hiscore screen, filled from "scripts/hiscoresubmit.lua": sends the
// player's earned medals (with an account) and then the best unsent score, and on the answer hands
// back to the screen, which shows the online table.
class THiscoreSubmit : public TModalWindow {
public:
    THiscoreSubmit(THiscore* owner, TQxHiscores* hiscores);

    bool OnMessage(TMessage* message) override;
    bool Animate() override;

    // The script's globals that fill the dialog's fields, each value a literal.
    TString PrefillCode();

    // Also a script function.
    void SubmitToServer(TString name, TString account, TString password, bool remember);

private:
    TString MedalItems();
    void Fail(const char* error);

    THiscore* mOwner;
    TQxHiscores* mHiscores;
    int mPhase = 1;
    TString mName;
    TString mAccount;
    TString mPassword;
    bool mRemember = false;
    TGameScriptFunctions mScriptFunctions;
};
