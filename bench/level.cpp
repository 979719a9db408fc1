// The busiest story level of the sample set (the most customer places, then the most objects),
// its queue filled at the start, played by the scripted player through the level's mouse input,
// updated and drawn on the software display for 3,600 frames of 33 ms, the game's timers ticked
// and the level stepped by the game timer's step as the game loop does it (so effects run their
// course and end).
// Prints the cost of a frame (the update and the draw; the player's look and clicks apart) as a
// ratio to copying the 800 x 600 back buffer with memcpy, and the peak resident memory against
// two sums: the level's pictures at their own size (width x height x 4) and the surfaces they are
// loaded into (power-of-two sides), each plus the sound effects (every one of the sample set,
// decoded to 16-bit PCM; the music streams and is not counted).
// Targets: at most 3 copies a frame; resident memory at most twice the surfaces and sounds.
#include <sys/resource.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

#include "bench/benchdisplay.h"
#include "bench/benchload.h"
#include "engine/data/gamestate.h"
#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/graphics/texture.h"
#include "engine/os/process.h"
#include "engine/os/time.h"
#include "engine/platform/platform.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"
#include "engine/ui/windowmanager.h"
#include "engine/uiscript/windowscript.h"
#include "game/app/audiomanager.h"
#include "game/app/gamesettings.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/userdata.h"
#include "game/app/userprofilemanager.h"
#include "game/app/utils.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwscoresys.h"
#include "tests/game/sim/scriptedplayer.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kFrames = 3600;
constexpr uint32_t kFrameMs = 33;

struct BenchPlatform : TPlatform {
};

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double Median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

double Mean(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size()); }

// The level number with the most places, then the most objects.
int BusiestLevel()
{
    int best = 1;
    size_t bestPlaces = 0, bestObjects = 0;
    for (int number = 1; number <= TUserData::kLevelCount; ++number) {
        TUserData::Get()->SetCurrLevelNum(number);
        TBWLevel level;
        const size_t places = level.GetPlaces().size(), objects = level.GetObjects().size();
        if (places > bestPlaces || (places == bestPlaces && objects > bestObjects)) {
            best = number;
            bestPlaces = places;
            bestObjects = objects;
        }
    }
    return best;
}

// Decoded bytes of every sound effect of the sample set.
double SoundBytes()
{
    double bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(OSTRAND_SOURCE_DIR "/assets/audio/sfx")) {
        if (entry.path().extension() != ".ogg")
            continue;
        OggVorbis_File file;
        if (ov_fopen(entry.path().c_str(), &file) != 0)
            continue;
        const vorbis_info* info = ov_info(&file, -1);
        bytes += static_cast<double>(ov_pcm_total(&file, -1)) * (info ? info->channels : 1) * 2;
        ov_clear(&file);
    }
    return bytes;
}

}  // namespace

int main()
{
    os::KeepFreedMemory();  // as the game's engine runner does
    os::UseManualClock(true);
    os::SetManualTime(100000);
    const fs::path user = fs::temp_directory_path() / ("bench_level_" + std::to_string(::getpid()));
    fs::create_directories(user);
    AssetIndexReset();
    SetFileFolders(user.c_str(), "", "");
    ClearSettings();
    RegisterGameSettings();
    SetSetting("installkey", "bench_level");
    LogInit(user.c_str());
    ScanAssetFolder(OSTRAND_SOURCE_DIR "/assets", ".");
    TRenderer* renderer = OpenBenchDisplay();
    if (!renderer)
        return 1;
    int status = 0;
    {
        BenchPlatform platform;
        TWindowScript script;
        TWindowManager manager;
        manager.SetScript(&script);
        TResourceManager::Create();
        TUserProfileManager::Create()->CreateNewUser("Bench");
        TSpriteHolder::Create();
        TAudioManager::Create();
        TBWScoreSys::Create()->Load();
        TUserData& data = *TUserData::Get();

        const int number = BusiestLevel();
        data.SetCurrLevelNum(number);
        // No level brings the super flames, only the shop: the bench buys both so that every
        // station of the kitchen works.
        data.GetWorkingRecord().mUpgrades[TBWLevel::kFlamesLeft] = 1;
        data.GetWorkingRecord().mUpgrades[TBWLevel::kFlamesRight] = 1;
        TResourceManager* resources = TResourceManager::Get();
        resources->PreloadGameTextures();
        const std::map<TString, int> names = resources->GetPendingLoads();
        while (!resources->GetPendingLoads().empty())
            resources->LoadStep();
        double pictureBytes = 0, surfaceBytes = 0;
        for (const auto& [name, kind] : names) {
            if (std::shared_ptr<TTexture> texture = resources->GetTexture(name)) {
                pictureBytes += 4.0 * texture->GetWidth() * texture->GetHeight();
                if (const gfx::Surface* surface = texture->GetDeviceSurface())
                    surfaceBytes += 4.0 * surface->Width() * surface->Height();
            }
        }
        const double soundBytes = SoundBytes();

        auto level = std::make_unique<TBWLevel>();
        scripted::ScriptedPlayer player(*level);
        if (!player.IsReady()) {
            std::fprintf(stderr, "bench_level: level %d has no heroine or queue\n", number);
            status = 1;
        }
        level->ForceArrivals(static_cast<int>(level->GetPlaces().size()) + 8);

        std::vector<uint8_t> from(800 * 600 * 4, 1), to(800 * 600 * 4);
        std::vector<double> frames, copies, players, updates;  // a frame: the update and the draw
        frames.reserve(kFrames);
        copies.reserve(kFrames);
        TUtils* utils = TUtils::Create(nullptr);
        for (int frame = 0; frame < kFrames && status == 0; ++frame) {
            os::AdvanceManualTime(kFrameMs);
            auto start = Clock::now();
            player.Step();
            players.push_back(Ms(start));
            start = Clock::now();
            utils->TickTimers();
            level->Update(utils->mTimers[TUtils::kGameTimer].GetDelta());
            updates.push_back(Ms(start));
            renderer->BeginDraw(false);
            if (renderer->Begin2d()) {
                TSpriteHolder::Get()->Draw();
                renderer->End2d();
            }
            renderer->EndDraw(true);
            frames.push_back(updates.back() + Ms(start));

            std::memcpy(to.data(), from.data(), from.size());
            from[static_cast<size_t>(frame) * 4096 % from.size()] = static_cast<uint8_t>(frame);
            start = Clock::now();
            std::memcpy(to.data(), from.data(), from.size());
            copies.push_back(Ms(start));
        }
        volatile uint8_t keep = to[123];
        (void)keep;
        if (status == 0) {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            const double resident = static_cast<double>(usage.ru_maxrss) * 1024.0;
            const double copy = Median(copies);
            const double mean = Mean(frames);
            const double worst = *std::max_element(frames.begin(), frames.end());
            std::printf("level %d: %zu places, %zu objects; %d frames: %d seatings, %d clicks, score %u\n", number,
                        level->GetPlaces().size(), level->GetObjects().size(), kFrames, player.GetSeatings(),
                        player.GetClicks(), data.GetLevelScore());
            std::printf("clicks by object type:");
            for (const auto& [type, clicks] : player.GetClicksByType())
                std::printf(" %d: %d", type, clicks);
            std::printf("\n");
            std::printf("frame: mean %.3f ms, median %.3f ms, worst %.3f ms; memcpy 800x600x4 %.3f ms\n", mean,
                        Median(frames), worst, copy);
            std::printf("frame cost (update and draw): mean %.2f copies (target <= 3), median %.2f; of it the update "
                        "%.2f; the scripted player's look and clicks besides: %.2f\n",
                        mean / copy, Median(frames) / copy, Mean(updates) / copy, Mean(players) / copy);
            const double mb = 1048576;
            std::printf("sprites at the end: %d\n", static_cast<int>(TSpriteHolder::Get()->GetSprites().size()));
            std::printf("peak resident %.1f MB; sound effects %.1f MB decoded\n", resident / mb, soundBytes / mb);
            std::printf("  pictures (width x height x 4) %.1f MB + sounds = %.1f MB: ratio %.2f\n", pictureBytes / mb,
                        (pictureBytes + soundBytes) / mb, resident / (pictureBytes + soundBytes));
            std::printf("  surfaces (power-of-two sides) %.1f MB + sounds = %.1f MB: ratio %.2f (target <= 2)\n",
                        surfaceBytes / mb, (surfaceBytes + soundBytes) / mb, resident / (surfaceBytes + soundBytes));
            PrintMachineLoad();
        }
        level.reset();
        TUtils::Destroy();
        TBWScoreSys::Destroy();
        TAudioManager::Destroy();
        TSpriteHolder::Destroy();
        TUserProfileManager::Destroy();
        TResourceManager::Destroy();
        DestroyGameState();
    }
    LogInit(nullptr);
    ClearSettings();
    SetFileFolders("", "", "");
    AssetIndexReset();
    TRenderer::DestroyInstance();
    fs::remove_all(user);
    return status;
}
