/*
 * Drives the hiscore submit dialog. PrefillCode builds script assignments that seed the dialog's
 * fields from the current profile name, the stored account and the player's score. The script then
 * calls SubmitToServer, which starts one request through the hiscore client and switches on a 20
 * ms animation tick. Animate polls the client on each tick. With an account and earned medals, the
 * medals go first and the score follows with the same credentials. A finished score submission
 * hands the result to the owning screen's ShowGlobal and posts a close message; a failed poll
 * shows the escaped error text and its OK button.
 */
#include "game/screens/hiscoresubmit.h"

#include "engine/graphics/markupstate.h"
#include "engine/net/qxhiscores.h"
#include "engine/system/settings.h"
#include "engine/ui/message.h"
#include "engine/ui/text.h"
#include "engine/ui/textedit.h"
#include "engine/ui/windowmanager.h"
#include "game/app/userdata.h"
#include "game/app/userprofilemanager.h"
#include "game/screens/hiscore.h"
#include "game/screens/menuwindows.h"

namespace {

constexpr int kSubmitPollMs = 20;
constexpr int kSubmitErrorSize = 512;
enum { kSendingMedals = 0, kSendingScore = 1 };

// Builds one script statement from the name, "=", the value as ScriptStringLiteral renders it, and
// "; ", so several can be concatenated into a single chunk.
TString Assignment(const char* name, const TString& value)
{
    return TString(name) + "=" + ScriptStringLiteral(value) + "; ";
}

// False both when no edit of that name exists and when its label is empty.
bool HasText(TWindow* dialog, const char* name)
{
    TTextEdit* edit = FindChildOf<TTextEdit>(dialog, name);
    return edit && !edit->GetLabel().IsEmpty();
}

}  // namespace

THiscoreSubmit::THiscoreSubmit(THiscore* owner, TQxHiscores* hiscores) : mOwner(owner), mHiscores(hiscores)
{
    mScriptFunctions.Bind("SubmitToServer", this, &THiscoreSubmit::SubmitToServer);
}

TString THiscoreSubmit::PrefillCode()
{
    TUserProfileManager* profiles = TUserProfileManager::Get();
    TString code = Assignment("gNameEdit", profiles ? profiles->GetCurrentUserName() : TString());
    TString account, password;
    // Without a stored account, the account fields are cleared and remembering is off, so the
    // dialog never keeps earlier text.
    if (mHiscores->GetStoredAccount(&account, &password))
        code += Assignment("gAccountEdit", account) + Assignment("gPassEdit", password) + "gRemember=true; ";
    else
        code += "gAccountEdit=''; gPassEdit=''; gRemember=false; ";
    int score = 0;
    // A failed lookup reports 0 rather than whatever the client may have written into score.
    if (!mHiscores->GetPlayerScore(0, &score, nullptr, nullptr, 0))
        score = 0;
    return code + TString::Format("gEligibleScore=%d", score);
}

TString THiscoreSubmit::MedalItems()
{
    TString items;
    TUserData* data = TUserData::Get();
    // Medal slots run from 1 to kMedalCount inclusive, and only a flag of exactly 1 makes an item.
    // Each item is named by the setting qxgamemedalnameN, so slot 3 reads qxgamemedalname3.
    // Without user data the result is empty.
    for (int i = 1; data && i <= TUserData::kMedalCount; ++i) {
        if (data->mMedals[i] == 1)
            items += TString::Format("<medal name='%s' per='type' type='brasswick_story'/>",
                GetConfig(TString::Format("qxgamemedalname%d", i)).CStr());
    }
    return items;
}

void THiscoreSubmit::SubmitToServer(TString name, TString account, TString password, bool remember)
{
    mName = name;
    mAccount = account;
    mPassword = password;
    mRemember = remember;
    mPhase = kSendingScore;
    // Without an account, the score goes under the typed name with an empty password. Medals need
    // an account, so they are only sent in that branch; with no medals earned, the score goes at
    // once under the account.
    if (account.IsEmpty()) {
        mHiscores->SubmitScoreOnline(name.CStr(), "", remember);
    } else if (TString items = MedalItems(); !items.IsEmpty()) {
        mHiscores->SubmitMedals(items.CStr(), account.CStr(), password.CStr(), remember);
        mPhase = kSendingMedals;
    } else {
        mHiscores->SubmitScoreOnline(account.CStr(), password.CStr(), remember);
    }
    // The tick starts only after the request is issued; Animate moves through the phases from
    // here.
    RunInWindow(this, "SwitchModes(true)");
    SetAnimTiming(kSubmitPollMs, true, true, false);
}

bool THiscoreSubmit::OnMessage(TMessage* message)
{
    if (message->GetKind() != kTextEditChanged)
        return TModalWindow::OnMessage(message);
    // The submit button shows while either the name or the account field has text. Hiding it also
    // sends a mouse-leave so it does not keep its hover look.
    TWindow* button = FindChild("submittoserver");
    if (HasText(this, "nameedit") || HasText(this, "accountedit")) {
        ShowWindow(button, true);
    } else if (button) {
        ShowWindow(button, false);
        button->OnMouseLeave();
    }
    MarkScreenDirty();
    return true;
}

bool THiscoreSubmit::Animate()
{
    char error[kSubmitErrorSize] = {};
    bool accepted = false;
    // A result of 1 means still waiting and keeps the tick running; 2 is a failure with its
    // message in error; any other value is taken as finished.
    int result = mHiscores->Poll(error, sizeof error, &accepted);
    if (result == 1)
        return true;
    if (result == 2) {
        Fail(error);
        return false;
    }
    // In the medals phase the medals are done, so the score follows with the stored credentials
    // and the tick keeps going for its answer.
    if (mPhase == kSendingMedals) {
        mPhase = kSendingScore;
        mHiscores->SubmitScoreOnline(mAccount.CStr(), mPassword.CStr(), mRemember);
        return true;
    }
    mOwner->ShowGlobal(accepted);
    // Closed through the message queue: the dialog cannot delete itself inside its own task.
    if (TWindowManager* manager = GetWindowManager())
        manager->PostMessage(new TMessage(kCloseWindow, GetIdString(), nullptr));
    return false;
}

// The service's error text is shown as it is, never read as markup.
void THiscoreSubmit::Fail(const char* error)
{
    if (TText* text = FindChildOf<TText>(this, "submiterror")) {
        text->SetLabel(EscapeMarkup(error));
        ShowWindow(text, true);
    }
    ShowWindow(FindChild("submitconnect"), false);
    ShowWindow(FindChild("submiterrorok"), true);
}
