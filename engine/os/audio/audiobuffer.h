#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace os {

// Results of the audio calls; a failing call leaves the buffer as it was.
enum AudioResult : uint32_t {
    kAudioOk = 0,
    kAudioNoDevice = 0x0A01,   // no output device could be opened
    kAudioBadFormat = 0x0A02,  // not 16-bit PCM with one or two channels
    kAudioLost = 0x0A03,       // the buffer lost its memory; Restore it before use
};

// Volume in hundredths of a decibel: 0 is as recorded, this and below is silence.
constexpr int kAudioSilence = -10000;

struct AudioFormat {
    int rate = 44100;
    int channels = 2;
    int bits = 16;

    int BlockAlign() const { return channels * bits / 8; }
};

// A secondary buffer the device's mixer plays: a ring of PCM bytes with a play cursor and a write
// cursor (where it is safe to write: a little ahead of what the mixer has already taken), played
// looping or once to its end. The mixer and the owner run on different threads: cursors, volume
// and state are guarded by the device's lock; the bytes are not, so an owner writes only the part
// the play cursor is not in.
class AudioBuffer {
public:
    AudioBuffer(std::mutex& lock, const AudioFormat& format, uint32_t bytes);
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    uint32_t Size() const { return static_cast<uint32_t>(mData.size()); }

    // Starts (or keeps playing from where it is) looping or once; a buffer played once stops at
    // its end with both cursors at 0.
    AudioResult Play(bool looping);
    AudioResult Stop();
    bool IsPlaying() const;
    AudioResult GetCurrentPosition(uint32_t& play, uint32_t& write) const;
    AudioResult SetVolume(int hundredthsOfDb);
    int GetVolume() const;

    // Direct access to `bytes` bytes at `offset` (inside the buffer), written outside the lock
    // while the mixer plays elsewhere; Unlock hands what was written to the mixer.
    AudioResult Lock(uint32_t offset, uint32_t bytes, uint8_t*& data);
    void Unlock() { std::lock_guard<std::mutex> guard(mLock); }

    // Fault injection: a lost buffer refuses play, volume and lock until restored (cleared).
    void SetLost(bool lost);
    AudioResult Restore();

    // Adds `frames` frames at the device rate (stereo) into `mix`, advancing the play cursor.
    // Called by the device with its lock held.
    void MixInto(int32_t* mix, int frames, int deviceRate);

private:
    void MixSameRate(int32_t* mix, int frames);
    void MixResampled(int32_t* mix, int frames, int deviceRate);
    bool AtEnd();
    int32_t Sample(uint32_t frame, int channel) const;

    std::mutex& mLock;
    AudioFormat mFormat;
    std::vector<uint8_t> mData;
    uint32_t mFrames;
    uint64_t mPosition = 0;  // in frames, 32.32 fixed point
    bool mPlaying = false;
    bool mLooping = false;
    bool mLost = false;
    int mVolume = 0;
    int32_t mGain = 1 << 16;  // 16.16 fixed point
};

} // namespace os
