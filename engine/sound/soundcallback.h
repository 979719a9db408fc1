#pragma once

#include <memory>
#include <vector>

class TSound;
class TSoundInstance;

// Told when an instance it watches has finished a sound. It must outlive those instances or be
// destroyed first: its destructor detaches it from them, so it is never called afterwards.
class TSoundCallBack {
public:
    TSoundCallBack() = default;
    virtual ~TSoundCallBack();
    TSoundCallBack(const TSoundCallBack&) = delete;
    TSoundCallBack& operator=(const TSoundCallBack&) = delete;

    // `sound` is the sound that ended (null when it is gone).
    virtual void SoundFinished(const std::shared_ptr<TSoundInstance>& instance, TSound* sound) = 0;

private:
    friend class TSoundInstance;
    std::vector<TSoundInstance*> mWatched;
};
