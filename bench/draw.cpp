// Draws a frame like the game's through the renderer and the software device, 200 times, each
// drawn whole (as after a change of the whole screen: the device otherwise draws only what changed
// since the last frame), and compares the time per frame with copying the 800 x 600 back buffer
// with memcpy.
//   an opaque 800 x 600 background, 150 alpha-blended 64 x 64 sprites, 20 rotated and scaled
//   sprites, 2,000 line-list spans of text.
// Target: a frame costs at most 10 such copies on one core.
// Then the present of a full-screen frame: the 800 x 600 frame scaled into a window of a screen's
// size (SDL's dummy video driver, so that only the scaling is timed), against copying a frame of
// that screen's size with memcpy. Target: under 1 such copy at 1920 x 1080. The game presents
// only what changed: the same present limited to six 64 x 64 rectangles, as a busy level changes
// (some 4 % of the screen), is timed too.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/math.h"
#include "engine/graphics/directx.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/renderer.h"
#include "bench/benchdisplay.h"
#include "bench/benchload.h"
#include "engine/os/gfx/device.h"
#include "engine/os/gfx/driver.h"
#include "engine/os/gfx/presenter.h"
#include "engine/os/gfx/rowkernels.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchTexture : public TDeviceTexture
{
public:
    BenchTexture(int w, int h, gfx::Format format)
    {
        gfx::Driver::Get().CreateSurface(w, h, format, true, mSurface);
    }
    gfx::Surface* GetDeviceSurface() const override { return mSurface.get(); }
    bool IsSimple() const override { return false; }
    bool HasAlpha() const override { return gfx::HasAlpha(mSurface->GetFormat()); }
    gfx::Surface& Surface() { return *mSurface; }

private:
    std::shared_ptr<gfx::Surface> mSurface;
};

void DrawSprite(TRenderer& r, const TTexturePtr& texture, float x, float y, float w, float h, float angle,
                float scale, float alpha)
{
    TVec2 corners[4] = {TVec2(-w / 2, -h / 2), TVec2(w / 2, -h / 2), TVec2(w / 2, h / 2), TVec2(-w / 2, h / 2)};
    TMat3 transform;
    transform.Rotate(angle);
    transform.Scale(scale);
    transform[2] = TVec3{x + w / 2, y + h / 2, 1};
    const TVec2 uv[2] = {TVec2(0, 0), TVec2(w / texture->GetDeviceSurface()->Width(),
                                            h / texture->GetDeviceSurface()->Height())};
    TLitVertex quad[4];
    BuildSpriteQuad(TVec2(0, 0), quad, corners, uv, transform, alpha, TColor(1, 1, 1, 1));
    r.SetTexture(texture);
    r.DrawVertices(kPrimitiveTriangleFan, TVertexArray(quad, 4));
}

double Median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The median time of `what` against the median time of copying `bytes` with memcpy, in batches of
// five taken in turn, so that a busy machine slows both alike. Each batch starts with one uncounted
// run of its own, so that neither side is timed in the caches the other left behind.
template <typename Work>
std::pair<double, double> TimeAgainstCopy(Work what, size_t bytes, int batches)
{
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    std::vector<double> work, copies;
    for (int b = 0; b < batches; ++b) {
        what();  // warms the cache; not counted
        auto start = Clock::now();
        for (int i = 0; i < 5; ++i)
            what();
        work.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 5);
        std::memcpy(to.data(), from.data(), bytes);  // warms the cache; not counted
        start = Clock::now();
        for (int i = 0; i < 5; ++i) {
            from[static_cast<size_t>(b * 5 + i) * 4096 % bytes] = static_cast<uint8_t>(i);
            std::memcpy(to.data(), from.data(), bytes);
        }
        copies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 5);
    }
    volatile uint8_t keep = to[bytes / 2];
    (void)keep;
    return {Median(work), Median(copies)};
}

// The back buffer presented full screen on a screen of w x h.
void TimeScaledPresent(gfx::Surface& frame, int w, int h)
{
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, w, h, SDL_WINDOW_HIDDEN);
    if (!window) {
        std::fprintf(stderr, "no window: %s\n", SDL_GetError());
        return;
    }
    {
        gfx::Presenter presenter(window);
        // As the game presents a frame changed all over: the whole frame as its one changed rectangle.
        const std::vector<gfx::Rect> whole{frame.Bounds()};
        const auto [presentMs, copyMs] =
            TimeAgainstCopy([&] { presenter.Present(frame, &whole); }, static_cast<size_t>(w) * h * 4, 40);
        std::vector<gfx::Rect> changed;
        for (int i = 0; i < 6; ++i)
            changed.push_back({40 + i * 120, 60 + (i % 3) * 170, 104 + i * 120, 124 + (i % 3) * 170});
        const auto [partMs, partCopyMs] =
            TimeAgainstCopy([&] { presenter.Present(frame, &changed); }, static_cast<size_t>(w) * h * 4, 40);
        double load[1] = {0};
        getloadavg(load, 1);
        std::printf("present scaled to %dx%d: %.3f ms  memcpy %dx%dx4: %.3f ms  ratio: %.2f copies (target < 1 at "
                    "1920x1080; load %.1f); six changed rectangles: %.3f copies\n",
                    w, h, presentMs, w, h, copyMs, presentMs / copyMs, load[0], partMs / partCopyMs);
    }
    SDL_DestroyWindow(window);
}

}  // namespace

int main(int argc, char** argv)
{
    constexpr int kFrames = 200;
    TRenderer* renderer = OpenBenchDisplay();
    if (!renderer)
        return 1;

    auto background = std::make_shared<BenchTexture>(1024, 1024, gfx::Format::X8R8G8B8);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x)
            background->Surface().SetArgb(x, y, 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) & 0xFF));
    auto sprite = std::make_shared<BenchTexture>(64, 64, gfx::Format::A8R8G8B8);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(x - 31.5f, y - 31.5f);
            const uint32_t a = d < 28 ? 255 : d < 32 ? static_cast<uint32_t>((32 - d) * 64) : 0;
            sprite->Surface().SetArgb(x, y, a << 24 | 0x00C08040u);
        }
    std::vector<TLitVertex> spans(4000);
    for (int i = 0; i < 2000; ++i) {
        const float x = static_cast<float>((i * 37) % 760), y = static_cast<float>((i * 13) % 590);
        const float length = static_cast<float>(2 + i % 9);
        for (int k = 0; k < 2; ++k) {
            TLitVertex& v = spans[2 * i + k];
            v.x = x + k * length;
            v.y = y;
            v.z = 0.1f;
            v.diffuse = 0xFFFFFFFFu;
        }
    }

    auto background_ = [&]() { DrawSprite(*renderer, background, 0, 0, 800, 600, 0, 1, 1); };
    auto sprites = [&]() {
        for (int i = 0; i < 150; ++i)
            DrawSprite(*renderer, sprite, static_cast<float>((i * 53) % 736), static_cast<float>((i * 29) % 536), 64,
                       64, 0, 1, 0.5f + 0.5f * (i % 2));
    };
    auto rotated = [&]() {
        for (int i = 0; i < 20; ++i)
            DrawSprite(*renderer, sprite, static_cast<float>(40 + i * 35), static_cast<float>(200 + (i % 5) * 60), 64,
                       64, 0.3f * i, 0.5f + 0.05f * i, 1);
    };
    auto text = [&]() {
        renderer->SetTexture(nullptr);
        for (int i = 0; i < 20; ++i)
            renderer->DrawVertices(kPrimitiveLineList, TVertexArray(&spans[200 * i], 200));
    };
    auto none = [] {};
    // One frame drawing `parts`; the present is part of every frame.
    gfx::Device& device = *renderer->GetDisplayHandler()->GetData().device;
    const gfx::Rect screen{0, 0, 800, 600};
    auto frame = [&](std::initializer_list<std::function<void()>> parts) {
        device.Invalidate(screen);
        renderer->BeginDraw(false);
        renderer->Begin2d();
        renderer->SetBlendMode(kBlendAlpha);
        for (const auto& part : parts)
            part();
        renderer->End2d();
        renderer->EndDraw(true);
    };
    // The yardstick: copying the back buffer's bytes with memcpy, from a warm cache. Frames and
    // copies are timed in alternate batches of five, each batch back to back as a game draws its
    // frames, so that a busy machine slows frames and copies alike.
    std::vector<uint8_t> from(800 * 600 * 4, 1), to(800 * 600 * 4);
    auto timeCopy = [&](int i) {
        from[static_cast<size_t>(i) * 4096 % from.size()] = static_cast<uint8_t>(i);
        const auto start = Clock::now();
        std::memcpy(to.data(), from.data(), from.size());
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    struct Timing
    {
        double frameMs, copyMs, copies;
    };
    constexpr int kBatch = 5;
    // Medians over the batches: other work on the machine shows up as outliers, not as a shift.
    auto timeFrames = [&](std::initializer_list<std::function<void()>> parts) {
        frame(parts);  // warm up
        timeCopy(0);
        std::vector<double> frames, copies;
        for (int b = 0; b < kFrames / kBatch; ++b) {
            const auto start = Clock::now();
            for (int i = 0; i < kBatch; ++i)
                frame(parts);
            frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kBatch);
            double copy = 0;
            timeCopy(b);  // the first after the frames warms the cache; not counted
            for (int i = 0; i < kBatch; ++i)
                copy += timeCopy(b * kBatch + i);
            copies.push_back(copy / kBatch);
        }
        const double frameMs = Median(frames), copyMs = Median(copies);
        return Timing{frameMs, copyMs, frameMs / copyMs};
    };

    // "bench_draw PART [baseline|avx2|avx512]" times only that part (or the whole frame): the fastest of 25 runs of 200
    // frames, for comparing changes on a busy machine (and for a profiler), with the rasteriser's
    // row kernels at most that wide.
    if (argc > 2) {
        const char* sets[] = {"baseline", "avx2", "avx512"};
        for (int i = 0; i < 3; ++i)
            if (std::strcmp(argv[2], sets[i]) == 0)
                gfx::raster::LimitInstructionSet(static_cast<gfx::raster::InstructionSet>(i));
    }
    if (argc > 1) {
        auto all = [&] {
            background_();
            sprites();
            rotated();
            text();
        };
        const std::pair<const char*, std::function<void()>> named[] = {
            {"background", background_}, {"sprites", sprites}, {"rotated", rotated}, {"text", text},
            {"none", none},             {"frame", all}};
        for (const auto& [name, part] : named)
            if (std::strcmp(argv[1], name) == 0) {
                double best = 1e9, bestCopy = 1e9;
                for (int run = 0; run < 25; ++run) {
                    const auto start = Clock::now();
                    for (int i = 0; i < kFrames; ++i)
                        frame({part});
                    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kFrames);
                    timeCopy(run);  // warms the cache
                    bestCopy = std::min(bestCopy, timeCopy(run));
                }
                std::printf("%-10s %.4f ms a frame, %.2f copies\n", name, best, best / bestCopy);
                TRenderer::DestroyInstance();
                return 0;
            }
        std::fprintf(stderr, "usage: bench_draw [background|sprites|rotated|text|none|frame [baseline|avx2|avx512]]\n");
        return 2;
    }

    const Timing whole = timeFrames({background_, sprites, rotated, text});
    const Timing parts[] = {timeFrames({none}), timeFrames({background_}), timeFrames({sprites}),
                            timeFrames({rotated}), timeFrames({text})};
    volatile uint8_t keep = to[123];
    (void)keep;

    std::printf("frame (median of %d): %.3f ms  memcpy 800x600x4: %.3f ms  ratio: %.2f copies (target <= 10)\n",
                kFrames, whole.frameMs, whole.copyMs, whole.copies);
    // Each part alone in an otherwise empty frame, present included.
    const char* names[] = {"empty frame", "background", "150 sprites", "20 rotated", "2000 spans"};
    for (int i = 0; i < 5; ++i)
        std::printf("  %-12s %.3f ms (%.2f copies)\n", names[i], parts[i].frameMs, parts[i].copies);

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        gfx::Surface& back = *renderer->GetDisplayHandler()->GetContext()->GetBackBuffer();
        for (const auto& [w, h] : {std::pair{1024, 768}, std::pair{1920, 1080}, std::pair{1600, 1200}})
            TimeScaledPresent(back, w, h);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    PrintMachineLoad();
    TRenderer::DestroyInstance();
    return 0;
}
