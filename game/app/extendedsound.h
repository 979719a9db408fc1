#pragma once

#include <list>
#include <memory>

#include "engine/files/asset.h"
#include "engine/sound/soundcallback.h"

class TSound;
class TSoundInstance;
class TXmlNode;

// A game sound effect: the sound with its volume, a limit on instances playing at once and a
// minimum delay between two starts. Requests inside the delay are queued and started one delay
// apart, so a burst of the same effect comes out spaced.
class TExtendedSound : public TSoundCallBack, public TAsset {
public:
    // The delays run on the platform's task list.
    TExtendedSound(TXmlNode* element, const std::shared_ptr<TSound>& sound);
    ~TExtendedSound() override;

    // A play request.
    void Play();
    // Starts one instance now and schedules the end of its delay.
    void Start();
    // The delay has passed: starts the next request waiting, if any.
    void DelayDone();
    void SoundFinished(const std::shared_ptr<TSoundInstance>& instance, TSound* sound) override;

    int GetPending() const { return mPending; }
    const std::list<std::shared_ptr<TSoundInstance>>& GetInstances() const { return mInstances; }

private:
    float EffectVolume() const;
    void ScheduleDelay();

    std::shared_ptr<TSound> mSound;
    int mPending = 0;
    float mVolume;
    int mDelay;
    int mMaxInstances;
    std::list<std::shared_ptr<TSoundInstance>> mInstances;
};
