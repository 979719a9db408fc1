// The busiest story level of the sample set (the most customer places, then the most objects),
// its queue filled at the start, played by the scripted player through the window manager's mouse
// events, for 3,600 frames of 33 ms: the frame the game makes. The engine runs as the game runs it
// (its event pump, window manager and software display, in a headless window); the level screen's
// script builds the whole window tree (the game-loop window, the status panel with its clock dial,
// bars and texts, the stars panel, the pause button), and each frame is the pump's frame event as
// the window manager handles it: the tasks, the level's update, the render of the tree and the
// present. The display shows frames as fast as they come (no wait for the refresh).
// Prints the cost of a frame as a ratio to copying the 800 x 600 back buffer with memcpy, like with
// like: the mean frame against the mean copy and the median frame against the median copy (a busy
// machine stretches the means of both alike, and leaves the medians nearer a quiet machine's), and
// the peak resident memory against two sums: the level's pictures at their own size (width x height x
// 4) and the surfaces they are loaded into (power-of-two sides), each plus the sound effects (every
// one of the sample set, decoded to 16-bit PCM; the music streams and is not counted).
// Targets: at most 3 copies a frame (mean); resident memory at most twice the surfaces and sounds.
// `bench_level x11` presents to a real X window in place of SDL's dummy one (run it under xvfb-run):
// the present then also hands the frame to the X server, as the game does.
#include <sys/resource.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

#include "bench/benchload.h"
#include "engine/graphics/directx.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/texture.h"
#include "engine/os/process.h"
#include "engine/os/time.h"
#include "engine/platform/platform.h"
#include "engine/system/settings.h"
#include "engine/ui/buttonbase.h"
#include "engine/ui/inputevent.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/uiscript/windowscript.h"
#include "game/app/audiomanager.h"
#include "game/app/gamemain.h"
#include "game/app/gamesettings.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/userdata.h"
#include "game/app/userprofilemanager.h"
#include "game/app/utils.h"
#include "game/screens/bwpanelstart.h"
#include "game/screens/bwpaneltutorial.h"
#include "game/screens/statistics.h"
#include "game/sim/bwgameloop.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwscoresys.h"
#include "engine/os/messagesource.h"
#include "engine/platform/enginerunner.h"
#include "tests/game/sim/scriptedplayer.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kFrames = 3600;
constexpr uint32_t kFrameMs = 33;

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

// The frame event as the game's main loop takes it: the events up to and with the idle event.
void Frame(TPlatform& platform)
{
    bool active = true;
    for (;;) {
        TInputEvent event;
        platform.GetNextEvent(&event);
        HandleGameEvent(platform, event, active);
        if (event.kind == kEventIdle)
            return;
    }
}

TWindow* TopChild(TPlatform& platform, const char* name)
{
    return platform.GetWindowManager()->GetTopModal()->FindChild(name);
}

// Frames 33 ms apart until the condition holds, at most `most`; false when it never did.
bool FramesUntil(TPlatform& platform, const std::function<bool()>& condition, int most)
{
    for (int i = 0; i < most && !condition(); ++i) {
        os::AdvanceManualTime(kFrameMs);
        Frame(platform);
    }
    return condition();
}

// The level screen's button of that name pressed as a click on it would.
bool Press(TPlatform& platform, const char* name)
{
    TWindow* button = TopChild(platform, name);
    if (!button || !button->IsKindOf(TButtonBase::ClassId()))
        return false;
    static_cast<TButtonBase*>(button)->DoAction();
    return true;
}

TBWPanelStart* StartPanel(TPlatform& platform)
{
    for (TWindow* child : platform.GetWindowManager()->GetTopModal()->GetChildren())
        if (child->IsKindOf(TBWPanelStart::ClassId()))
            return static_cast<TBWPanelStart*>(child);
    return nullptr;
}

struct Sizes
{
    int level = 0;
    double pictureBytes = 0, surfaceBytes = 0;
};

// The game's singletons as its main routine makes them, a new player on the busiest level, whose
// pictures are loaded as the loader loads them; answers the level and their sizes.
Sizes SetUpGame(TPlatform& platform)
{
    platform.SetWindowSize(800, 600, false);
    TResourceManager* resources = TResourceManager::Create();
    TUserProfileManager::Create()->CreateNewUser("Bench");
    TAudioManager::Create();
    TUtils::Create(platform.GetWindowScript()->GetState());
    TSpriteHolder::Create();
    TBWScoreSys::Create()->Load();
    RegisterGameWindowTypes(*platform.GetWindowManager());
    resources->LoadCursors();
    Sizes sizes;
    sizes.level = BusiestLevel();
    TUserData& data = *TUserData::Get();
    data.SetCurrLevelNum(sizes.level);
    // No level brings the super flames, only the shop: the bench buys both so that every station
    // of the kitchen works.
    data.GetWorkingRecord().mUpgrades[TBWLevel::kFlamesLeft] = 1;
    data.GetWorkingRecord().mUpgrades[TBWLevel::kFlamesRight] = 1;
    resources->PreloadGameTextures();
    const std::map<TString, int> names = resources->GetPendingLoads();
    while (!resources->GetPendingLoads().empty())
        resources->LoadStep();
    for (const auto& [name, kind] : names) {
        if (std::shared_ptr<TTexture> texture = resources->GetTexture(name)) {
            sizes.pictureBytes += 4.0 * texture->GetWidth() * texture->GetHeight();
            if (const gfx::Surface* surface = texture->GetDeviceSurface())
                sizes.surfaceBytes += 4.0 * surface->Width() * surface->Height();
        }
    }
    return sizes;
}

void ShutDown()
{
    TBWScoreSys::Destroy();
    TSpriteHolder::Destroy();
    TUserProfileManager::Destroy();
    TUtils::Destroy();
    TAudioManager::Destroy();
    TResourceManager::Destroy();
    TStatistics::Destroy();
}

// The level screen's start panel passed, the level running; null when it did not start.
TBWLevel* StartLevel(TPlatform& platform)
{
    if (!FramesUntil(platform, [&] { return StartPanel(platform) && !StartPanel(platform)->IsEntering(); }, 600) ||
        !Press(platform, "start") || !FramesUntil(platform, [&] { return StartPanel(platform) == nullptr; }, 100))
        return nullptr;
    auto* loop = dynamic_cast<TBWGameLoop*>(TopChild(platform, "bwgameloop"));
    return loop ? loop->GetLevel() : nullptr;
}

int Measure(TPlatform& platform, const Sizes& sizes, bool toX)
{
    TUserData& data = *TUserData::Get();
    const int number = sizes.level;
    const double soundBytes = SoundBytes();
    // Frames as fast as they come: the bench times the work, not the wait for the display.
    GetDisplayHandler()->GetContext()->GetDisplay().SetRefreshRate(1000000);
    if (!platform.GetWindowScript()->RunScript("scripts/mainloop.lua")) {
        std::fprintf(stderr, "bench_level: the level screen's script failed\n");
        return 1;
    }
    TBWLevel* level = StartLevel(platform);
    if (!level) {
        std::fprintf(stderr, "bench_level: level %d did not start\n", number);
        return 1;
    }
    scripted::ScriptedPlayer player(*level, scripted::ThroughWindowManager(platform));
    if (!player.IsReady()) {
        std::fprintf(stderr, "bench_level: level %d has no heroine or queue\n", number);
        return 1;
    }
    level->ForceArrivals(static_cast<int>(level->GetPlaces().size()) + 8);
    auto* tutorial = dynamic_cast<TBWPanelTutorial*>(TopChild(platform, "bwpaneltutorial"));

    std::vector<uint8_t> from(800 * 600 * 4, 1), to(800 * 600 * 4);
    std::vector<double> frames, copies, players;
    frames.reserve(kFrames);
    copies.reserve(kFrames);
    const uint32_t presentsBefore = GetDisplayHandler()->GetPresentCount();
    for (int frame = 0; frame < kFrames; ++frame) {
        os::AdvanceManualTime(kFrameMs);
        if (tutorial && tutorial->IsShown())
            Press(platform, "skiptutorial");
        auto start = Clock::now();
        player.Step();
        players.push_back(Ms(start));
        start = Clock::now();
        Frame(platform);
        frames.push_back(Ms(start));

        std::memcpy(to.data(), from.data(), from.size());
        from[static_cast<size_t>(frame) * 4096 % from.size()] = static_cast<uint8_t>(frame);
        start = Clock::now();
        std::memcpy(to.data(), from.data(), from.size());
        copies.push_back(Ms(start));
    }
    volatile uint8_t keep = to[123];
    (void)keep;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double resident = static_cast<double>(usage.ru_maxrss) * 1024.0;
    const double copyMean = Mean(copies), copyMedian = Median(copies);
    const double mean = Mean(frames), median = Median(frames);
    const double worst = *std::max_element(frames.begin(), frames.end());
    std::printf("level %d: %zu places, %zu objects; %d frames (%u presented): %d seatings, %d clicks, score %u\n",
                number, level->GetPlaces().size(), level->GetObjects().size(), kFrames,
                GetDisplayHandler()->GetPresentCount() - presentsBefore, player.GetSeatings(), player.GetClicks(),
                data.GetLevelScore());
    std::printf("frame: mean %.3f ms, median %.3f ms, worst %.3f ms; memcpy 800x600x4: mean %.3f ms, median %.3f ms\n",
                mean, median, worst, copyMean, copyMedian);
    std::printf("frame cost (tasks, update, the window tree drawn, the present to %s): mean %.2f copies (mean over "
                "mean; target <= 3), median %.2f (median over median); the scripted player's look and clicks "
                "besides: mean %.2f\n",
                toX ? "an X window" : "SDL's dummy window", mean / copyMean, median / copyMedian,
                Mean(players) / copyMean);
    const double mb = 1048576;
    std::printf("sprites at the end: %d\n", static_cast<int>(TSpriteHolder::Get()->GetSprites().size()));
    std::printf("peak resident %.1f MB; sound effects %.1f MB decoded\n", resident / mb, soundBytes / mb);
    std::printf("  pictures (width x height x 4) %.1f MB + sounds = %.1f MB: ratio %.2f\n", sizes.pictureBytes / mb,
                (sizes.pictureBytes + soundBytes) / mb, resident / (sizes.pictureBytes + soundBytes));
    std::printf("  surfaces (power-of-two sides) %.1f MB + sounds = %.1f MB: ratio %.2f (target <= 2)\n",
                sizes.surfaceBytes / mb, (sizes.surfaceBytes + soundBytes) / mb,
                resident / (sizes.surfaceBytes + soundBytes));
    PrintMachineLoad();
    return 0;
}


// The game's main routine for the engine run; the engine calls a plain function.
std::function<void(TPlatform&)> gRoutine;
void CallRoutine(TPlatform* platform, const TString&) { gRoutine(*platform); }

// The engine as the game runs it, headless (SDL's dummy drivers) or in an X window, with an
// injected message queue, the program and its data folders in a fresh temporary folder.
int RunBench(const fs::path& root, bool toX)
{
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_DESKTOP_DIR", (root / "desktop").c_str(), 1);
    setenv("SDL_VIDEODRIVER", toX ? "x11" : "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fs::create_directories(root / "bin");
    fs::copy(OSTRAND_SOURCE_DIR "/assets", root / "bin/assets", fs::copy_options::recursive);
    std::FILE* loop = std::fopen((root / "bin/assets/scripts/mainloop.lua").c_str(), "w");
    if (!loop)
        return 1;
    // The game's own main loop reads the host page's reports before it opens a screen.
    std::fputs("ReadFile('scripts/host.lua') return function() DoModal('scripts/bw_game_loop.lua') end", loop);
    std::fclose(loop);
    RegisterGameSettings();
    int status = 1;
    gRoutine = [&](TPlatform& platform) {
        const Sizes sizes = SetUpGame(platform);
        status = Measure(platform, sizes, toX);
        ShutDown();
    };
    TPlatformWin32Config config;
    config.source = std::make_shared<os::TInjectedMessageSource>();
    config.programFile = (root / "bin/brasswick").string();
    config.instanceFolder = (root / "run").string();
    config.exitProcess = [](int) {};
    // A headless window never has the focus, and a window in the background is drawn at a fifth of
    // the pace; a game hosted by a portal keeps the full pace there, as a game in front does.
    RunEngine("-pq=bench", &CallRoutine, 0, std::move(config));
    gRoutine = nullptr;
    ClearSettings();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool toX = argc > 1 && std::strcmp(argv[1], "x11") == 0;
    if (argc > 2 || (argc == 2 && !toX)) {
        std::fprintf(stderr, "usage: bench_level [x11]\n");
        return 2;
    }
    if (toX && !std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_level x11: no X display (DISPLAY is not set; run it under xvfb-run)\n");
        return 1;
    }
    os::KeepFreedMemory();  // as the game's engine runner does
    os::UseManualClock(true);
    os::SetManualTime(100000);
    const fs::path root = fs::temp_directory_path() / ("bench_level_" + std::to_string(::getpid()));
    const std::string start = fs::current_path().string();
    const int status = RunBench(root, toX);
    fs::current_path(start);
    fs::remove_all(root);
    os::UseManualClock(false);
    return status;
}
