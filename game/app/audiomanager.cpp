#include "game/app/audiomanager.h"

#include "engine/script/binding.h"
#include "game/app/gamescript.h"
#include "game/app/musicplayer.h"
#include "game/app/soundplayer.h"

namespace {

TAudioManager* gAudioManager = nullptr;

}  // namespace

TAudioManager* TAudioManager::Create(TTaskList* tasks)
{
    Destroy();
    gAudioManager = new TAudioManager(tasks);
    return gAudioManager;
}

TAudioManager* TAudioManager::Get()
{
    return gAudioManager;
}

void TAudioManager::Destroy()
{
    delete gAudioManager;
    gAudioManager = nullptr;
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
