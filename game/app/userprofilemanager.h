#pragma once

#include <memory>

#include "engine/base/string.h"
#include "game/app/gamescript.h"
#include "game/app/gamesingleton.h"

class TPrefs;
class TQxHiscores;

// What the profiles need of the game window: its full-screen state and its size.
class TScreenMode {
public:
    virtual ~TScreenMode() = default;
    virtual bool IsFullScreen() = 0;
    // False when the switch was refused.
    virtual bool SetFullScreen(bool on) = 0;
    virtual void SetWindowSize(int width, int height, bool fullScreen) = 0;
};

// The players: one record each in the preference store, the current one, the full-screen choice
// and the players' sound settings, applied to the window and the sound manager. Owns the store,
// the hiscore client and, through them, the user data.
class TUserProfileManager : public TGameSingleton<TUserProfileManager> {
public:
    // Saves and destroys an existing instance first. The screen mode is not owned; without one
    // the window is left as it is and counts as windowed.
    static TUserProfileManager* Create(TScreenMode* screen = nullptr);

    ~TUserProfileManager();
    TUserProfileManager(const TUserProfileManager&) = delete;
    TUserProfileManager& operator=(const TUserProfileManager&) = delete;

    void ApplyFullScreenSetting();
    void ApplySoundSettings();
    void StoreFullScreenState();
    bool IsFullScreen();
    int GetCurrentUser();
    TString GetCurrentUserName();
    TString GetUserName(int index);

    // Also script functions.
    bool ToggleFullScreen();
    void ToggleSoundMute();
    void SetCurrentGameMode(int mode);
    int GetNumUsers();
    void CreateNewUser(TString name);
    void SetCurrentUser(int index);
    void ChangeCurrentUserName(TString name);
    void DeleteUser(int index);
    bool IsNameInUse(TString name);
    TString TrimSpaces(TString text);
    void QuitToMainMenu();

    TPrefs* GetPrefs() { return mPrefs.get(); }
    TQxHiscores* GetHiscores() { return mHiscores.get(); }
    int GetGameMode() const { return mGameMode; }

private:
    explicit TUserProfileManager(TScreenMode* screen);
    void RegisterScriptFunctions();
    void CopySoundSettings(int from, int to);
    void NameNamelessPlayers();
    TString PlaceholderName(int number);
    bool IsNameTaken(const TString& name);

    std::unique_ptr<TPrefs> mPrefs;
    std::unique_ptr<TQxHiscores> mHiscores;
    int mGameMode = 0;
    TScreenMode* mScreen;
    TGameScriptFunctions mScriptFunctions;
};
