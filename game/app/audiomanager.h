#pragma once

#include <memory>

#include "engine/base/string.h"
#include "game/app/gamescript.h"
#include "game/app/gamesingleton.h"

class TMusicPlayer;
class TSoundPlayer;

// The game's sound effects and music.
class TAudioManager : public TGameSingleton<TAudioManager> {
public:
    // Deletes an existing instance first.
    static TAudioManager* Create();

    virtual ~TAudioManager();
    TAudioManager(const TAudioManager&) = delete;
    TAudioManager& operator=(const TAudioManager&) = delete;

    // Also the script function "PlaySound".
    void PlaySound(TString name);
    void PlayMainMenuMusic();
    void PlayRestaurantMusic(int index);

    TSoundPlayer* GetSoundPlayer() { return mSoundPlayer.get(); }
    TMusicPlayer* GetMusicPlayer() { return mMusicPlayer.get(); }

private:
    TAudioManager();

    std::unique_ptr<TMusicPlayer> mMusicPlayer;
    std::unique_ptr<TSoundPlayer> mSoundPlayer;
    TGameScriptFunctions mScriptFunctions;
};
