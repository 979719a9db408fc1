#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/os/audio/audiobuffer.h"
#include "engine/system/clock.h"

class TSoundStream;

// Told when a stream that plays its data has finished with it.
class TStreamNotify {
public:
    virtual ~TStreamNotify() = default;
    virtual void Notify(TSoundStream* stream) = 0;
};

// A source of 16-bit PCM for a stream.
class TStreamSpooler {
public:
    virtual ~TStreamSpooler() = default;
    // Fills `bytes` bytes of `destination` (silence after the data), `written` of them with data.
    // False when the source has ended (with `loop`, only when it has nothing at all to repeat).
    virtual bool Read(uint32_t bytes, uint8_t* destination, uint32_t& written, bool loop) = 0;
    virtual void SeekTime(double seconds) = 0;
    // The length of the source in seconds.
    virtual double GetTime() = 0;
    virtual void Rewind() = 0;
    // True once the source met an error it cannot read past.
    virtual bool Failed() const = 0;
};

// One playing instance of a sound: a two-second ring buffer refilled half by half from a spooler
// by the sound thread, with a queued spooler that takes over without a gap. Without a device it
// plays silently and ends by time. Every operation runs under the sound manager's lock.
class TSoundStream : public std::enable_shared_from_this<TSoundStream> {
public:
    // Makes a stream and registers it with the sound manager.
    static std::shared_ptr<TSoundStream> Create(std::unique_ptr<TStreamSpooler> spooler, bool loop,
        int group, std::shared_ptr<TStreamNotify> notify);
    TSoundStream(std::unique_ptr<TStreamSpooler> spooler, bool loop, int group,
        std::shared_ptr<TStreamNotify> notify);
    virtual ~TSoundStream();
    TSoundStream(const TSoundStream&) = delete;
    TSoundStream& operator=(const TSoundStream&) = delete;

    // Creates the buffer on the manager's device (none without a device) and fills its first half.
    void CreateBuffer(int rate, int channels, int bits, float seconds);
    void Play(bool once);
    void Pause(bool pause);
    void PauseForApp(bool pause);
    // Sets the buffer volume (0..1); restores a lost buffer.
    void SetVolume(float volume);
    // The volume an instance asks for, kept as a share of its group's current volume so that a
    // later change of the group or master volume scales it like a sound started then.
    void SetOwnVolume(float volume);
    // Re-applies the group's volume (times the instance's share).
    void ApplyVolume();
    // Stops for good: the stream reports finished and is retired from the manager.
    void Stop();
    // The refill step; false when the stream has finished.
    bool Update(bool initial);
    // False (and nothing changes) when the stream has finished or its source has ended and its
    // tail has played.
    bool QueueSpooler(std::unique_ptr<TStreamSpooler> spooler, std::shared_ptr<TStreamNotify> notify);
    // Main thread: tells the notify targets whose sources ended.
    void DeliverPending();

    bool HasFinished() const { return mFinished; }
    os::AudioBuffer* GetBuffer() const { return mBuffer.get(); }
    float GetBufferSeconds() const { return mBufferSeconds; }

    // Hundredths of a decibel for a volume of 0..1.
    static int VolumeToHundredthsOfDb(float volume);

private:
    bool UpdateByTime();
    bool FillHalf(int half);
    void ReadFromQueued(uint8_t* destination, uint32_t bytes, uint32_t& written, bool& more);
    bool Finish();
    void SwitchToQueued();
    bool IsPaused() const { return mPaused || mPausedByApp; }
    void RestartClock();
    void ChangePause(bool& flag, bool pause);

    std::unique_ptr<TStreamSpooler> mSpooler;
    std::unique_ptr<TStreamSpooler> mNextSpooler;
    std::shared_ptr<TStreamNotify> mNotify;
    std::shared_ptr<TStreamNotify> mNextNotify;
    std::vector<std::shared_ptr<TStreamNotify>> mPendingNotify;
    std::shared_ptr<os::AudioBuffer> mBuffer;
    bool mSourceEnded = false;
    bool mHadData = false;
    bool mPlayOnce = false;
    bool mFinished = false;
    uint32_t mBufferBytes = 0;
    float mBufferSeconds = 0;
    int64_t mTailBytes = 0;
    int mGroup;
    bool mLoop;
    bool mPaused = false;
    bool mPausedByApp = false;
    bool mResumePlays = false;  // the buffer was playing when the pause began
    float mShare = 1.0f;
    TClock mClock;
    int mLastHalf = 0;
};
