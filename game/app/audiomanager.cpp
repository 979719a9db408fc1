#include "game/app/audiomanager.h"

#include "engine/script/binding.h"
#include "game/app/gamescript.h"
#include "game/app/musicplayer.h"
#include "game/app/soundplayer.h"

TAudioManager* TAudioManager::Create(TTaskList* tasks)
{
    Destroy();
    return Install(new TAudioManager(tasks));
}

TAudioManager::TAudioManager(TTaskList* tasks)
    : mMusicPlayer(std::make_unique<TMusicPlayer>()), mSoundPlayer(std::make_unique<TSoundPlayer>(tasks))
{
    if (lua_State* L = GetGameScriptState())
        BindMember(L, "PlaySound", this, &TAudioManager::PlaySound);
}

TAudioManager::~TAudioManager()
{
    ClearGameScriptGlobal("PlaySound");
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
