/*
 * Plays one secondary sound buffer. The owner's calls change its state under the device's shared
 * mutex. The device calls MixInto with that mutex held to add the buffer's 16-bit frames into a
 * 32-bit stereo mix. The play cursor mPosition counts frames in 32.32 fixed point: MixSameRate
 * advances it by whole runs when the rates match, and MixResampled by a fraction with
 * interpolation. Both let AtEnd wrap or stop the buffer after each advance.
 */
#include "engine/os/audio/audiobuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace os {

namespace {

constexpr int kFixedShift = 32;

// How far the write cursor runs ahead of the play cursor: what a mixing pass may already hold.
constexpr int kWriteLeadMs = 10;

int32_t GainOf(int hundredthsOfDb)
{
    if (hundredthsOfDb <= kAudioSilence)
        return 0;
    // Converts to a 16.16 linear gain, 10^(dB/20): 0 gives 65536 (1.0) and -600 gives about 32846
    // (0.501). SetVolume clamps to at most 0 first, so the gain never exceeds 1.0, which SplitGain
    // relies on.
    return static_cast<int32_t>(std::lround(std::pow(10.0, hundredthsOfDb / 2000.0) * 65536.0));
}

} // namespace

AudioBuffer::AudioBuffer(std::mutex& lock, const AudioFormat& format, uint32_t bytes)
    : mLock(lock), mFormat(format), mData(bytes, 0), mFrames(bytes / format.BlockAlign())
{
}

AudioResult AudioBuffer::Play(bool looping)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mLost)
        return kAudioLost;
    mPlaying = true;
    mLooping = looping;
    return kAudioOk;
}

AudioResult AudioBuffer::Stop()
{
    std::lock_guard<std::mutex> guard(mLock);
    mPlaying = false;
    return kAudioOk;
}

bool AudioBuffer::IsPlaying() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mPlaying;
}

AudioResult AudioBuffer::GetCurrentPosition(uint32_t& play, uint32_t& write) const
{
    std::lock_guard<std::mutex> guard(mLock);
    uint32_t align = mFormat.BlockAlign();
    uint32_t frame = static_cast<uint32_t>(mPosition >> kFixedShift);
    play = frame * align;
    write = play;
    if (mPlaying) {
        // The write cursor leads by 10 ms of frames, 441 at 44100 Hz, but by at most one frame
        // less than the ring, so it never lands back on the play cursor.
        uint32_t lead = std::min<uint32_t>(mFormat.rate * kWriteLeadMs / 1000, mFrames - 1);
        write = (frame + lead) % mFrames * align;
    }
    return kAudioOk;
}

AudioResult AudioBuffer::SetVolume(int hundredthsOfDb)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mLost)
        return kAudioLost;
    mVolume = std::clamp(hundredthsOfDb, kAudioSilence, 0);
    mGain = GainOf(mVolume);
    return kAudioOk;
}

int AudioBuffer::GetVolume() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mVolume;
}

AudioResult AudioBuffer::Lock(uint32_t offset, uint32_t bytes, uint8_t*& data)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mLost)
        return kAudioLost;
    // Ordered so that neither check can overflow: offset alone first, then bytes against the room
    // left after it.
    if (offset > Size() || bytes > Size() - offset)
        return kAudioBadFormat;
    data = mData.data() + offset;
    return kAudioOk;
}

void AudioBuffer::SetLost(bool lost)
{
    std::lock_guard<std::mutex> guard(mLock);
    mLost = lost;
    if (lost)
        mPlaying = false;
}

AudioResult AudioBuffer::Restore()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mLost)
        std::fill(mData.begin(), mData.end(), 0);
    mLost = false;
    return kAudioOk;
}

// ---- mixing (device lock held) ----------------------------------------------------------------

void AudioBuffer::MixInto(int32_t* mix, int frames, int deviceRate)
{
    if (!mPlaying || mFrames == 0)
        return;
    if (mFormat.rate == deviceRate)
        MixSameRate(mix, frames);
    else
        MixResampled(mix, frames, deviceRate);
}

// Wraps a looping buffer, or stops one played once; true when it stopped.
bool AudioBuffer::AtEnd()
{
    // A 100-frame looping buffer at 103.5 frames wraps to 3.5, keeping the fraction the resampler
    // is in.
    uint64_t end = static_cast<uint64_t>(mFrames) << kFixedShift;
    if (mPosition < end)
        return false;
    if (mLooping) {
        mPosition %= end;
        return false;
    }
    mPlaying = false;
    mPosition = 0;
    return true;
}

namespace {

// A 16.16 gain of at most 1.0 is split into a whole part (0 or 1) and the rest as a signed 16-bit
// fraction, so that (sample * gain) >> 16 == ((sample * fraction) >> 16) + whole * sample exactly
// and the product stays in 16-bit lanes (a multiply-high). Blocks of a fixed length let the
// compiler use vector instructions at the build's optimisation level.
struct SplitGain {
    int16_t fraction;
    int16_t wholeMask;  // all ones when the whole part is 1

    explicit SplitGain(int32_t gain)
        : fraction(static_cast<int16_t>(gain & 0xFFFF)),
          wholeMask(static_cast<int16_t>(gain - static_cast<int16_t>(gain & 0xFFFF) ? -1 : 0))
    {
    }

    int16_t Scale(int16_t sample) const
    {
        return static_cast<int16_t>(((sample * fraction) >> 16) + (sample & wholeMask));
    }
};

constexpr int kBlock = 16;

void AddStereo(int32_t* __restrict mix, const int16_t* __restrict in, int samples, SplitGain gain)
{
    int i = 0;
    for (; i + kBlock <= samples; i += kBlock)
        for (int k = 0; k < kBlock; ++k)
            mix[i + k] += gain.Scale(in[i + k]);
    for (; i < samples; ++i)
        mix[i] += gain.Scale(in[i]);
}

void AddMono(int32_t* __restrict mix, const int16_t* __restrict in, int frames, SplitGain gain)
{
    for (int i = 0; i < frames; ++i) {
        int32_t s = gain.Scale(in[i]);
        mix[2 * i] += s;
        mix[2 * i + 1] += s;
    }
}

} // namespace

void AudioBuffer::MixSameRate(int32_t* mix, int frames)
{
    const int16_t* pcm = reinterpret_cast<const int16_t*>(mData.data());
    while (frames > 0) {
        uint32_t frame = static_cast<uint32_t>(mPosition >> kFixedShift);
        // A run stops at the end of the ring, so a looping buffer that wraps within a pass is
        // mixed in several runs.
        int run = static_cast<int>(std::min<uint32_t>(frames, mFrames - frame));
        const int16_t* in = pcm + static_cast<size_t>(frame) * mFormat.channels;
        if (mFormat.channels == 2)
            AddStereo(mix, in, run * 2, SplitGain(mGain));
        else
            AddMono(mix, in, run, SplitGain(mGain));
        mix += run * 2;
        frames -= run;
        mPosition += static_cast<uint64_t>(run) << kFixedShift;
        if (AtEnd())
            return;
    }
}

int32_t AudioBuffer::Sample(uint32_t frame, int channel) const
{
    // Past the last frame a one-shot buffer reads silence and a looping one reads its first
    // frames.
    if (frame >= mFrames) {
        if (!mLooping)
            return 0;
        frame %= mFrames;
    }
    const int16_t* pcm = reinterpret_cast<const int16_t*>(mData.data());
    return pcm[static_cast<size_t>(frame) * mFormat.channels + channel];
}

// Linear interpolation between neighbouring frames; the last frame of a looping buffer leans on
// its first.
void AudioBuffer::MixResampled(int32_t* mix, int frames, int deviceRate)
{
    // Source frames per device frame, in 32.32: a 22050 Hz buffer steps by 0.5 on the 44100 Hz
    // device, so it reads each source frame twice.
    const uint64_t step = (static_cast<uint64_t>(mFormat.rate) << kFixedShift) / deviceRate;
    const int64_t gain = mGain;
    const int right = mFormat.channels - 1;
    for (int i = 0; i < frames; ++i) {
        uint32_t frame = static_cast<uint32_t>(mPosition >> kFixedShift);
        // The top 16 bits of the fraction serve as a weight from 0 to 65535 toward the next frame.
        int64_t weight = static_cast<int64_t>((mPosition >> 16) & 0xFFFF);
        for (int c = 0; c < 2; ++c) {
            // A mono buffer has right = 0, so both output channels read channel 0.
            int channel = c ? right : 0;
            int64_t a = Sample(frame, channel), b = Sample(frame + 1, channel);
            int64_t s = a + (((b - a) * weight) >> 16);
            mix[2 * i + c] += static_cast<int32_t>((s * gain) >> 16);
        }
        mPosition += step;
        if (AtEnd())
            return;
    }
}

} // namespace os
