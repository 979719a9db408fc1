// 1,000 animated sprites, each with a script state of its own playing a looping animation (a new
// frame every 16 ms), stepped and drawn for 600 frames of 16 ms on a manual clock.
// Prints the step (the platform task list resuming every due coroutine) per frame as a ratio to
// copying the 800 x 600 back buffer with memcpy, and the memory each sprite adds, its script
// state and coroutine included, against a lua5.1 state with the base, string and table libraries
// and one coroutine, measured by Debian's lua5.1 in the same run.
// Targets: a step costs at most 2 such copies on average; a sprite no more memory than that lua5.1 state.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <new>
#include <vector>

#include "engine/files/assetmanager.h"
#include "engine/files/file.h"
#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/animatedtexture.h"
#include "engine/graphics/animationscript.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/renderer.h"
#include "bench/benchdisplay.h"
#include "bench/benchload.h"
#include "engine/os/gfx/driver.h"
#include "engine/os/messagesource.h"
#include "engine/os/time.h"
#include "engine/platform/platform.h"
#include "engine/platform/platformwin32.h"
#include "engine/script/lua/lua.h"

// ---- counting every byte the program holds -------------------------------------------------------

namespace {

// Bytes asked for and not yet given back, as lua5.1's collectgarbage("count") counts them.
size_t sLiveBytes = 0;

void* LuaAlloc(void*, void* ptr, size_t oldSize, size_t size)
{
    sLiveBytes += size;
    sLiveBytes -= ptr ? oldSize : 0;
    if (size == 0) {
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, size);
}

// The engine's own allocations carry their size in front.
constexpr size_t kHeader = alignof(std::max_align_t);

}  // namespace

void* operator new(size_t size)
{
    char* block = static_cast<char*>(std::malloc(size + kHeader));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<size_t*>(block) = size;
    sLiveBytes += size;
    return block + kHeader;
}
void operator delete(void* p) noexcept
{
    if (!p)
        return;
    char* block = static_cast<char*>(p) - kHeader;
    sLiveBytes -= *reinterpret_cast<size_t*>(block);
    std::free(block);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSprites = 1000;
constexpr int kFrames = 600;

struct Engine : TPlatform
{
};

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double Median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Bytes held by a lua5.1 state with the three libraries and one suspended coroutine.
double Lua51Bytes()
{
    const char* script =
        "local loaded = package.loaded "
        "for _, name in ipairs{'io', 'os', 'math', 'debug', 'package'} do loaded[name] = nil; _G[name] = nil end "
        "module, require, loaded = nil, nil, nil "
        "local co = coroutine.create(function() coroutine.yield() end) coroutine.resume(co) "
        "collectgarbage('collect') print(collectgarbage('count'))";
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "bench_animation_lua51.lua";
    if (FILE* f = std::fopen(file.c_str(), "w")) {
        std::fputs(script, f);
        std::fclose(f);
    }
    double kilobytes = 0;
    if (FILE* pipe = popen(("lua5.1 " + file.string()).c_str(), "r")) {
        if (std::fscanf(pipe, "%lf", &kilobytes) != 1)
            kilobytes = 0;
        pclose(pipe);
    }
    std::filesystem::remove(file);
    return kilobytes * 1024;
}

}  // namespace

int main()
{
    PrintMachineLoad();
    lua_setallocf(LuaAlloc, nullptr);
    os::UseManualClock(true);
    os::SetManualTime(1000);
    TRenderer* renderer = OpenBenchDisplay();
    if (!renderer)
        return 1;
    TAssetManager assets;
    TAssetManager::SetCurrent(&assets);
    SetFileFolders(OSTRAND_FIXTURES "/graphics/", "", "");
    TPlatformWin32Config config;
    config.source = std::make_shared<os::TInjectedMessageSource>();
    config.keepCurrentDirectory = true;
    auto win32 = std::make_unique<TPlatformWin32>("", true, std::move(config));
    auto engine = std::make_unique<Engine>();
    engine->SetPlatformWin32(win32.get());
    std::shared_ptr<TAnimatedTexture> animation = TAnimatedTexture::Get("user:anim/spin", "", "");
    if (!animation) {
        std::fprintf(stderr, "the animation did not load\n");
        return 1;
    }

    // The sprites, and what they hold once every script is running.
    std::vector<std::shared_ptr<TAnimatedSprite>> sprites;
    sprites.reserve(kSprites);
    const size_t before = sLiveBytes;
    for (int i = 0; i < kSprites; ++i) {
        std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
        sprite->SetTexture(animation);
        sprite->params.transform[2] = TVec3(static_cast<float>(8 + i % 40 * 20), static_cast<float>(8 + i / 40 * 24), 1);
        sprite->Play("DoAnim");
        sprites.push_back(std::move(sprite));
    }
    for (const auto& sprite : sprites)
        lua_setgcthreshold(sprite->GetScriptState()->GetState(), 0);  // a full collection
    const double spriteBytes = static_cast<double>(sLiveBytes - before) / kSprites;

    std::vector<uint8_t> from(800 * 600 * 4, 1), to(800 * 600 * 4);
    std::vector<double> steps, draws, copies;
    for (int frame = 0; frame < kFrames; ++frame) {
        os::AdvanceManualTime(16);
        auto start = Clock::now();
        win32->GetTaskList().RunAll(0);
        steps.push_back(Ms(start));

        start = Clock::now();
        renderer->BeginDraw(false);
        renderer->Begin2d();
        for (const auto& sprite : sprites)
            sprite->Draw(TDrawParams(), -1);
        renderer->End2d();
        renderer->EndDraw(true);
        draws.push_back(Ms(start));

        std::memcpy(to.data(), from.data(), from.size());  // warms the cache, as the step found it
        from[static_cast<size_t>(frame) * 4096 % from.size()] = static_cast<uint8_t>(frame);
        start = Clock::now();
        std::memcpy(to.data(), from.data(), from.size());
        copies.push_back(Ms(start));
    }
    volatile uint8_t keep = to[123];
    (void)keep;
    const double step = Median(steps), draw = Median(draws), copy = Median(copies);
    const double lua51 = Lua51Bytes();

    std::printf("%d animated sprites, %d frames (medians): step %.3f ms, draw %.3f ms, memcpy 800x600x4 %.3f ms\n",
                kSprites, kFrames, step, draw, copy);
    // A frame where many scripts run at once shows in the mean, not in the median: the target is
    // the mean's.
    const double stepMean = std::accumulate(steps.begin(), steps.end(), 0.0) / static_cast<double>(steps.size());
    std::printf("step: mean %.2f copies a frame (target <= 2), median %.2f; draw: median %.2f copies\n",
                stepMean / copy, step / copy, draw / copy);
    std::printf("memory a sprite adds: %.0f bytes, lua5.1 state with 3 libraries and a coroutine: %.0f bytes; "
                "ratio %.2f (target <= 1)\n",
                spriteBytes, lua51, lua51 > 0 ? spriteBytes / lua51 : 0.0);
    sprites.clear();
    engine.reset();
    win32.reset();
    TAssetManager::SetCurrent(nullptr);
    TRenderer::DestroyInstance();
    return 0;
}
