/*
 * Plays the menu track on a loop, or chains a restaurant row's slots one after another: each
 * finished track calls SoundFinished, which advances the counter and queues the next slot on the
 * same instance. Every track is registered in the asset map at construction, and each slot of a
 * row names the same file. A row of -1 stands for menu music or no music and stops the chaining.
 */
#include "game/app/musicplayer.h"

#include "engine/sound/sound.h"
#include "engine/sound/soundinstance.h"
#include "engine/system/log.h"

namespace {

constexpr int kMusicGroup = 1001;
const char kMenuTrack[] = "audio/music/mainmenumusic.ogg";
const char* const kRowTracks[TMusicPlayer::kRows] = {"audio/music/zib_cafe/zib_cafe1.ogg",
    "audio/music/velka_cafe/velka_cafe1.ogg", "audio/music/italian_cafe/italian_cafe1.ogg",
    "audio/music/japan_cafe/japan_cafe1.ogg", "audio/music/zib_tv_cafe/zib_tv_cafe1.ogg"};

}  // namespace

TMusicPlayer::TMusicPlayer()
{
    for (int row = 0; row < kRows; ++row) {
        for (TString& slot : mTracks[row])
            slot = kRowTracks[row];
    }
    mMusic.AddAsset(kMenuTrack, TSound::Get(kMenuTrack, true, kMusicGroup));
    for (auto& row : mTracks) {
        for (const TString& slot : row)
            mMusic.AddAsset(slot, TSound::Get(slot, true, kMusicGroup));
    }
}

TMusicPlayer::~TMusicPlayer()
{
    StopCurrent();
    mMusic.Clear();
    mInstance.reset();
}

void TMusicPlayer::StopCurrent()
{
    if (!mInstance)
        return;
    mInstance->Pause(true);
    mInstance->Stop();
}

void TMusicPlayer::PlayMainMenuMusic()
{
    StopCurrent();
    auto sound = mMusic.GetSound(kMenuTrack);
    mInstance = sound ? sound->Play(true) : nullptr;
    mRow = -1;
}

void TMusicPlayer::PlayRestaurantMusic(int row)
{
    // Tested before the range check, so asking again for the current row leaves its chain and
    // counter untouched.
    if (row == mRow)
        return;
    if (row < 0 || row >= kRows) {
        Log("ERROR: no restaurant music for row %d", row);
        return;
    }
    StopCurrent();
    mRow = row;
    // The first slot plays once rather than looping; setting the counter to 1 afterwards makes
    // ChainNext queue slot 1 behind it.
    mCounter = 0;
    auto sound = mMusic.GetSound(mTracks[row][0]);
    mInstance = sound ? sound->Play(false) : nullptr;
    mCounter = 1;
    if (mInstance)
        ChainNext(mInstance);
}

void TMusicPlayer::ChainNext(const std::shared_ptr<TSoundInstance>& instance)
{
    // The slot wraps with the counter: counter 7 plays slot 7 % 5 = 2.
    instance->Play(this, mMusic.GetSound(mTracks[mRow][mCounter % kSlots]));
}

void TMusicPlayer::SoundFinished(const std::shared_ptr<TSoundInstance>& instance, TSound*)
{
    // While the menu track has the row set to -1, a finished restaurant track chains nothing
    // further.
    if (mRow < 0)
        return;
    ++mCounter;
    mInstance = instance;
    ChainNext(instance);
}
