/*
 * Runs the high-score screen over the hiscores object taken from the user profile manager. A state
 * field chooses between the local table, waiting for the server's tables or scores, the online
 * table and an error. UpdateText hides every info child and row before showing what that state
 * needs. Button presses change the mode, category, scroll position or state, Animate polls the
 * server while waiting, and each change ends in Refresh, which redraws the texts and has the
 * script update its buttons. The screen also supplies the script's "GetState" while it lives.
 */
#include "game/screens/hiscore.h"

#include <algorithm>
#include <vector>

#include "engine/data/stringtable.h"
#include "engine/graphics/markupstate.h"
#include "engine/net/qxhiscores.h"
#include "engine/platform/platform.h"
#include "engine/script/lua/lua.h"
#include "engine/script/luastack.h"
#include "engine/system/settings.h"
#include "engine/ui/image.h"
#include "engine/ui/message.h"
#include "engine/ui/text.h"
#include "engine/ui/windowmanager.h"
#include "game/app/gamesettings.h"
#include "game/app/userprofilemanager.h"
#include "game/screens/hiscoresubmit.h"
#include "game/screens/menuwindows.h"

namespace {

constexpr int kPollPeriodMs = 20;
constexpr int kTextSize = 64;
constexpr int kErrorSize = 512;
constexpr int kLargestShrunkFont = 19;
constexpr int kLocalPanelShift = 130;
constexpr char kUpdateButtons[] = "UpdateButtons();";
constexpr char kSubmitScript[] = "scripts/hiscoresubmit.lua";
// Both addresses are settings so a distribution can point them elsewhere.
constexpr char kPrivacyUrl[] = "privacyurl";
constexpr char kHomeUrl[] = "homeurl";

const char* const kInfoChildren[] = {"eligible", "eligibleasterisk", "server", "error", "info", "category", "local",
    "global", "topplayers", "congratulations", "dnq", "yourrank", "yourrankglobalinfo", "rankvalue", "scrollup",
    "scrolldown"};
const char* const kModeLabels[] = {"storymode", "endlesseasymode", "endlessmediummode", "endlesshardmode"};

bool LocalOnly()
{
    return IsEnabled("hiscorelocal");
}

// Looks a label up in the platform's string table with one argument; without a platform or a table
// the text is empty.
TString Lookup(const char* label, const TString& argument = TString())
{
    TPlatform* platform = GetPlatform();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    return strings ? strings->Lookup(label, argument) : TString();
}

void Show(TWindow* window, const char* name, bool shown = true)
{
    ShowWindow(window->FindChild(name), shown);
}

// Hidden buttons keep no hover look for when they come back.
void HideButton(TWindow* window, const char* name)
{
    TWindow* button = window->FindChild(name);
    ShowWindow(button, false);
    if (button)
        button->OnMouseLeave();
}

void SetText(TWindow* window, const char* name, const TString& text)
{
    if (TText* found = FindChildOf<TText>(window, name)) {
        found->SetLabel(text);
        ShowWindow(found, true);
    }
}

bool Fits(TText* text)
{
    TRect extent = text->GetTextExtent();
    // The text fits when it is narrower than the field, starts at or below the field's top edge
    // and is no taller than the field.
    return extent.right - extent.left < text->GetWidth() && extent.top >= 0 &&
        extent.bottom - extent.top <= text->GetHeight();
}

// A long name is drawn smaller until it fits its row.
void SetFittedName(TText* text, const TString& name)
{
    TString escaped = EscapeMarkup(name);
    text->SetLabel(escaped);
    // The name is tried unshrunk first, then at sizes 19 down to 1; if none fits, the size-1 label
    // stays.
    for (int size = kLargestShrunkFont; size >= 1 && !Fits(text); --size)
        text->SetLabel(TString::Format("<font size=%d>", size) + escaped + "</font>");
}

// The window library offers a "GetState" of its own (the game-state store); the screen's shadows
// it only while the screen lives.
constexpr char kStateGlobal[] = "GetState";

// The screens that shadow "GetState", oldest first; the library's own is kept while any lives.
std::vector<THiscore*>& LiveScreens()
{
    static std::vector<THiscore*> screens;
    return screens;
}

// Saves the current global of that name in the Lua registry under the key's address, so
// RestoreGlobal can put back exactly that value and then clear the registry slot.
void KeepGlobal(lua_State* state, const void* key, const char* name)
{
    LuaStackGuard guard(state);
    lua_pushlightuserdata(state, const_cast<void*>(key));
    lua_pushstring(state, name);
    lua_gettable(state, LUA_GLOBALSINDEX);
    lua_settable(state, LUA_REGISTRYINDEX);
}

void RestoreGlobal(lua_State* state, const void* key, const char* name)
{
    LuaStackGuard guard(state);
    lua_pushstring(state, name);
    lua_pushlightuserdata(state, const_cast<void*>(key));
    lua_gettable(state, LUA_REGISTRYINDEX);
    lua_settable(state, LUA_GLOBALSINDEX);
    lua_pushlightuserdata(state, const_cast<void*>(key));
    lua_pushnil(state);
    lua_settable(state, LUA_REGISTRYINDEX);
}

// Opens the address stored in the setting, but only if the address is not empty and a platform
// exists.
void OpenAddress(const char* setting)
{
    TString address = GetConfig(setting);
    if (TPlatform* platform = GetPlatform(); platform && !address.IsEmpty())
        platform->OpenURL(address);
}

}  // namespace

THiscore::THiscore()
{
    if (TUserProfileManager* profiles = TUserProfileManager::Get())
        mHiscores = profiles->GetHiscores();
    if (lua_State* state = GetGameScriptState()) {
        // Only the first live screen saves the library's function; a later one would otherwise
        // save another screen's binding in its place.
        if (LiveScreens().empty())
            KeepGlobal(state, &kStateGlobal, kStateGlobal);
        // A screen made without a script state is not listed, so its destructor returns early.
        LiveScreens().push_back(this);
        BindMember(state, kStateGlobal, this, &THiscore::GetState);
    }
    mScriptFunctions.Bind("ScoreAvailable", this, &THiscore::ScoreAvailable);
    mScriptFunctions.Bind("UpdateText", this, &THiscore::UpdateText);
    mScriptFunctions.Bind("LaunchPrivacyPolicy", this, &THiscore::LaunchPrivacyPolicy);
    mScriptFunctions.Bind("LaunchKorvane", this, &THiscore::LaunchKorvane);
}

// The newest screen still alive answers "GetState"; after the last one the library's own returns.
THiscore::~THiscore()
{
    auto& live = LiveScreens();
    auto self = std::find(live.begin(), live.end(), this);
    if (self == live.end())
        return;
    live.erase(self);
    lua_State* state = GetGameScriptState();
    if (!state)
        return;
    if (live.empty())
        RestoreGlobal(state, &kStateGlobal, kStateGlobal);
    else
        BindMember(state, kStateGlobal, live.back(), &THiscore::GetState);
}

void THiscore::PostInit(const TWindowStyle& style)
{
    TWindow::PostInit(style);
    SetAnimTiming(kPollPeriodMs, true, true, false);
    BindRows();
    // When scores are only local, the left panel moves 130 pixels right, e.g. from x 100 to 230.
    if (TWindow* panel = FindChild("leftpanel"); panel && LocalOnly())
        panel->SetPosition(panel->GetRect().left + kLocalPanelShift, panel->GetRect().top);
    UpdateText();
    RunInWindow(this, kUpdateButtons);
}

void THiscore::BindRows()
{
    for (int i = 0; i < kRows; ++i) {
        mNames[i] = FindChildOf<TText>(this, TString::Format("name%d", i + 1));
        mScores[i] = FindChildOf<TText>(this, TString::Format("score%d", i + 1));
        mRanks[i] = FindChildOf<TText>(this, TString::Format("%d", i + 1));
        mMarkers[i] = FindChildOf<TImage>(this, TString::Format("p1_%d", i + 1));
    }
    mGameMode = FindChildOf<TText>(this, "gamemode");
}

bool THiscore::ScoreAvailable()
{
    return mHiscores && mHiscores->GetPlayerScore(0, nullptr, nullptr, nullptr, 0);
}

void THiscore::UpdateText()
{
    HideAll();
    ShowGameMode();
    ShowPanels();
    // Rows are filled only for the local and online tables; while waiting or in error the rows
    // stay hidden.
    if (mState == kLocal || mState == kOnline)
        FillRows();
    if (mState == kLocal) {
        bool eligible = ScoreAvailable();
        Show(this, "eligible", eligible);
        Show(this, "eligibleasterisk", eligible);
        Show(this, "info");
    }
    if (mState == kOnline)
        ShowOnlineInfo();
    if (mState == kWaitTables || mState == kWaitScores)
        Show(this, "server");
    if (mState == kError)
        SetText(this, "error", EscapeMarkup(mError));
    // Local-only play hides these after the state has made its choices, overriding whatever the
    // local state showed.
    if (LocalOnly()) {
        for (const char* name : {"info", "eligible", "eligibleasterisk"})
            Show(this, name, false);
    }
}

void THiscore::HideAll()
{
    for (int i = 0; i < kRows; ++i) {
        for (TWindow* window : {static_cast<TWindow*>(mNames[i]), static_cast<TWindow*>(mScores[i]),
                 static_cast<TWindow*>(mRanks[i]), static_cast<TWindow*>(mMarkers[i])})
            ShowWindow(window, false);
    }
    for (const char* name : kInfoChildren)
        Show(this, name, false);
}

void THiscore::ShowGameMode()
{
    TUserProfileManager* profiles = TUserProfileManager::Get();
    int mode = profiles ? profiles->GetGameMode() : -1;
    // An out-of-range mode, or no profile manager, leaves the mode label empty.
    if (mGameMode)
        mGameMode->SetLabel(mode >= 0 && mode < kGameModeCount ? Lookup(kModeLabels[mode]) : TString());
}

void THiscore::ShowPanels()
{
    bool local = LocalOnly();
    // Without local-only play, the full right panel goes with the local table and the small one
    // with every other state.
    Show(this, "rightpanel", !local && mState == kLocal);
    Show(this, "rightpanelsmall", !local && mState != kLocal);
}

void THiscore::ShowOnlineInfo()
{
    char name[kTextSize];
    if (TText* category = FindChildOf<TText>(this, "category")) {
        if (mHiscores && mHiscores->GetTableName(mCategory, name, sizeof name))
            category->SetLabel(EscapeMarkup(name));
        ShowWindow(category, true);
    }
    // A result of 1 or 2 is set by ShowGlobal after a submission; any other value shows no answer.
    bool answered = mResult == 1 || mResult == 2;
    Show(this, "congratulations", mResult == 1);
    Show(this, "dnq", mResult == 2);
    int rank = 0;
    bool ranked = mHiscores && mHiscores->GetPlayerScore(1, nullptr, &rank, nullptr, 0);
    if (ranked)
        SetText(this, "yourrank", Lookup("yourrank", TString::Format("%d", rank)));
    // The global-rank hint is shown only when there is neither a submission answer nor a player
    // rank.
    Show(this, "yourrankglobalinfo", !answered && !ranked);
}

void THiscore::FillRows()
{
    int count = mState == kOnline ? PrepareOnlineRows() : PrepareLocalRows();
    // FillRow uses mHiscores without a check; it is reached only when the count is above zero,
    // which needs mHiscores.
    for (int i = 0; i < kRows && mFirstRow + i < count; ++i)
        FillRow(i, mState == kLocal);
}

int THiscore::PrepareOnlineRows()
{
    int count = mHiscores ? mHiscores->GetScoreCount(false) : 0;
    Show(this, "global", !LocalOnly());
    // The first row is kept no further than five from the end and never below zero, e.g. 12 scores
    // allow a first row of at most 7, and 3 scores pin it to 0.
    if (mFirstRow > count - 5)
        mFirstRow = count - 5;
    if (mFirstRow < 0)
        mFirstRow = 0;
    Show(this, "scrollup", mFirstRow > 0);
    // Scrolling down is offered only while rows remain past the shown ones.
    if (mFirstRow + kRows < count)
        Show(this, "scrolldown");
    else
        HideButton(this, "scrolldown");
    return count;
}

int THiscore::PrepareLocalRows()
{
    int count = mHiscores ? mHiscores->GetScoreCount(true) : 0;
    bool local = LocalOnly();
    Show(this, "local", !local);
    Show(this, "topplayers", local);
    Show(this, "scrollup", false);
    HideButton(this, "scrolldown");
    // The local table always starts at its top and shows no scroll buttons.
    mFirstRow = 0;
    return count;
}

void THiscore::FillRow(int i, bool local)
{
    int rank = 0, score = 0;
    bool anonymous = false;
    char name[kTextSize] = {}, data[kTextSize];
    // A row whose score cannot be read stays hidden.
    if (!mHiscores->GetScore(local, mFirstRow + i, &rank, name, sizeof name, &anonymous, &score, data, sizeof data))
        return;
    if (mNames[i]) {
        ShowWindow(mNames[i], true);
        SetFittedName(mNames[i], name);
    }
    if (mScores[i]) {
        mScores[i]->SetLabel(TString::Format("%d", score));
        ShowWindow(mScores[i], true);
    }
    if (mRanks[i]) {
        mRanks[i]->SetLabel(TString::Format("%d.", rank));
        ShowWindow(mRanks[i], true);
    }
    // The marker shows only for named entries, and only when neither local-only nor anonymous
    // scores are switched on.
    ShowWindow(mMarkers[i], !anonymous && !LocalOnly() && !IsEnabled("hiscoreanon"));
}

// The mode and category switches count as handled; the other commands are left for the
// screen's script too.
bool THiscore::OnMessage(TMessage* message)
{
    if (message->GetKind() != kButtonPress)
        return false;
    const TString& name = message->GetName();
    if (name == "gamemodeleft" || name == "gamemoderight") {
        // Mode switches are not handled while waiting or in the error state.
        if (mState != kLocal && mState != kOnline)
            return false;
        ChangeGameMode(name == "gamemodeleft" ? -1 : 1);
    } else if (name == "categoryleft" || name == "categoryright") {
        ChangeCategory(name == "categoryleft" ? -1 : 1);
    } else {
        // Other presses go to RunCommand and still return false, so the script also sees them.
        RunCommand(name);
        return false;
    }
    Refresh();
    return true;
}

void THiscore::RunCommand(const TString& name)
{
    if (name == "view") {
        // Viewing online starts over: the first row and the submission answer reset, and the table
        // list is requested before any scores.
        mFirstRow = 0;
        mResult = 0;
        mState = kWaitTables;
        if (mHiscores)
            mHiscores->RequestTables();
        Refresh();
    } else if (name == "viewlocal") {
        mFirstRow = 0;
        mState = kLocal;
        Refresh();
    } else if (name == "scrollup" || name == "scrolldown") {
        // Scrolling moves a full page; the UpdateText that follows clamps it in PrepareOnlineRows,
        // and the local table resets it to 0.
        mFirstRow += name == "scrollup" ? -kRows : kRows;
        UpdateText();
    } else if (name == "submit") {
        OpenSubmit();
    }
}

void THiscore::ChangeGameMode(int step)
{
    mFirstRow = 0;
    TUserProfileManager* profiles = TUserProfileManager::Get();
    // The mode wraps both ways: with N modes, mode 0 and step -1 give (0 - 1 + N) % N = N - 1.
    if (profiles)
        profiles->SetCurrentGameMode((profiles->GetGameMode() + step + kGameModeCount) % kGameModeCount);
    // Only the online table needs new scores for the new mode; the local table is simply refilled
    // by the Refresh that follows.
    if (mState == kOnline)
        RequestCategoryScores();
    mResult = 0;
}

void THiscore::ChangeCategory(int step)
{
    int count = mHiscores ? mHiscores->GetTableCount() : 0;
    mCategory += step;
    // The category wraps from the first to the last table and from the last to the first.
    if (mCategory < 0)
        mCategory = count - 1;
    else if (mCategory >= count)
        mCategory = 0;
    mFirstRow = 0;
    RequestCategoryScores();
}

void THiscore::RequestCategoryScores()
{
    mState = kWaitScores;
    if (mHiscores)
        mHiscores->RequestScores(mCategory);
}

void THiscore::Refresh()
{
    UpdateText();
    RunInWindow(this, kUpdateButtons);
}

void THiscore::OpenSubmit()
{
    TWindowManager* manager = GetWindowManager();
    if (!manager || !mHiscores)
        return;
    auto* dialog = new THiscoreSubmit(this, mHiscores);
    // The dialog's prefill code runs in this window's script before the dialog becomes modal and
    // its own script starts; the screen then switches its modes off.
    RunInWindow(this, dialog->PrefillCode());
    manager->PushModal(dialog);
    manager->RunModalScript(dialog, kSubmitScript);
    RunInWindow(this, "SwitchModes(false)");
}

void THiscore::ShowGlobal(bool accepted)
{
    // A submission answer leads to the online tables; an accepted submission is recorded as result
    // 1, any other as 2.
    mState = kWaitTables;
    if (mHiscores)
        mHiscores->RequestTables();
    mResult = accepted ? 1 : 2;
    Refresh();
}

bool THiscore::Animate()
{
    if ((mState != kWaitTables && mState != kWaitScores) || !mHiscores)
        return true;
    char error[kErrorSize] = {};
    bool accepted = false;
    // Poll result 2 stores its error text and switches to the error state. A 0 while waiting for
    // tables asks for the current category's scores and keeps polling, and a 0 while waiting for
    // scores shows the online table. Any other value keeps waiting.
    switch (mHiscores->Poll(error, sizeof error, &accepted)) {
    case 2:
        mError = error;
        mState = kError;
        break;
    case 0:
        if (mState == kWaitTables) {
            RequestCategoryScores();
            return true;
        }
        mState = kOnline;
        break;
    default:
        return true;
    }
    Refresh();
    // Only a finished or failed wait redraws, and then it marks the screen dirty too.
    MarkScreenDirty();
    return true;
}

void THiscore::LaunchPrivacyPolicy()
{
    OpenAddress(kPrivacyUrl);
}

void THiscore::LaunchKorvane()
{
    OpenAddress(kHomeUrl);
}
