/*
 * The main menu window. The constructor clears the sprite holder and registers SetWelcomeName and
 * ToMossgate as global script functions bound to this menu. The destructor stops the metrics
 * timers and removes those globals only while they still point at this menu. Init starts the menu
 * metrics, the music and the arrow cursor. PostInit hides buttons whose file or setting is missing
 * and fills the welcome text. Animate ticks the shared timers and opens the start-up loader
 * whenever TUtils::mStartLoader is set.
 */
#include "game/screens/mainmenu.h"

#include "engine/data/stringtable.h"
#include "engine/files/file.h"
#include "engine/graphics/markupstate.h"
#include "engine/platform/platform.h"
#include "engine/script/binding.h"
#include "engine/system/settings.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/text.h"
#include "game/app/audiomanager.h"
#include "game/app/gamescript.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/userdata.h"
#include "game/app/userprofilemanager.h"
#include "game/app/utils.h"
#include "game/screens/menuwindows.h"
#include "game/screens/metrics.h"

namespace {

constexpr char kStartLoaderScript[] = "DoModal('scripts/start_loader.lua')";
constexpr char kFamilyUrl[] = "familyurl";
constexpr uint32_t kMenuLastLevel = 50;
using TMenuRecord = binding::MemberRecord<TMainMenu, void>;
const char* const kGlobals[] = {"SetWelcomeName", "ToMossgate"};

// A menu built before this one is deleted has registered its own functions under the same
// names; only those still bound to this menu go.
void ClearOwnGlobal(const char* name, const TMainMenu* menu)
{
    lua_State* state = GetGameScriptState();
    if (!state)
        return;
    LuaStackGuard guard(state);
    lua_pushstring(state, name);
    lua_gettable(state, LUA_GLOBALSINDEX);
    // The binding keeps its member record as the first upvalue. A global that is not a C function,
    // or has no upvalue, is left alone. The stack guard undoes the pushes on every return.
    if (!lua_iscfunction(state, -1) || !lua_getupvalue(state, -1, 1))
        return;
    auto* record = static_cast<TMenuRecord*>(lua_touserdata(state, -1));
    // Compares the record's object with this menu, so a newer menu's binding under the same name
    // survives.
    if (record && record->object == menu)
        ClearGameScriptGlobal(name);
}

void SetWelcomeText(TWindow* menu, const char* name, const TString& text)
{
    if (TText* welcome = FindChildOf<TText>(menu, name))
        welcome->SetLabel(text);
}

}  // namespace

TMainMenu::TMainMenu()
{
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->Clear();
    if (lua_State* state = GetGameScriptState()) {
        BindMember(state, kGlobals[0], this, &TMainMenu::SetWelcomeName);
        BindMember(state, kGlobals[1], this, &TMainMenu::ToMossgate);
    }
}

TMainMenu::~TMainMenu()
{
    MetricsStopAllTimers();
    // Each name in kGlobals is checked separately, so one can be removed while the other stays.
    for (const char* name : kGlobals)
        ClearOwnGlobal(name, this);
}

void TMainMenu::Init(const TWindowStyle& style)
{
    MetricsStartMainMenuScreen();
    TWindow::Init(style);
    SetAnimTiming(0, true, true, false);
    if (TModalWindow* modal = GetModal())
        modal->SetFocusChild(this);
    if (TAudioManager* audio = TAudioManager::Get())
        audio->PlayMainMenuMusic();
    TResourceManager* resources = TResourceManager::Get();
    TPlatform* platform = GetPlatform();
    if (resources && platform) {
        if (auto arrow = resources->GetPermanentTexture("cursor/arrow"))
            platform->SetCursor(arrow, 1, 1, false);
    }
}

void TMainMenu::PostInit(const TWindowStyle& style)
{
    // The moregames button stays only when the cross-sell file exists.
    if (!FileExists("xsell/xsell.xml"))
        ShowWindow(FindChild("moregames"), false);
    if (GetConfig(kFamilyUrl).Length() == 0)
        ShowWindow(FindChild("mossgate"), false);
    SetWelcomeName();
    TWindow::PostInit(style);
}

void TMainMenu::SetWelcomeName()
{
    TUserProfileManager* profiles = TUserProfileManager::Get();
    // With no profiles, the greeting, its shadow and the change-player button are hidden, and
    // nothing else changes.
    if (!profiles || profiles->GetNumUsers() == 0) {
        for (const char* name : {"welcome", "welcome_shadow", "changeplayer"})
            ShowWindow(FindChild(name), false);
        return;
    }
    TPlatform* platform = GetPlatform();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    if (!strings)
        return;
    // A name is the player's text, never markup.
    TString text = strings->Lookup("welcome", EscapeMarkup(profiles->GetCurrentUserName()));
    // The text and its shadow get the same label so they stay in step.
    SetWelcomeText(this, "welcome", text);
    SetWelcomeText(this, "welcome_shadow", text);
}

void TMainMenu::ToMossgate()
{
    TString address = GetConfig(kFamilyUrl);
    // An empty setting opens nothing.
    if (TPlatform* platform = GetPlatform(); platform && address.Length() > 0)
        platform->OpenURL(address);
}

bool TMainMenu::Animate()
{
    TUtils* utils = TUtils::Get();
    if (!utils)
        return true;
    utils->TickTimers();
    // The flag is cleared before the script runs, so each request opens the loader once even
    // though Animate runs every frame.
    if (utils->mStartLoader) {
        utils->mStartLoader = false;
        RunInWindow(this, kStartLoaderScript);
    }
    return true;
}

bool TMainMenu::OnKeyDown(uint8_t key, int modifiers)
{
    // Works only with the cheatmode setting enabled: O raises the high level to 50 and plays the
    // cheat sound. Every key is reported as handled.
    if (key == 'O' && IsEnabled("cheatmode")) {
        if (TUserData* data = TUserData::Get())
            data->SetHighLevel(kMenuLastLevel, true);
        if (TAudioManager* audio = TAudioManager::Get())
            audio->PlaySound("audio/sfx/game_interface/cheat.ogg");
    }
    return true;
}
