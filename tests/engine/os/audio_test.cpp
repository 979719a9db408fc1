/*
 * Checks the audio device's software mixer with manual mixing on, so each test fills buffers,
 * starts them and pulls interleaved 16-bit stereo output at 44100 Hz itself. SetUp opens one
 * device per test, Buffer creates a buffer on it and copies samples in through Lock, and Mix asks
 * the device for a number of frames. The tests cover volume, exact fixed-point scaling, one-shot
 * and looping ends, summing with clipping, linear resampling, lost buffers, and refused formats or
 * a missing device.
 */
#include "engine/os/audio/audiodevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Manual mode is switched on before the device opens, and TearDown switches it off again.
        os::UseManualAudio(true);
        // The result starts as an error, so the assertion proves that Open itself wrote kAudioOk.
        os::AudioResult result = os::kAudioBadFormat;
        mDevice = os::AudioDevice::Open(os::AudioFormat{44100, 2, 16}, result);
        ASSERT_EQ(result, os::kAudioOk);
    }
    void TearDown() override { os::UseManualAudio(false); }

    // A buffer holding the given interleaved samples.
    std::shared_ptr<os::AudioBuffer> Buffer(const std::vector<int16_t>& samples, int rate = 44100,
        int channels = 2)
    {
        os::AudioResult result = os::kAudioBadFormat;
        auto buffer = mDevice->CreateBuffer(os::AudioFormat{rate, channels, 16},
            static_cast<uint32_t>(samples.size() * 2), result);
        EXPECT_EQ(result, os::kAudioOk);
        uint8_t* data = nullptr;
        EXPECT_EQ(buffer->Lock(0, buffer->Size(), data), os::kAudioOk);
        // This copies Size() bytes, which relies on the buffer being exactly the requested size.
        memcpy(data, samples.data(), buffer->Size());
        return buffer;
    }

    std::vector<int16_t> Mix(int frames)
    {
        // Output is always stereo, so each frame takes two samples.
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        mDevice->Mix(out.data(), frames);
        return out;
    }

    std::unique_ptr<os::AudioDevice> mDevice;
};

TEST_F(AudioTest, VolumeIsInHundredthsOfADecibel)
{
    // The heard level is 10000 * 10^(volume/2000): -600 gives 5011 and -2000 gives 1000. -10000
    // and below are silent, and a positive volume does not boost past full level.
    struct Case { int volume; int16_t heard; } cases[] = {
        {0, 10000}, {-600, 5011}, {-2000, 1000}, {-10000, 0}, {-20000, 0}, {500, 10000}};
    for (const Case& c : cases) {
        auto buffer = Buffer({10000, 10000});
        ASSERT_EQ(buffer->SetVolume(c.volume), os::kAudioOk);
        buffer->Play(true);
        // Only the first sample of one mixed frame is compared.
        EXPECT_EQ(Mix(1)[0], c.heard) << c.volume;
    }
}

// Long runs take the vector path of the mixer: every sample, stereo and mono, must scale as
// (sample * gain) >> 16 with the 16.16 gain of the volume, negative samples rounding down.
TEST_F(AudioTest, LongRunsScaleEverySampleExactly)
{
    std::vector<int16_t> samples;
    // This steps across the whole 16-bit range in strides of 97. Adding 32767 covers the top
    // value, and the resize drops an odd last sample so the stereo buffer holds whole frames.
    for (int s = -32768; s <= 32767; s += 97)
        samples.push_back(static_cast<int16_t>(s));
    samples.push_back(32767);
    samples.resize(samples.size() / 2 * 2);
    const int frames = static_cast<int>(samples.size()) / 2;
    for (int volume : {0, -1, -600, -602, -1500, -4321}) {
        // This is the expected 16.16 gain. For -600 it is 10^-0.3 * 65536, about 32845.8, which
        // rounds to 32846.
        int64_t gain = std::lround(std::pow(10.0, volume / 2000.0) * 65536.0);
        for (int channels : {2, 1}) {
            auto buffer = Buffer(samples, 44100, channels);
            ASSERT_EQ(buffer->SetVolume(volume), os::kAudioOk);
            buffer->Play(true);
            std::vector<int16_t> out = Mix(frames);
            for (int i = 0; i < frames * 2; ++i) {
                // A mono source feeds both output channels, so output sample i comes from source
                // sample i / 2.
                int16_t in = samples[static_cast<size_t>(channels == 2 ? i : i / 2)];
                // Shifting a negative product right rounds toward minus infinity, which is the
                // rounding the mixer must match.
                ASSERT_EQ(out[static_cast<size_t>(i)], (in * gain) >> 16) << volume << " " << channels << " " << i;
            }
        }
    }
}

TEST_F(AudioTest, OnceStopsAtTheEndAndLoopingWraps)
{
    std::vector<int16_t> ramp = {1, -1, 2, -2, 3, -3};
    auto once = Buffer(ramp);
    once->Play(false);
    // The three source frames play once, and the fourth mixed frame is silence.
    EXPECT_EQ(Mix(4), (std::vector<int16_t>{1, -1, 2, -2, 3, -3, 0, 0}));
    uint32_t play = 1, write = 1;
    once->GetCurrentPosition(play, write);
    EXPECT_FALSE(once->IsPlaying());
    // A buffer that played to its end stops and reports both positions back at zero.
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);

    auto looping = Buffer(ramp);
    looping->Play(true);
    EXPECT_EQ(Mix(5), (std::vector<int16_t>{1, -1, 2, -2, 3, -3, 1, -1, 2, -2}));
    looping->GetCurrentPosition(play, write);
    // Five frames of 4 bytes are 20 bytes. Wrapped over the 12-byte buffer, that leaves the play
    // position at 8.
    EXPECT_EQ(play, 8u);
    EXPECT_NE(write, play);  // ahead while playing
}

TEST_F(AudioTest, BuffersAddUpAndClip)
{
    auto a = Buffer({30000, -30000, 100, 7});
    auto b = Buffer({10000, -10000, 100, 0});
    a->Play(true);
    b->Play(true);
    // 30000 + 10000 clips to 32767 and -40000 clips to -32768, while the small sums add exactly.
    EXPECT_EQ(Mix(2), (std::vector<int16_t>{32767, -32768, 200, 7}));
}

TEST_F(AudioTest, OtherRatesAndMonoAreResampledLinearly)
{
    auto mono = Buffer({0, 1000, 2000, 3000}, 22050, 1);
    mono->Play(false);
    // The 22050 Hz mono source doubles to 44100 Hz. Each mono value fills both channels, and every
    // second frame is the midpoint of its neighbours. The last frame, past the final sample, is
    // halfway toward silence (1500).
    EXPECT_EQ(Mix(8), (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 1500, 1500, 2000, 2000, 2500,
                          2500, 3000, 3000, 1500, 1500}));
}

TEST_F(AudioTest, LostBufferRefusesUntilRestored)
{
    auto buffer = Buffer({5, 5});
    buffer->SetLost(true);
    uint8_t* data = nullptr;
    EXPECT_EQ(buffer->Play(true), os::kAudioLost);
    EXPECT_EQ(buffer->SetVolume(-100), os::kAudioLost);
    EXPECT_EQ(buffer->Lock(0, 4, data), os::kAudioLost);
    EXPECT_EQ(buffer->Restore(), os::kAudioOk);
    EXPECT_EQ(buffer->Play(true), os::kAudioOk);
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{0, 0}));  // a restored buffer's memory is silent
}

TEST(AudioDeviceTest, OpenFailsWithoutADeviceAndForOtherFormats)
{
    os::AudioResult result = os::kAudioOk;
    // With the no-device fault set, Open returns null and reports kAudioNoDevice.
    os::SetAudioFault(os::AudioFault::kNoDevice);
    EXPECT_EQ(os::AudioDevice::Open(os::AudioFormat{44100, 2, 16}, result), nullptr);
    EXPECT_EQ(result, os::kAudioNoDevice);
    os::SetAudioFault(os::AudioFault::kNone);
    os::UseManualAudio(true);
    // A device format other than 44100 Hz stereo 16-bit is refused.
    EXPECT_EQ(os::AudioDevice::Open(os::AudioFormat{22050, 1, 8}, result), nullptr);
    EXPECT_EQ(result, os::kAudioBadFormat);
    auto device = os::AudioDevice::Open(os::AudioFormat{44100, 2, 16}, result);
    ASSERT_NE(device, nullptr);
    // A buffer with 8-bit samples is refused on a device that opened.
    EXPECT_EQ(device->CreateBuffer(os::AudioFormat{44100, 2, 8}, 64, result), nullptr);
    EXPECT_EQ(result, os::kAudioBadFormat);
    os::UseManualAudio(false);
}

} // namespace
