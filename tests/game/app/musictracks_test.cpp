// The music of the sample set, as a player hears it: the menu track loops and each restaurant's
// track follows itself, so no stretch of it may come again within a minute, and each must sound at
// a sane level and close where it opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <vorbis/vorbisfile.h>

namespace {

const char* const kTracks[] = {"mainmenumusic.ogg", "zib_cafe/zib_cafe1.ogg", "velka_cafe/velka_cafe1.ogg",
    "italian_cafe/italian_cafe1.ogg", "japan_cafe/japan_cafe1.ogg", "zib_tv_cafe/zib_tv_cafe1.ogg"};

struct Pcm {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

Pcm Decode(const std::string& path)
{
    Pcm pcm;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return pcm;
    pcm.rate = static_cast<int>(ov_info(&file, -1)->rate);
    pcm.channels = ov_info(&file, -1)->channels;
    char chunk[8192];
    int section = 0;
    long got;
    while ((got = ov_read(&file, chunk, sizeof chunk, 0, 2, 1, &section)) > 0) {
        const int16_t* s = reinterpret_cast<const int16_t*>(chunk);
        pcm.samples.insert(pcm.samples.end(), s, s + got / 2);
    }
    ov_clear(&file);
    return pcm;
}

// A fingerprint of the sound in 20 ms blocks: how loud (mean level) and how high (zero
// crossings) each block is, both of the channels added up. Two stretches of the same music give
// the same prints; different notes, rhythms or instruments do not.
struct Prints {
    std::vector<double> level, crossings;
};

Prints Fingerprint(const Pcm& pcm)
{
    Prints prints;
    const size_t block = pcm.rate / 50;
    for (size_t start = 0; start + block <= pcm.Frames(); start += block) {
        double level = 0;
        int crossings = 0, before = 0;
        for (size_t f = start; f < start + block; ++f) {
            int mono = 0;
            for (int c = 0; c < pcm.channels; ++c)
                mono += pcm.samples[f * pcm.channels + c];
            level += std::abs(mono);
            crossings += (before < 0) != (mono < 0);
            before = mono;
        }
        prints.level.push_back(level / block);
        prints.crossings.push_back(crossings);
    }
    return prints;
}

// Two four-second windows sound alike when their prints differ by less than this share of the
// first's, level and crossings added up. A section rendered again in the sample tracks differs by
// 0.16-0.21 (the reverb of what came before it differs), a new melody over the same chords, drums
// and bass by 0.25 and more.
constexpr double kAlike = 0.22;

// A stretch of music heard again: where it first plays and where it comes again, in seconds.
struct Repeat {
    double at = -1, again = -1;
};

// The first four-second window of the track, played in a loop, that comes again within the
// `within` seconds that follow it (from half a second on); `at` is -1 when none does. Windows are
// tried every half second, each against every later start in 20 ms steps.
Repeat FirstRepeat(const Pcm& pcm, double within)
{
    const Prints p = Fingerprint(pcm);
    const size_t blocks = p.level.size(), window = 200, first = 25, stride = 25;  // 4 s, 0.5 s, 0.5 s
    const size_t span = static_cast<size_t>(within * 50);
    if (blocks < window)
        return {0, 0};
    for (size_t from = 0; from < blocks; from += stride) {
        double levelSum = 0, crossingSum = 0;
        for (size_t i = 0; i < window; ++i) {
            levelSum += p.level[(from + i) % blocks];
            crossingSum += p.crossings[(from + i) % blocks];
        }
        // A stretch of near silence matches any other: only music counts.
        if (levelSum < window * 100.0)
            continue;
        const double levelLimit = kAlike * levelSum, crossingLimit = kAlike * crossingSum;
        for (size_t shift = first; shift + window <= span; ++shift) {
            double levelDiff = 0, crossingDiff = 0;
            for (size_t i = 0; i < window; ++i) {
                const size_t a = (from + i) % blocks, b = (from + shift + i) % blocks;
                levelDiff += std::fabs(p.level[b] - p.level[a]);
                crossingDiff += std::fabs(p.crossings[b] - p.crossings[a]);
                if (levelDiff / levelLimit + crossingDiff / crossingLimit >= 1)
                    break;
            }
            if (levelDiff / levelLimit + crossingDiff / crossingLimit < 1)
                return {from / 50.0, std::fmod((from + shift) / 50.0, blocks / 50.0)};
        }
    }
    return {};
}

// The step from the last frame back to the first, against the steps between neighbouring frames
// inside the track: a loop that closes where it opens steps no further than the music itself.
bool JoinsWithoutAStep(const Pcm& pcm)
{
    std::vector<int> steps;
    for (size_t i = pcm.channels; i < pcm.samples.size(); i += 13)
        steps.push_back(std::abs(pcm.samples[i] - pcm.samples[i - pcm.channels]));
    std::sort(steps.begin(), steps.end());
    const int usual = steps[steps.size() * 999 / 1000];
    for (int c = 0; c < pcm.channels; ++c)
        if (std::abs(pcm.samples[c] - pcm.samples[pcm.samples.size() - pcm.channels + c]) > usual)
            return false;
    return true;
}

// Sine notes of a quarter second each, mono, with pitches and loudness from `next`.
template <class Next>
Pcm Notes(int count, Next next)
{
    Pcm pcm{8000, 1, {}};
    for (int n = 0; n < count; ++n) {
        const auto [hz, level] = next(n);
        for (int i = 0; i < pcm.rate / 4; ++i)
            pcm.samples.push_back(static_cast<int16_t>(level * std::sin(2 * M_PI * hz * i / pcm.rate)));
    }
    return pcm;
}

TEST(MusicTracksTest, TheChecksTellARepeatAndAStepFromMusic)
{
    // Sixteen notes that come round every four seconds, and 256 that never come round.
    std::minstd_rand random(7);
    auto tune = [&](int) {
        const double hz = 220.0 + random() % 600;
        return std::pair(hz, 2000.0 + random() % 8000);
    };
    Pcm varied = Notes(256, tune);
    std::vector<std::pair<double, double>> bar;
    for (int n = 0; n < 16; ++n)
        bar.push_back(tune(n));
    Pcm looping = Notes(256, [&](int n) { return bar[n % 16]; });
    EXPECT_EQ(FirstRepeat(looping, 60).at, 0.0);
    EXPECT_NEAR(FirstRepeat(looping, 60).again, 4.0, 0.1);
    EXPECT_EQ(FirstRepeat(varied, 60).at, -1);
    // Five seconds of the varied tune played again 20 s later: found there.
    Pcm copied = varied;
    const size_t second = copied.rate, bars = 5 * second;
    std::copy(copied.samples.begin() + 30 * second, copied.samples.begin() + 30 * second + bars,
              copied.samples.begin() + 50 * second);
    const Repeat found = FirstRepeat(copied, 60);
    EXPECT_NEAR(found.at, 30.0, 0.6);
    EXPECT_NEAR(found.again - found.at, 20.0, 0.6);
    // Looked for only within the next 19 s, the copy lies beyond: none.
    EXPECT_EQ(FirstRepeat(copied, 19).at, -1);

    // A tone cut at a quarter of its period jumps back to its opening value.
    Pcm cut{8000, 1, {}};
    for (int i = 0; i < 8000 * 2 + 20; ++i)
        cut.samples.push_back(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 100 * i / 8000.0)));
    EXPECT_FALSE(JoinsWithoutAStep(cut));
    cut.samples.resize(8000 * 2);  // whole periods: the wave goes on
    EXPECT_TRUE(JoinsWithoutAStep(cut));
}

TEST(MusicTracksTest, EachTrackRunsAMinuteAtASaneLevelAndLoopsCleanly)
{
    for (const char* track : kTracks) {
        SCOPED_TRACE(track);
        const Pcm pcm = Decode(std::string(OSTRAND_SOURCE_DIR "/assets/audio/music/") + track);
        ASSERT_GT(pcm.rate, 0);
        EXPECT_GE(pcm.Frames(), static_cast<size_t>(pcm.rate) * 60);
        const Repeat repeat = FirstRepeat(pcm, 60);
        EXPECT_EQ(repeat.at, -1) << "the music at " << repeat.at << " s is heard again at " << repeat.again << " s";
        EXPECT_TRUE(JoinsWithoutAStep(pcm));

        int peak = 0;
        double power = 0;
        for (int16_t s : pcm.samples) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
            power += static_cast<double>(s) * s;
        }
        const double rms = std::sqrt(power / std::max<size_t>(pcm.samples.size(), 1));
        EXPECT_LT(peak, 32767);  // not clipped
        EXPECT_GT(rms, 1500);    // about -27 dB of full scale or louder: heard over the effects
    }
}

}  // namespace
