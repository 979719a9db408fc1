#pragma once

#include <memory>

class TSound;
class TSoundCallBack;
class TSoundData;
class TSoundStream;

// One playing of a sound. The stream belongs to the sound manager's list; the instance only points
// at it until the stream has finished (then the pointer is cleared).
class TSoundInstance : public std::enable_shared_from_this<TSoundInstance> {
public:
    TSoundInstance(TSoundStream* stream, const std::shared_ptr<TSoundData>& data);
    virtual ~TSoundInstance();
    TSoundInstance(const TSoundInstance&) = delete;
    TSoundInstance& operator=(const TSoundInstance&) = delete;

    void Pause(bool pause);
    // 0..1, clamped; kept relative to the group volume when that changes later.
    void SetVolume(float volume);
    void Stop();
    // Continues with `next` (may be empty) or restarts a finished instance; sets the callback.
    void Play(TSoundCallBack* callback, const std::shared_ptr<TSound>& next);

    TSoundStream* GetStream() const { return mStream; }
    void SetStream(TSoundStream* stream) { mStream = stream; }
    std::shared_ptr<TSoundData> GetData() const { return mData.lock(); }
    void SetData(const std::shared_ptr<TSoundData>& data) { mData = data; }
    TSoundCallBack* GetCallBack() const { return mCallBack; }
    // Moves the instance from its old callback's watch list to the new one's.
    void SetCallBack(TSoundCallBack* callback);
    // The callback is going away.
    void ForgetCallBack(TSoundCallBack* callback);

private:
    TSound* GetOwner() const;

    TSoundStream* mStream;
    std::weak_ptr<TSoundData> mData;
    TSoundCallBack* mCallBack = nullptr;
};
