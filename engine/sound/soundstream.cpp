#include "engine/sound/soundstream.h"

#include <algorithm>
#include <cmath>

#include "engine/os/audio/audiodevice.h"
#include "engine/sound/soundmanager.h"

namespace {

const char kStreamUnit[] = "soundstream.cpp";

} // namespace

std::shared_ptr<TSoundStream> TSoundStream::Create(std::unique_ptr<TStreamSpooler> spooler, bool loop,
    int group, std::shared_ptr<TStreamNotify> notify)
{
    auto stream = std::make_shared<TSoundStream>(std::move(spooler), loop, group, std::move(notify));
    if (TSoundManager* manager = GetSoundManager())
        manager->AddStream(stream);
    return stream;
}

TSoundStream::TSoundStream(std::unique_ptr<TStreamSpooler> spooler, bool loop, int group,
    std::shared_ptr<TStreamNotify> notify)
    : mSpooler(std::move(spooler)), mNotify(std::move(notify)), mGroup(group), mLoop(loop)
{
}

// A stream released without finishing (at shutdown) still tells its targets, so no instance keeps
// a pointer to it.
TSoundStream::~TSoundStream()
{
    TSoundLock lock;
    if (mBuffer && mBuffer->Stop() != os::kAudioOk)
        LogSound("TSoundStream: failed to stop the buffer");
    mBuffer.reset();
    mFinished = true;
    if (mNotify)
        mPendingNotify.push_back(std::move(mNotify));
    DeliverPending();
}

int TSoundStream::VolumeToHundredthsOfDb(float volume)
{
    if (volume <= 0)
        return os::kAudioSilence;
    // A float such as 0.4 lies a hair below its decimal; the hair must not cost a hundredth.
    double attenuation = (1.0 - std::min(volume, 1.0f)) * 5000.0;
    return -static_cast<int>(attenuation + 1e-3);
}

void TSoundStream::CreateBuffer(int rate, int channels, int bits, float seconds)
{
    TSoundLock lock;
    TSoundManager* manager = GetSoundManager();
    os::AudioDevice* device = manager ? manager->GetDevice() : nullptr;
    os::AudioFormat format{rate, channels, bits};
    double bytesPerSecond = static_cast<double>(rate) * format.BlockAlign();
    int64_t bytes = std::llround(std::clamp(bytesPerSecond * seconds, 0.0, 1e9));
    bytes = (bytes + 7) / 8 * 8;
    mBufferBytes = static_cast<uint32_t>(std::clamp<int64_t>(bytes == 0 ? 4 : bytes, 4, 0x0FFFFFFF));
    mBufferSeconds = bytesPerSecond > 0 ? static_cast<float>(mBufferBytes / bytesPerSecond) : 0;
    if (!device)
        return;
    os::AudioResult result = os::kAudioOk;
    mBuffer = device->CreateBuffer(format, mBufferBytes, result);
    if (!mBuffer) {
        LogDxError(result, kStreamUnit, __LINE__);
        return;
    }
    Update(true);
}

void TSoundStream::Play(bool once)
{
    TSoundLock lock;
    ApplyVolume();
    mPlayOnce = once;
    TSoundManager* manager = GetSoundManager();
    mResumePlays = true;
    if (manager && !manager->IsActive())
        mPausedByApp = true;
    else if (mBuffer && !IsPaused())
        mBuffer->Play(!once);
    RestartClock();
}

void TSoundStream::RestartClock()
{
    mClock.Reset();
    mClock.Start();
}

void TSoundStream::Pause(bool pause)
{
    TSoundLock lock;
    ChangePause(mPaused, pause);
}

void TSoundStream::PauseForApp(bool pause)
{
    TSoundLock lock;
    ChangePause(mPausedByApp, pause);
}

// The owner's pause and the application's are kept apart: the stream plays when neither holds.
// A buffer played once that had already run out is not started again.
void TSoundStream::ChangePause(bool& flag, bool pause)
{
    bool was = IsPaused();
    flag = pause;
    if (IsPaused() == was || mFinished)
        return;
    if (pause) {
        mResumePlays = !mBuffer || mBuffer->IsPlaying();
        if (mBuffer)
            mBuffer->Stop();
        mClock.Pause();
        return;
    }
    if (mBuffer && mResumePlays)
        mBuffer->Play(!mPlayOnce);
    mClock.Start();
}

void TSoundStream::SetVolume(float volume)
{
    TSoundLock lock;
    if (!mBuffer)
        return;
    int level = VolumeToHundredthsOfDb(std::clamp(volume, 0.0f, 1.0f));
    os::AudioResult result = mBuffer->SetVolume(level);
    if (result == os::kAudioLost && mBuffer->Restore() == os::kAudioOk)
        result = mBuffer->SetVolume(level);
    if (result != os::kAudioOk)
        LogDxError(result, kStreamUnit, __LINE__);
}

void TSoundStream::SetOwnVolume(float volume)
{
    TSoundLock lock;
    volume = std::clamp(volume, 0.0f, 1.0f);
    TSoundManager* manager = GetSoundManager();
    float group = manager ? manager->GetVolume(mGroup) : 1.0f;
    mShare = group > 0 ? volume / group : volume;
    SetVolume(volume);
}

void TSoundStream::ApplyVolume()
{
    TSoundLock lock;
    TSoundManager* manager = GetSoundManager();
    SetVolume(mShare * (manager ? manager->GetVolume(mGroup) : 1.0f));
}

void TSoundStream::Stop()
{
    TSoundLock lock;
    if (mFinished)
        return;
    mNextSpooler.reset();
    mNextNotify.reset();
    Finish();
    if (TSoundManager* manager = GetSoundManager())
        manager->RetireStream(shared_from_this());
}

// Stops for good; the notify target hears of it on the main thread.
bool TSoundStream::Finish()
{
    if (mBuffer)
        mBuffer->Stop();
    mSpooler.reset();
    if (mNotify)
        mPendingNotify.push_back(std::move(mNotify));
    mFinished = true;
    return false;
}

// Refills the half the play cursor is not in, once for each time it moves on: the second half
// while the write cursor is still in the first, the first once the play cursor has crossed the
// middle. After the source ends the tail counts down the halves until what was written has played.
bool TSoundStream::Update(bool initial)
{
    TSoundLock lock;
    if (mFinished)
        return false;
    if (!mBuffer)
        return UpdateByTime();
    uint32_t play = 0, write = 0;
    mBuffer->GetCurrentPosition(play, write);
    uint32_t middle = mBufferBytes / 2;
    int due = 1;
    if (!initial) {
        if (write < middle)
            due = 2;
        else if (middle >= play)
            return true;
    }
    if (due == mLastHalf) {
        if (mPlayOnce && !IsPaused() && play == write)
            return Finish();
        return true;
    }
    if (mSourceEnded) {
        mTailBytes -= middle;
        if (mTailBytes < 1 && !mNextSpooler)
            return Finish();
    }
    mLastHalf = due;
    return FillHalf(due);
}

bool TSoundStream::FillHalf(int half)
{
    uint32_t bytes = mBufferBytes / 2;
    uint8_t* destination = nullptr;
    os::AudioResult result = mBuffer->Lock(half == 1 ? 0 : bytes, bytes, destination);
    if (result != os::kAudioOk) {
        LogDxError(result, kStreamUnit, __LINE__);
        return true;
    }
    uint32_t written = 0;
    bool more = mSpooler->Read(bytes, destination, written, mLoop);
    if (mSpooler->Failed()) {
        mBuffer->Unlock();
        return Finish();
    }
    if (!more && mNextSpooler)
        ReadFromQueued(destination, bytes, written, more);
    mBuffer->Unlock();
    mHadData = mHadData || written > 0;
    // The tail is what may still be in the buffer when the source ends: the whole buffer, or
    // nothing when there never was any data (a sound of no samples finishes at once).
    if (!more && !mSourceEnded)
        mTailBytes = mHadData ? mBufferBytes : 0;
    mSourceEnded = !more;
    return true;
}

// The ended source's target hears of it on the main thread; the queued one's is told next.
void TSoundStream::SwitchToQueued()
{
    if (mNotify)
        mPendingNotify.push_back(std::move(mNotify));
    mNotify = std::move(mNextNotify);
    mSpooler = std::move(mNextSpooler);
    mSpooler->Rewind();
}

// The queued source takes over right behind the last byte of the current one.
void TSoundStream::ReadFromQueued(uint8_t* destination, uint32_t bytes, uint32_t& written, bool& more)
{
    SwitchToQueued();
    uint32_t rest = 0;
    more = mSpooler->Read(bytes - written, destination + written, rest, mLoop);
    written += rest;
}

// Without a device the stream lasts as long as its source.
bool TSoundStream::UpdateByTime()
{
    if (IsPaused() || mSpooler->GetTime() >= mClock.GetTime() / 1000.0)
        return true;
    if (!mNextSpooler)
        return Finish();
    SwitchToQueued();
    RestartClock();
    return true;
}

// A buffer played once is switched to looping, or it would stop at its end before the queued
// source is heard.
bool TSoundStream::QueueSpooler(std::unique_ptr<TStreamSpooler> spooler, std::shared_ptr<TStreamNotify> notify)
{
    TSoundLock lock;
    if (mFinished || (mSourceEnded && mTailBytes < 1))
        return false;
    if (mPlayOnce && mBuffer && !IsPaused() && !mBuffer->IsPlaying())
        return false;
    mNextSpooler = std::move(spooler);
    mNextNotify = std::move(notify);
    if (mPlayOnce && mBuffer) {
        mPlayOnce = false;
        if (!IsPaused())
            mBuffer->Play(true);
    }
    return true;
}

void TSoundStream::DeliverPending()
{
    TSoundLock lock;
    std::vector<std::shared_ptr<TStreamNotify>> pending;
    pending.swap(mPendingNotify);
    for (const auto& notify : pending)
        notify->Notify(this);
}
