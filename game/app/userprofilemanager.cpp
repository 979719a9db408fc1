/*
 * Keeps the players as per-player keys of the preference store, with the shared key "curuser"
 * naming the current one. The constructor builds the store, names any nameless players, makes the
 * hiscore client and the user data, then selects game mode 0 and the stored player. Selecting a
 * player sends the name to the hiscore client, applies that player's sound levels and loads their
 * progress into the user data. The full-screen choice is shared by all players, while sound levels
 * and mute are stored per player. Scripts reach most of these operations by name.
 */
#include "game/app/userprofilemanager.h"

#include "engine/data/gamestate.h"
#include "engine/data/prefs.h"
#include "engine/data/stringtable.h"
#include "engine/files/file.h"
#include "engine/net/qxhiscores.h"
#include "engine/platform/platform.h"
#include "engine/sound/soundmanager.h"
#include "engine/system/log.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "game/app/audiomanager.h"
#include "game/app/gamescript.h"
#include "game/app/gamesettings.h"
#include "game/app/userdata.h"

namespace {

// The player index given to the store for keys that all players share rather than each holding
// their own.
constexpr int kShared = -1;
// Sound levels are stored as thousandths: 750 reads back as a volume of 0.75.
constexpr int kProfileDefaultLevel = 750;
// Sound groups: the effects level drives groups 1000 and 0, and the music level drives group 1001.
constexpr int kProfileEffectsGroup = 1000;
constexpr int kMenuEffectsGroup = 0;
constexpr int kProfileMusicGroup = 1001;

}  // namespace

TUserProfileManager* TUserProfileManager::Create(TScreenMode* screen)
{
    Destroy();
    return Install(new TUserProfileManager(screen));
}

TUserProfileManager::TUserProfileManager(TScreenMode* screen) : mScreen(screen)
{
    RegisterScriptFunctions();
    // Without a data folder of the user's own nothing can be saved; the player was told at start.
    mPrefs = std::make_unique<TPrefs>(!FileUserFolder().IsEmpty());
    mPrefs->SetUserIndexKey("curuser");
    // This runs before the hiscore client and the user data exist, so the name that SetCurrentUser
    // sends on is never empty.
    NameNamelessPlayers();
    mHiscores = std::make_unique<TQxHiscores>(true);
    // The user data keeps raw pointers to the store and the client, which stay owned here.
    TUserData::Create(mPrefs.get(), mHiscores.get());
    // This runs after the user data exists so that mode 0 is mirrored into it.
    SetCurrentGameMode(0);
    // Selecting the stored player again applies their sound and loads their progress. A stored -1
    // only writes the key back.
    SetCurrentUser(GetCurrentUser());
}

// The store saves its file once more as it goes.
TUserProfileManager::~TUserProfileManager()
{
    // The profile is saved while the store still exists. The user data goes first because it
    // points at the store.
    if (TUserData* data = TUserData::Get())
        data->SaveProfile();
    TUserData::Destroy();
    mPrefs.reset();
    mHiscores.reset();
}

void TUserProfileManager::ApplyFullScreenSetting()
{
    // Defaults to full screen when the key has never been written. The window size is fixed at 800
    // by 600.
    bool fullScreen = mPrefs->GetInt("fullscreen", 1, kShared) == 1;
    if (mScreen)
        mScreen->SetWindowSize(800, 600, fullScreen);
    ApplySoundSettings();
}

void TUserProfileManager::ApplySoundSettings()
{
    int user = GetCurrentUser();
    float effects = static_cast<float>(mPrefs->GetInt("soundlevel", kProfileDefaultLevel, user)) / 1000.0f;
    float music = static_cast<float>(mPrefs->GetInt("musiclevel", kProfileDefaultLevel, user)) / 1000.0f;
    bool off = mPrefs->GetInt("soundoff", 0, user) != 0;
    TSoundManager* sound = GetSoundManager();
    // Without a sound manager the levels are read but nothing is applied.
    if (!sound)
        return;
    sound->SetGroupVolume(kProfileEffectsGroup, effects);
    // Menu effects follow the player's effects level.
    sound->SetGroupVolume(kMenuEffectsGroup, effects);
    sound->SetGroupVolume(kProfileMusicGroup, music);
    // Mute acts on the master volume only, so the group levels survive it.
    sound->SetMasterVolume(off ? 0.0f : 1.0f);
}

void TUserProfileManager::StoreFullScreenState()
{
    // Records the window's actual state, not a requested one.
    mPrefs->SetInt("fullscreen", IsFullScreen() ? 1 : 0, kShared, true);
}

bool TUserProfileManager::IsFullScreen()
{
    return mScreen && mScreen->IsFullScreen();
}

int TUserProfileManager::GetCurrentUser()
{
    return mPrefs->GetInt("curuser", -1, kShared);
}

TString TUserProfileManager::GetCurrentUserName()
{
    // A missing key reads as player 0 here, where GetCurrentUser reads -1.
    return GetUserName(mPrefs->GetInt("curuser", 0, kShared));
}

TString TUserProfileManager::GetUserName(int index)
{
    return mPrefs->GetString("name", "", index);
}

bool TUserProfileManager::ToggleFullScreen()
{
    bool wanted = !IsFullScreen();
    // The preference changes only when the window accepted the switch.
    if (!mScreen || !mScreen->SetFullScreen(wanted))
        return false;
    mPrefs->SetInt("fullscreen", wanted ? 1 : 0, kShared, true);
    return true;
}

void TUserProfileManager::ToggleSoundMute()
{
    int user = GetCurrentUser();
    // Flips 0 and 1. Any other stored value, for example 3, becomes (3 + 1) % 2 = 0.
    int off = (mPrefs->GetInt("soundoff", 0, user) + 1) % 2;
    TGameState* store = GetGameState();
    if (store)
        store->SetStateInt("mute", off);
    mPrefs->SetInt("soundoff", off, user, true);
    if (TSoundManager* sound = GetSoundManager())
        sound->SetMasterVolume(store && store->QueryMuteGame() ? 0.0f : 1.0f);
}

void TUserProfileManager::SetCurrentGameMode(int mode)
{
    // Modes outside 0 to kGameModeCount - 1 are ignored.
    if (mode < 0 || mode >= kGameModeCount)
        return;
    mGameMode = mode;
    // The user data chooses its working record by this mode.
    if (TUserData* data = TUserData::Get())
        data->mGameMode = mode;
    mHiscores->SetParameter(TQxHiscores::kGameMode, GetGameModeName(mode));
}

int TUserProfileManager::GetNumUsers()
{
    return mPrefs->GetNumUsers();
}

void TUserProfileManager::CopySoundSettings(int from, int to)
{
    for (const char* key : {"soundlevel", "musiclevel"})
        mPrefs->SetInt(key, mPrefs->GetInt(key, kProfileDefaultLevel, from), to, true);
    mPrefs->SetInt("soundoff", mPrefs->GetInt("soundoff", 0, from), to, true);
}

void TUserProfileManager::CreateNewUser(TString name)
{
    // The new player goes after the last one and inherits the current player's sound settings.
    int index = GetNumUsers();
    mPrefs->SetString("name", name, index, true);
    CopySoundSettings(GetCurrentUser(), index);
    SetCurrentUser(index);
}

void TUserProfileManager::SetCurrentUser(int index)
{
    // An index at or past the count is ignored. A negative one is stored, deselecting the player,
    // with nothing else applied.
    if (index >= GetNumUsers())
        return;
    mPrefs->SetInt("curuser", index, kShared, true);
    if (index < 0)
        return;
    mHiscores->SetParameter(TQxHiscores::kPlayerName, GetCurrentUserName());
    ApplySoundSettings();
    if (TUserData* data = TUserData::Get())
        data->LoadProfile();
}

// With no player selected the name would land in the shared record.
void TUserProfileManager::ChangeCurrentUserName(TString name)
{
    int index = mPrefs->GetInt("curuser", 0, kShared);
    if (index < 0) {
        Log("ERROR: cannot rename the current player: no player is selected");
        return;
    }
    mPrefs->SetString("name", name, index, true);
}

void TUserProfileManager::DeleteUser(int index)
{
    mPrefs->DeleteUser(index);
    // The player before the deleted one is selected. Deleting player 0 selects the last one
    // remaining, or -1 when none remain.
    int next = index - 1;
    if (next < 0)
        next = GetNumUsers() - 1;
    SetCurrentUser(next);
}

bool TUserProfileManager::IsNameInUse(TString name)
{
    // This also plays the error sound for the menu, whereas IsNameTaken checks without a sound.
    if (!IsNameTaken(name))
        return false;
    if (TAudioManager* audio = TAudioManager::Get())
        audio->PlaySound("audio/sfx/menu/error.ogg");
    return true;
}

bool TUserProfileManager::IsNameTaken(const TString& name)
{
    for (int i = 0; i < GetNumUsers(); ++i) {
        if (GetUserName(i) == name)
            return true;
    }
    return false;
}

// Damage can leave a player without a name (a file cut short, the name's pair unreadable). Such a
// player gets one the player can change, rather than being greeted with none; the file is kept
// aside as damaged.
void TUserProfileManager::NameNamelessPlayers()
{
    for (int i = 0; i < GetNumUsers(); ++i) {
        if (!GetUserName(i).IsEmpty())
            continue;
        // Player numbers shown to people start at 1.
        TString name = PlaceholderName(i + 1);
        Log("ERROR: prefs.dat: player %d has no name (the file is damaged); calling the player \"%s\"", i + 1,
            name.CStr());
        mPrefs->SetString("name", name, i, false);
        mPrefs->NoteDamage();
    }
}

// "Player 2" for the second player, or the first number after it that no player's name holds.
TString TUserProfileManager::PlaceholderName(int number)
{
    TPlatform* platform = GetPlatform();
    TStringTable* texts = platform ? platform->GetStringTable() : nullptr;
    // The loop ends because only finitely many names can be taken. For example, if "Player 2" is
    // taken, it tries 3.
    for (;; ++number) {
        TString digits = TString::Format("%d", number);
        TString name = texts ? texts->Lookup("player_unnamed", digits) : TString();
        // A missing text or one without the number falls back to the built-in form.
        if (name.Find(digits) < 0)  // the texts themselves may be damaged
            name = "Player " + digits;
        if (!IsNameTaken(name))
            return name;
    }
}

TString TUserProfileManager::TrimSpaces(TString text)
{
    const char* begin = text.CStr();
    const char* end = begin + text.Length();
    // Only spaces are trimmed: "  Ann " becomes "Ann", and all spaces become empty.
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && end[-1] == ' ')
        --end;
    return TString(begin, static_cast<int>(end - begin));
}

void TUserProfileManager::QuitToMainMenu()
{
    TWindowManager* manager = GetWindowManager();
    // Pops modals until the top one has no parent or none is left. The manager itself never
    // changes inside the loop.
    while (manager) {
        TModalWindow* top = manager->GetTopModal();
        if (!top || !top->GetParent())
            return;
        manager->DoPopModal(top->GetIdString());
        if (manager->GetTopModal() == top)
            return;  // it would not go: stop rather than spin
    }
}

void TUserProfileManager::RegisterScriptFunctions()
{
    // The bindings keep this manager as their target, so they are made in the constructor.
    mScriptFunctions.Bind("ToggleFullScreen", this, &TUserProfileManager::ToggleFullScreen);
    mScriptFunctions.Bind("ToggleSoundMute", this, &TUserProfileManager::ToggleSoundMute);
    mScriptFunctions.Bind("SetCurrentGameMode", this, &TUserProfileManager::SetCurrentGameMode);
    mScriptFunctions.Bind("GetNumUsers", this, &TUserProfileManager::GetNumUsers);
    mScriptFunctions.Bind("CreateNewUser", this, &TUserProfileManager::CreateNewUser);
    mScriptFunctions.Bind("SetCurrentUser", this, &TUserProfileManager::SetCurrentUser);
    mScriptFunctions.Bind("ChangeCurrentUserName", this, &TUserProfileManager::ChangeCurrentUserName);
    mScriptFunctions.Bind("DeleteUser", this, &TUserProfileManager::DeleteUser);
    mScriptFunctions.Bind("IsNameInUse", this, &TUserProfileManager::IsNameInUse);
    mScriptFunctions.Bind("TrimSpaces", this, &TUserProfileManager::TrimSpaces);
    mScriptFunctions.Bind("QuitToMainMenu", this, &TUserProfileManager::QuitToMainMenu);
}
