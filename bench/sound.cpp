// Mixes 32 sound instances and 2 Ogg Vorbis streams for 60 seconds of audio through the sound
// manager and the stepped mixer, in 50 ms steps with the sound thread's refill pass, and decodes the
// same two streams with libvorbisfile alone, in the same run. Prints the CPU time per second of
// audio (1.0 would be all of one core in real time) and what the streams cost over bare decoding.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "engine/files/assetmanager.h"
#include "engine/files/file.h"
#include "engine/os/audio/audiodevice.h"
#include "engine/os/time.h"
#include "engine/sound/sound.h"
#include "engine/sound/soundinstance.h"
#include "engine/sound/soundmanager.h"

#include "bench/benchload.h"

namespace {

constexpr int kSeconds = 60;
constexpr int kStepMs = 50;
constexpr int kStepFrames = os::AudioDevice::kRate * kStepMs / 1000;
constexpr int kRounds = 5;

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

double Timed(const std::function<void()>& run)
{
    double start = CpuSeconds();
    run();
    return CpuSeconds() - start;
}

// The least CPU time of each run over a few rounds, the runs taking turns within a round so that
// a busy spell of the machine falls on all of them: its other work only ever adds.
std::vector<double> Measure(const std::vector<std::function<void()>>& runs)
{
    std::vector<double> best(runs.size(), 1e30);
    for (int round = 0; round < kRounds; ++round)
        for (size_t i = 0; i < runs.size(); ++i)
            best[i] = std::min(best[i], Timed(runs[i]));
    return best;
}

// Plays `instances` short looping sounds and `streams` long ones for the whole length.
void Mix(int instances, int streams)
{
    TSoundManager manager;
    manager.Init();
    std::vector<std::shared_ptr<TSound>> sounds;
    std::vector<std::shared_ptr<TSoundInstance>> playing;
    for (int i = 0; i < instances; ++i) {
        sounds.push_back(TSound::Get(i % 2 ? "user:short.ogg" : "user:third.ogg", true, 0));
        playing.push_back(sounds.back()->Play(true));
    }
    // Two sounds over the same file (one per group), so each stream has a decoder of its own.
    for (int i = 0; i < streams; ++i) {
        sounds.push_back(TSound::Get("user:long.ogg", false, i + 1));
        playing.push_back(sounds.back()->Play(true));
    }
    std::vector<int16_t> out(kStepFrames * 2);
    for (int ms = 0; ms < kSeconds * 1000; ms += kStepMs) {
        manager.Lock();
        os::AdvanceManualTime(kStepMs);
        manager.GetDevice()->Mix(out.data(), kStepFrames);
        manager.ServiceStreams();
        manager.Unlock();
        manager.Update();
    }
}

// The same streams decoded by the library alone, looping as the streams do.
void Decode(int streams)
{
    std::vector<OggVorbis_File> files(streams);
    for (auto& file : files)
        ov_fopen(OSTRAND_SOUND_FIXTURES "/long.ogg", &file);
    vorbis_info* info = ov_info(&files[0], -1);
    long total = static_cast<long>(info->rate) * info->channels * 2 * kSeconds;
    char chunk[4096];
    for (auto& file : files) {
        int section = 0;
        for (long done = 0; done < total;) {
            long got = ov_read(&file, chunk, sizeof chunk, 0, 2, 1, &section);
            if (got <= 0)
                ov_pcm_seek(&file, 0);
            else
                done += got;
        }
        ov_clear(&file);
    }
}

} // namespace

int main(int argc, char** argv)
{
    PrintMachineLoad();
    os::UseManualClock(true);
    os::UseManualAudio(true);
    SetFileFolders(OSTRAND_SOUND_FIXTURES, "", "");
    // Sounds are cached as in the game: the 32 instances share two loaded sounds.
    TAssetManager assets;
    TAssetManager::SetCurrent(&assets);

    // "bench_sound streams" runs the streams alone, "bench_sound decode" the bare decoding, for a
    // profiler.
    if (argc > 1 && std::string(argv[1]) == "streams") {
        printf("2 streams: %.5f CPU s per audio second\n", Measure({[] { Mix(0, 2); }})[0] / kSeconds);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "decode") {
        printf("bare decoding: %.5f CPU s per audio second\n", Measure({[] { Decode(2); }})[0] / kSeconds);
        return 0;
    }
    std::vector<double> best = Measure({[] { Mix(32, 2); }, [] { Mix(0, 2); }, [] { Decode(2); }});
    double all = best[0], streams = best[1], bare = best[2];

    printf("32 instances + 2 streams: %.5f CPU s per audio second (real time 1.0, target 0.01)\n", all / kSeconds);
    printf("2 streams:                %.5f CPU s per audio second\n", streams / kSeconds);
    printf("bare decoding of both:    %.5f CPU s per audio second\n", bare / kSeconds);
    printf("streams over bare decoding: %.3f (target at most 1.2)\n", streams / bare);
    TAssetManager::SetCurrent(nullptr);
    return 0;
}
