/*
 * Owns the SDL output and the mixer that feeds it. Open checks the format and any injected fault,
 * then opens SDL's output unless manual mode is on; SDL's thread calls Callback, which calls Mix.
 * CreateBuffer hands out buffers that share mLock and are held only weakly, so a buffer its owner
 * drops leaves the mix at the next pass. Mix adds every live buffer into the 32-bit mMix and clips
 * that into the 16-bit output.
 */
#include "engine/os/audio/audiodevice.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>

namespace os {

namespace {

std::atomic<AudioFault> gFault{AudioFault::kNone};
std::atomic<bool> gManual{false};

bool FormatSupported(const AudioFormat& format)
{
    return format.bits == 16 && (format.channels == 1 || format.channels == 2) && format.rate > 0;
}

// Leaves the mix at zero for the next pass, so it needs no clearing of its own. In blocks of a
// fixed length, which the compiler turns into vector instructions.
void ClipAndClear(int32_t* __restrict mix, int16_t* __restrict out, int samples)
{
    constexpr int kBlock = 16;
    int i = 0;
    for (; i + kBlock <= samples; i += kBlock)
        for (int k = 0; k < kBlock; ++k) {
            out[i + k] = static_cast<int16_t>(std::clamp(mix[i + k], -32768, 32767));
            mix[i + k] = 0;
        }
    for (; i < samples; ++i) {
        out[i] = static_cast<int16_t>(std::clamp(mix[i], -32768, 32767));
        mix[i] = 0;
    }
}

} // namespace

void SetAudioFault(AudioFault fault)
{
    gFault.store(fault);
}

void UseManualAudio(bool manual)
{
    gManual.store(manual);
}

std::unique_ptr<AudioDevice> AudioDevice::Open(const AudioFormat& format, AudioResult& result)
{
    result = kAudioBadFormat;
    // Only the exact device format opens, so mono or another rate gets kAudioBadFormat.
    if (format.bits != 16 || format.channels != 2 || format.rate != kRate)
        return nullptr;
    result = kAudioNoDevice;
    if (gFault.load() == AudioFault::kNoDevice)
        return nullptr;
    std::unique_ptr<AudioDevice> device(new AudioDevice());
    // In manual mode no SDL output opens, mOutput stays 0, and the destructor skips the SDL
    // shutdown.
    if (!gManual.load() && !device->OpenOutput())
        return nullptr;
    result = kAudioOk;
    return device;
}

bool AudioDevice::OpenOutput()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    mOutput = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // A failed open quits the subsystem it started, keeping init and quit paired.
    if (mOutput == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(mOutput, 0);
    return true;
}

AudioDevice::~AudioDevice()
{
    if (mOutput == 0)
        return;
    SDL_CloseAudioDevice(mOutput);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::Callback(void* self, uint8_t* stream, int length)
{
    // SDL gives the length in bytes, and a 16-bit stereo frame takes 4 bytes, so 4096 bytes are
    // 1024 frames.
    static_cast<AudioDevice*>(self)->Mix(reinterpret_cast<int16_t*>(stream), length / 4);
}

std::shared_ptr<AudioBuffer> AudioDevice::CreateBuffer(const AudioFormat& format, uint32_t bytes,
    AudioResult& result)
{
    result = kAudioBadFormat;
    if (!FormatSupported(format) || bytes == 0 || bytes % format.BlockAlign() != 0)
        return nullptr;
    auto buffer = std::make_shared<AudioBuffer>(mLock, format, bytes);
    // The list changes only under mLock, because Mix walks it on the audio thread.
    std::lock_guard<std::mutex> guard(mLock);
    mBuffers.push_back(buffer);
    result = kAudioOk;
    return buffer;
}

void AudioDevice::Mix(int16_t* out, int frames)
{
    std::lock_guard<std::mutex> guard(mLock);
    size_t samples = static_cast<size_t>(frames) * 2;
    // mMix is reallocated only when the pass length changes; otherwise ClipAndClear has already
    // left it zeroed.
    if (mMix.size() != samples)
        mMix.assign(samples, 0);
    std::erase_if(mBuffers, [](const std::weak_ptr<AudioBuffer>& weak) { return weak.expired(); });
    for (const auto& weak : mBuffers)
        if (auto buffer = weak.lock())
            buffer->MixInto(mMix.data(), frames, kRate);
    ClipAndClear(mMix.data(), out, frames * 2);
}

} // namespace os
