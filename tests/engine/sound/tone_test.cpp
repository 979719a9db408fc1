/*
 * Runs the tone generator binary on a description, then checks the Ogg Vorbis file it wrote by
 * decoding it with the library alone. One test compares the decoded rate, channel count, sample
 * count and a pitch estimated from zero crossings against each description. The other checks that
 * one seeded description gives the same bytes twice, and that bad descriptions exit nonzero and
 * leave neither the output nor a ".part" file behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "tests/support/testenv.h"

namespace {

struct DecodedTone {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
};

// Samples are asked for as little-endian, 16-bit and signed, interleaved by channel; got counts
// bytes, so got / 2 is the sample count. A file that fails to open yields rate and channels of 0
// and no samples.
DecodedTone DecodeTone(const std::string& path)
{
    DecodedTone result;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return result;
    result.rate = static_cast<int>(ov_info(&file, -1)->rate);
    result.channels = ov_info(&file, -1)->channels;
    char chunk[4096];
    int section = 0;
    long got;
    while ((got = ov_read(&file, chunk, sizeof chunk, 0, 2, 1, &section)) > 0) {
        const int16_t* s = reinterpret_cast<const int16_t*>(chunk);
        result.samples.insert(result.samples.end(), s, s + got / 2);
    }
    ov_clear(&file);
    return result;
}

int Tone(const std::string& arguments)
{
    // std::system returns the shell's status, so any nonzero value means the generator refused the
    // description.
    std::string command = std::string(OSTRAND_BIN_DIR) + "/tone " + arguments + " 2>/dev/null";
    return std::system(command.c_str());
}

// Rising zero crossings of the first channel per second: the frequency of a pure tone.
double Frequency(const DecodedTone& sound)
{
    int crossings = 0;
    size_t frames = sound.samples.size() / sound.channels;
    for (size_t i = 1; i < frames; ++i)
        if (sound.samples[(i - 1) * sound.channels] < 0 && sound.samples[i * sound.channels] >= 0)
            ++crossings;
    // For example, 22050 frames at 44100 Hz of a 440 Hz tone rise through zero about 220 times,
    // and 220 * 44100 / 22050 gives 440.
    return crossings * static_cast<double>(sound.rate) / frames;
}

TEST(ToneTest, DescriptionsGiveLengthRateChannelsAndPitch)
{
    ostrand::test::TempDir dir;
    struct Case { const char* words; int rate; int channels; size_t frames; double frequency; } cases[] = {
        {"tone 440 length=0.5", 44100, 2, 22050, 440},
        {"tone 1000 samples=1000 rate=22050 channels=1", 22050, 1, 1000, 1000},
        {"chord 300+300 length=0.25 fade=0.01", 44100, 2, 11025, 300},
        {"silence samples=0", 44100, 2, 0, 0},
    };
    for (const Case& c : cases) {
        std::string out = dir / "out.ogg";
        ASSERT_EQ(Tone(out + " " + c.words), 0) << c.words;
        DecodedTone sound = DecodeTone(out);
        EXPECT_EQ(sound.rate, c.rate) << c.words;
        EXPECT_EQ(sound.channels, c.channels) << c.words;
        // Samples are interleaved, so "tone 440 length=0.5" must give 22050 frames * 2 channels =
        // 44100 samples.
        EXPECT_EQ(sound.samples.size(), c.frames * c.channels) << c.words;
        // Frequency divides by the frame count, so an empty sound is checked only for its format
        // and size.
        if (c.frames) {
            EXPECT_NEAR(Frequency(sound), c.frequency, c.frequency * 0.03) << c.words;
        }
    }
}

TEST(ToneTest, SameDescriptionSameBytesAndBadOnesWriteNothing)
{
    ostrand::test::TempDir dir;
    ASSERT_EQ(Tone(dir / "a.ogg" + " noise length=0.3 seed=7 fadeout=0.1"), 0);
    ASSERT_EQ(Tone(dir / "b.ogg" + " noise length=0.3 seed=7 fadeout=0.1"), 0);
    EXPECT_EQ(ostrand::test::ReadFileText(dir / "a.ogg"), ostrand::test::ReadFileText(dir / "b.ogg"));
    EXPECT_FALSE(DecodeTone(dir / "a.ogg").samples.empty());
    for (const char* bad : {"hum 50", "tone", "tone 440 length", "tone 440 colour=red", "noise channels=3"}) {
        EXPECT_NE(Tone(dir / "bad.ogg " + bad), 0) << bad;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "bad.ogg")) << bad;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "bad.ogg.part")) << bad;
    }
}

} // namespace
