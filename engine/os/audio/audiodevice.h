#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/os/audio/audiobuffer.h"

namespace os {

// Faults a test can make the next device open meet.
enum class AudioFault {
    kNone,
    kNoDevice,  // opening the output fails as on a machine without sound
};
void SetAudioFault(AudioFault fault);

// In manual mode no output is opened: the mixer runs only when the caller calls Mix, so a test
// hears exact samples and no real time passes.
void UseManualAudio(bool manual);

// The output: SDL's audio device at the device format, fed by our mixer, which adds up the
// secondary buffers at their volumes (resampling those of other rates) and clips to 16 bits.
class AudioDevice {
public:
    // The device format: 44.1 kHz, 16-bit stereo.
    static constexpr int kRate = 44100;

    // Null with kAudioNoDevice when no output can be opened (or the fault is injected), with
    // kAudioBadFormat for anything but 16-bit stereo.
    static std::unique_ptr<AudioDevice> Open(const AudioFormat& format, AudioResult& result);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // A silent, stopped buffer of `bytes` bytes (whole frames), mixed while it lives.
    std::shared_ptr<AudioBuffer> CreateBuffer(const AudioFormat& format, uint32_t bytes,
        AudioResult& result);

    // Mixes the next `frames` stereo frames into `out`, moving every playing buffer on.
    void Mix(int16_t* out, int frames);

private:
    AudioDevice() = default;
    bool OpenOutput();
    static void Callback(void* self, uint8_t* stream, int length);

    std::mutex mLock;
    std::vector<std::weak_ptr<AudioBuffer>> mBuffers;
    std::vector<int32_t> mMix;
    uint32_t mOutput = 0;  // SDL device id; 0 in manual mode
};

} // namespace os
