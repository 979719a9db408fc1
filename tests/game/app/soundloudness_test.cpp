// Every sound of the sample table as a new player hears it over the music: each effect and sting,
// at its loudest tenth of a second, is at least as loud as the loudest music track's typical second
// (the median of its one-second levels). The sounds are the real files, played by the real audio
// manager for a player with the levels a new player starts with; the attenuation is what each
// playing buffer was given, so a table volume, an effect level or a music level that drowns an
// event sound fails here.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/files/xmlnode.h"
#include "engine/os/audio/audiobuffer.h"
#include "engine/sound/sounddata.h"
#include "engine/sound/soundinstance.h"
#include "engine/sound/soundstream.h"
#include "game/app/extendedsound.h"
#include "game/app/musicplayer.h"
#include "game/app/soundplayer.h"
#include "tests/game/app/audiogametest.h"

#include <vorbis/vorbisfile.h>

namespace {

constexpr int kRestaurantRows = 5;

// 16-bit interleaved samples.
struct Samples {
    const int16_t* samples = nullptr;
    size_t count = 0;
    int rate = 0;
    int channels = 0;
};

// A sound file of the sample assets decoded whole.
struct Decoded {
    std::vector<int16_t> samples;
    int rate = 0;
    int channels = 0;
    Samples View() const { return {samples.data(), samples.size(), rate, channels}; }
};

Decoded DecodeAsset(const std::string& path)
{
    Decoded decoded;
    OggVorbis_File file;
    if (ov_fopen((std::string(OSTRAND_SOURCE_DIR "/assets/") + path).c_str(), &file) != 0)
        return decoded;
    decoded.rate = static_cast<int>(ov_info(&file, -1)->rate);
    decoded.channels = ov_info(&file, -1)->channels;
    char chunk[8192];
    int section = 0;
    long got;
    while ((got = ov_read(&file, chunk, sizeof chunk, 0, 2, 1, &section)) > 0) {
        const int16_t* s = reinterpret_cast<const int16_t*>(chunk);
        decoded.samples.insert(decoded.samples.end(), s, s + got / 2);
    }
    ov_clear(&file);
    return decoded;
}

// The level of each window of `seconds`, taken every `step` seconds, in decibels of full scale (the
// mean power of all the window's samples, every channel counted).
std::vector<double> WindowLevels(const Samples& pcm, double seconds, double step)
{
    std::vector<double> levels;
    const size_t window = static_cast<size_t>(seconds * pcm.rate) * pcm.channels;
    const size_t stride = std::max<size_t>(static_cast<size_t>(step * pcm.rate) * pcm.channels, 1);
    for (size_t start = 0; start + window <= pcm.count; start += stride) {
        double power = 0;
        for (size_t i = start; i < start + window; ++i)
            power += static_cast<double>(pcm.samples[i]) * pcm.samples[i];
        levels.push_back(10 * std::log10(std::max(power / window, 1e-3) / (32768.0 * 32768.0)));
    }
    return levels;
}

// The loudest tenth of a second; a sound shorter than that is one window of its own length.
double LoudestTenth(Samples pcm)
{
    const double length = static_cast<double>(pcm.count / std::max(pcm.channels, 1)) / std::max(pcm.rate, 1);
    std::vector<double> levels = WindowLevels(pcm, std::min(0.1, length), 0.005);
    return levels.empty() ? -200 : *std::max_element(levels.begin(), levels.end());
}

double TypicalSecond(const Samples& pcm)
{
    std::vector<double> levels = WindowLevels(pcm, 1.0, 1.0);
    if (levels.empty())
        return -200;
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}

// The attenuation, in decibels, that a started instance's buffer was given.
double GainOf(const std::shared_ptr<TSoundInstance>& instance)
{
    if (!instance || !instance->GetStream() || !instance->GetStream()->GetBuffer())
        return -200;
    return instance->GetStream()->GetBuffer()->GetVolume() / 100.0;
}

// The sample assets on the hand-stepped mixer, played for a new player.
class SoundLoudnessTest : public gametest::AudioGameTest {
protected:
    // The typical second of the loudest track, menu or restaurant, as it plays.
    double LoudestMusic()
    {
        double loudest = -200;
        for (int row = -1; row < kRestaurantRows; ++row) {
            if (row < 0)
                audio->PlayMainMenuMusic();
            else
                audio->PlayRestaurantMusic(row);
            const std::shared_ptr<TSoundInstance>& music = audio->GetMusicPlayer()->GetInstance();
            EXPECT_TRUE(music && music->GetData()) << "row " << row;
            if (!music || !music->GetData())
                continue;
            const Decoded track = DecodeAsset(music->GetData()->GetName().CStr());
            EXPECT_GT(track.samples.size(), 0u) << "row " << row;
            loudest = std::max(loudest, TypicalSecond(track.View()) + GainOf(music));
        }
        return loudest;
    }
};

TEST(SoundLevelsTest, TheLoudestTenthAndTheTypicalSecondAreFound)
{
    // Three seconds at a quarter of full scale with one tenth at full scale in the middle of the second.
    std::vector<int16_t> samples(3 * 1000, 8192);
    std::fill(samples.begin() + 1450, samples.begin() + 1550, 32767);
    const Samples pcm{samples.data(), samples.size(), 1000, 1};
    EXPECT_NEAR(LoudestTenth(pcm), 0, 0.01);
    EXPECT_NEAR(TypicalSecond(pcm), 20 * std::log10(0.25), 0.01);  // the loud tenth is one second's
    // Stereo counts both channels; a sound shorter than a tenth is measured whole.
    const std::vector<int16_t> shortStereo = {16384, 0, 16384, 0};
    EXPECT_NEAR(LoudestTenth({shortStereo.data(), 4, 1000, 2}), 20 * std::log10(0.5) - 10 * std::log10(2.0), 0.01);
}

TEST_F(SoundLoudnessTest, EverySoundIsHeardOverTheMusicAtANewPlayersLevels)
{
    const double music = LoudestMusic();
    const std::vector<std::string> table = gametest::SoundTablePaths();
    ASSERT_GT(table.size(), 40u);
    for (const std::string& path : table) {
        audio->PlaySound(path.c_str());
        const std::shared_ptr<TExtendedSound> effect = audio->GetSoundPlayer()->Find(path.c_str());
        ASSERT_NE(effect, nullptr) << path;
        ASSERT_FALSE(effect->GetInstances().empty()) << path;
        const Decoded samples = DecodeAsset(path);
        ASSERT_GT(samples.samples.size(), 0u) << path;
        const double level = LoudestTenth(samples.View()) + GainOf(effect->GetInstances().back());
        EXPECT_GE(level, music) << path << ": its loudest tenth of a second plays at " << level
                                << " dB, the music's typical second at " << music << " dB";
    }
}

}  // namespace
