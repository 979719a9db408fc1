#pragma once

#include <memory>

#include "engine/base/string.h"
#include "engine/files/assetmap.h"
#include "engine/sound/soundcallback.h"

class TSoundInstance;

// The background music: a looping menu track, and per restaurant a rotation of five track slots
// chained without a gap. All music is loaded once, when the player is made.
class TMusicPlayer : public TSoundCallBack {
public:
    static constexpr int kRows = 5;
    static constexpr int kSlots = 5;

    TMusicPlayer();
    ~TMusicPlayer() override;

    // Restarts the menu track, even when it already plays.
    void PlayMainMenuMusic();
    // Row = restaurant - 1; the row already playing keeps playing.
    void PlayRestaurantMusic(int row);
    // The current restaurant track ended: the instance goes on with the next slot.
    void SoundFinished(const std::shared_ptr<TSoundInstance>& instance, TSound* sound) override;

    int GetCurrentRow() const { return mRow; }
    int GetCounter() const { return mCounter; }
    const std::shared_ptr<TSoundInstance>& GetInstance() const { return mInstance; }

private:
    void StopCurrent();
    void ChainNext(const std::shared_ptr<TSoundInstance>& instance);

    std::shared_ptr<TSoundInstance> mInstance;
    TString mTracks[kRows][kSlots];
    int mRow = -1;
    int mCounter = 0;
    TAssetMap mMusic;
};
