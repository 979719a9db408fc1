/*
 * Handles the end panel of an endless game. A bound script command stores the player's choice.
 * After the panel slides out, the level result is committed and the exit strings matching that
 * choice are run.
 */
#include "game/screens/bwepanelfinish.h"

#include "game/app/userdata.h"

TBWEPanelFinish::TBWEPanelFinish() : TBWPanel("tryagain", nullptr, {})
{
    mScriptFunctions.Bind("SetEndlessFinishlResult", this, &TBWEPanelFinish::SetEndlessFinishlResult);
    mScriptFunctions.Bind("HideEndlessFailPanel", static_cast<TBWPanel*>(this), &TBWPanel::Hide);
}

void TBWEPanelFinish::ShowButtons(bool show)
{
    for (const char* name : {"tryagain", "quit", "highscores"})
        ShowChild(name, show);
}

void TBWEPanelFinish::OnLeaving()
{
    if (TUserData* data = TUserData::Get())
        data->CommitLevelResult();
}

std::vector<const char*> TBWEPanelFinish::GetExitStrings() const
{
    switch (mResult) {
    case kQuit: return {"SetGamePause(false)", "ToMainMenu(true)", "CloseWindow()"};
    case kHiscores: return {"SetGamePause(false)", "ToHighscore()", "CloseWindow()"};
    // Any stored value other than kQuit or kHiscores plays again: the level and the endless data
    // are reset before the window closes.
    default: return {"SetGamePause(false)", "ResetLevel(false)", "ResetEndlessData()", "CloseWindow()"};
    }
}
