#include "game/app/audiomanager.h"

#include "game/app/musicplayer.h"
#include "game/app/soundplayer.h"

TAudioManager* TAudioManager::Create()
{
    Destroy();
    return Install(new TAudioManager());
}

TAudioManager::TAudioManager()
    : mMusicPlayer(std::make_unique<TMusicPlayer>()), mSoundPlayer(std::make_unique<TSoundPlayer>())
{
    mScriptFunctions.Bind("PlaySound", this, &TAudioManager::PlaySound);
}

TAudioManager::~TAudioManager()
{
    mMusicPlayer.reset();
    mSoundPlayer.reset();
}

void TAudioManager::PlaySound(TString name)
{
    mSoundPlayer->Play(name);
}

void TAudioManager::PlayMainMenuMusic()
{
    mMusicPlayer->PlayMainMenuMusic();
}

void TAudioManager::PlayRestaurantMusic(int index)
{
    mMusicPlayer->PlayRestaurantMusic(index);
}
