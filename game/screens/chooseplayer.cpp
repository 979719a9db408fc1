/*
 * Backs the choose-player screen's script with profile data. PostInit sends the names to the
 * script, which builds the toggle buttons, then records which button is toggled so UserChanged can
 * compare later selections with it. The selection is read back from the buttons each time rather
 * than stored.
 */
#include "game/screens/chooseplayer.h"

#include "engine/ui/button.h"
#include "game/app/userprofilemanager.h"
#include "game/screens/menuwindows.h"

TChoosePlayer::TChoosePlayer()
{
    mScriptFunctions.Bind("SetPlayerChoices", this, &TChoosePlayer::SetPlayerChoices);
    mScriptFunctions.Bind("GetCurrentSelectedUser", this, &TChoosePlayer::GetCurrentSelectedUser);
    mScriptFunctions.Bind("GetSelectedPlayerName", this, &TChoosePlayer::GetSelectedPlayerName);
    mScriptFunctions.Bind("UserChanged", this, &TChoosePlayer::UserChanged);
}

void TChoosePlayer::PostInit(const TWindowStyle& style)
{
    TWindow::PostInit(style);
    // Choices are set before the selection is read, so the recorded start value comes from the
    // buttons the script has just set up.
    SetPlayerChoices();
    mInitialSelection = GetCurrentSelectedUser();
}

void TChoosePlayer::SetPlayerChoices()
{
    TUserProfileManager* profiles = TUserProfileManager::Get();
    if (!profiles)
        return;
    int count = profiles->GetNumUsers();
    TString names("{");
    for (int i = 0; i < count && i < kButtons; ++i)
        names += ScriptStringLiteral(profiles->GetUserName(i)) + ",";
    names += "}";
    // Sends the current user and the full user count, which can exceed the ten names listed,
    // followed by the names as a script table.
    TString call = TString::Format("UpdatePlayerChoices( %d, %d, ", profiles->GetCurrentUser(), count);
    RunInWindow(this, call + names + " )");
}

int TChoosePlayer::GetCurrentSelectedUser()
{
    for (int i = 0; i < kButtons; ++i) {
        TButton* button = FindChildOf<TButton>(this, TString::Format("button%d", i));
        if (button && button->IsToggled())
            return i;
    }
    return 0;
}

TString TChoosePlayer::GetSelectedPlayerName()
{
    TUserProfileManager* profiles = TUserProfileManager::Get();
    return profiles ? profiles->GetUserName(GetCurrentSelectedUser()) : TString();
}

bool TChoosePlayer::UserChanged()
{
    return GetCurrentSelectedUser() != mInitialSelection;
}
