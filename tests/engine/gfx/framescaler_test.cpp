/*
 * Checks how a frame is fitted into a window and scaled into it. FrameFit::Make works out the
 * centred destination rectangle that keeps the frame's aspect, and ToFrame, FromFrame and
 * ToDrawable map between window pixels and frame pixels. FrameScaler::Scale then fills any part of
 * that rectangle from the frame, given byte pointers and byte pitches. The checks cover the fit's
 * numbers, exact repetition at whole scales, filtering at other scales, and that rescaling only
 * changed areas matches a full rescale. They also check that each wide path matches the baseline
 * and that the Presenter does the same through an SDL window.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/os/gfx/driver.h"
#include "engine/os/gfx/framescaler.h"
#include "engine/os/gfx/presenter.h"

namespace gfx {

// The path's name in test listings and messages.
const char* PathName(FrameScaler::Path path)
{
    // A value outside the three named paths falls through to "?".
    switch (path) {
    case FrameScaler::Path::Baseline: return "Baseline";
    case FrameScaler::Path::Avx512: return "Avx512";
    case FrameScaler::Path::Avx512Vbmi: return "Avx512Vbmi";
    }
    return "?";
}

// Declared in gfx beside Path so that googletest finds it by argument-dependent lookup when
// printing a parameter.
void PrintTo(FrameScaler::Path path, std::ostream* out) { *out << PathName(path); }

}  // namespace gfx

namespace {

using namespace gfx;

// A frame whose every pixel differs from its neighbours.
std::vector<uint32_t> Pattern(int w, int h, uint32_t seed)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (uint32_t& p : pixels) {
        // Each pixel is the next value of a linear congruential sequence, taken modulo 2^32 by
        // unsigned wraparound. With seed 1 the first pixel is 1 * 1664525 + 1013904223 =
        // 1015568748.
        seed = seed * 1664525u + 1013904223u;
        p = seed;
    }
    return pixels;
}

// Scale takes byte pointers and byte pitches, hence 4 bytes a pixel in every pitch below.
const uint8_t* Bytes(const std::vector<uint32_t>& v) { return reinterpret_cast<const uint8_t*>(v.data()); }
uint8_t* Bytes(std::vector<uint32_t>& v) { return reinterpret_cast<uint8_t*>(v.data()); }

std::vector<uint32_t> Scaled(FrameScaler& scaler, const FrameFit& fit, const std::vector<uint32_t>& frame, int w, int h)
{
    // Only fit.dest is passed as the area, and everything around it starts at zero.
    std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0);
    scaler.Scale(fit, Bytes(frame), fit.frameWidth * 4, Bytes(out), w * 4, fit.dest);
    return out;
}

TEST(FrameFit, TheFrameFillsWhatItCanWithItsAspectKept)
{
    struct Case
    {
        int w, h;
        Rect dest;
        bool whole;
    };
    // For 1920 by 1080 the scale is 1080 / 600 = 1.8, giving 1440 columns centred at (1920 - 1440)
    // / 2 = 240. 2400 by 1900 takes the smaller scale 3 and centres 1800 rows at top 50. 1700 by
    // 1250 gives a width of 800 * 1250 / 600 = 1666.7, listed as 1667 from left 16. 801 by 600
    // keeps scale 1 with its spare column on the right. IsWhole holds here exactly where the scale
    // is 1, 2 or 3, and a zero-width window gets an empty rectangle.
    const Case cases[] = {
        {800, 600, {0, 0, 800, 600}, true},          {1024, 768, {0, 0, 1024, 768}, false},
        {1920, 1080, {240, 0, 1680, 1080}, false},   {1280, 1024, {0, 32, 1280, 992}, false},
        {1600, 1200, {0, 0, 1600, 1200}, true},      {2400, 1900, {0, 50, 2400, 1850}, true},
        {1700, 1250, {16, 0, 1683, 1250}, false},    {640, 480, {0, 0, 640, 480}, false},
        {801, 600, {0, 0, 800, 600}, true},          {0, 600, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const FrameFit fit = FrameFit::Make(800, 600, c.w, c.h);
        EXPECT_EQ(fit.dest.left, c.dest.left) << c.w << "x" << c.h;
        EXPECT_EQ(fit.dest.top, c.dest.top) << c.w << "x" << c.h;
        EXPECT_EQ(fit.dest.right, c.dest.right) << c.w << "x" << c.h;
        EXPECT_EQ(fit.dest.bottom, c.dest.bottom) << c.w << "x" << c.h;
        EXPECT_EQ(fit.IsWhole(), c.whole) << c.w << "x" << c.h;
    }
}

TEST(FrameFit, APointerMapsToTheFramePixelDrawnUnderIt)
{
    const FrameFit wide = FrameFit::Make(800, 600, 1920, 1080);
    struct Case
    {
        int x, y, frameX, frameY;
    };
    // With dest 240 to 1680 at scale 1.8, window x 960 maps to (960 - 240) / 1.8 = 400. Points
    // outside dest are not clamped and round down: x 239 gives -0.56, so -1; x 0 gives -133.3, so
    // -134; and 1919 gives 932.8, so 932.
    for (const Case& c : {Case{240, 0, 0, 0}, Case{1679, 1079, 799, 599}, Case{960, 540, 400, 300},
                          Case{239, 0, -1, 0}, Case{0, 0, -134, 0}, Case{1919, 0, 932, 0}}) {
        int x = 0, y = 0;
        wide.ToFrame(c.x, c.y, x, y);
        EXPECT_EQ(x, c.frameX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.frameY) << c.x << "," << c.y;
    }
    // Every frame pixel's first drawable pixel maps back to it, at any scale from 1 up.
    for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1024, 768}, std::pair{1920, 1080}, std::pair{1600, 1200}}) {
        const FrameFit fit = FrameFit::Make(800, 600, w, h);
        for (int f = 0; f < 800; ++f) {
            int x = 0, y = 0, back = 0, backY = 0;
            // The y coordinate f % 600 walks rows alongside columns, so one loop covers both axes.
            fit.FromFrame(f, f % 600, x, y);
            fit.ToFrame(x, y, back, backY);
            ASSERT_EQ(back, f) << w << "x" << h;
            ASSERT_EQ(backY, f % 600) << w << "x" << h;
        }
    }
}

TEST(FrameScaler, AWholeScaleRepeatsEachPixelExactly)
{
    const std::vector<uint32_t> frame = Pattern(8, 6, 7);
    FrameScaler scaler;
    // At scale k each window pixel (x, y) must hold frame pixel (x / k, y / k) exactly. At k = 3,
    // for example, window columns 0 to 2 all show frame column 0.
    for (int k : {1, 3}) {
        const FrameFit fit = FrameFit::Make(8, 6, 8 * k, 6 * k);
        const std::vector<uint32_t> out = Scaled(scaler, fit, frame, 8 * k, 6 * k);
        for (int y = 0; y < 6 * k; ++y)
            for (int x = 0; x < 8 * k; ++x)
                ASSERT_EQ(out[y * 8 * k + x], frame[(y / k) * 8 + x / k]) << "scale " << k << " at " << x << "," << y;
    }
}

TEST(FrameScaler, OtherScalesFilterBetweenNeighboursAndKeepFlatColours)
{
    // Left half dark, right half light: the edge goes over in steps, never past either colour.
    std::vector<uint32_t> frame(16 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            frame[y * 16 + x] = x < 8 ? 0xFF102030u : 0xFFF0E0D0u;
    FrameScaler scaler;
    // 16 by 4 into 23 by 6 is not a whole scale, so Scale filters here.
    const FrameFit fit = FrameFit::Make(16, 4, 23, 6);
    const std::vector<uint32_t> out = Scaled(scaler, fit, frame, 23, 6);
    int between = 0;
    for (int y = 0; y < 6; ++y) {
        // The blue byte (0x30 dark, 0xD0 light) may only rise from left to right, and red never
        // drops below the dark 0x10, so filtering neither overshoots nor undershoots the two
        // colours. between counts pixels that hold neither end value.
        EXPECT_EQ(out[y * 23], 0xFF102030u);
        EXPECT_EQ(out[y * 23 + 22], 0xFFF0E0D0u);
        for (int x = 1; x < 23; ++x) {
            const uint32_t a = out[y * 23 + x - 1], b = out[y * 23 + x];
            EXPECT_LE(a & 0xFF, b & 0xFF) << x;
            EXPECT_GE(a >> 16 & 0xFF, 0x10u);
            between += (b & 0xFF) != 0x30 && (b & 0xFF) != 0xD0;
        }
    }
    EXPECT_GT(between, 0);  // filtered, not picked
}

TEST(FrameScaler, ChangedRectanglesGiveTheSamePixelsAsTheWholeFrame)
{
    const std::pair<int, int> sizes[] = {{128, 96}, {160, 120}, {101, 61}, {60, 45}, {80, 60}};
    for (const auto& [w, h] : sizes) {
        // The sizes cover whole scales 1 and 2, the non-whole 1.6 and 0.75, and 101 by 61, whose
        // aspect differs from the frame's.
        std::vector<uint32_t> frame = Pattern(80, 60, 1);
        const FrameFit fit = FrameFit::Make(80, 60, w, h);
        FrameScaler scaler;
        std::vector<uint32_t> shown = Scaled(scaler, fit, frame, w, h);
        // XOR with 0x00FFFFFF inverts the colour and keeps alpha, so every pixel in the four areas
        // (two corner pixels, a block and a column) changes.
        const Rect changes[] = {{0, 0, 1, 1}, {79, 59, 80, 60}, {30, 20, 37, 22}, {5, 40, 6, 58}};
        for (const Rect& r : changes)
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    frame[y * 80 + x] ^= 0x00FFFFFFu;
        for (const Rect& r : changes)
            scaler.Scale(fit, Bytes(frame), 80 * 4, Bytes(shown), w * 4, fit.ToDrawable(r));
        const std::vector<uint32_t> whole = Scaled(scaler, fit, frame, w, h);
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(shown[i], whole[i]) << w << "x" << h << " at " << i % w << "," << i / w;
    }
}

// Each wide path on its own against the baseline's arithmetic; a path this processor lacks is
// reported as skipped, not passed.
class FrameScalerPath : public ::testing::TestWithParam<FrameScaler::Path>
{
public:
    static std::string Name(const ::testing::TestParamInfo<FrameScaler::Path>& info) { return PathName(info.param); }
};

INSTANTIATE_TEST_SUITE_P(Wide, FrameScalerPath,
                         ::testing::Values(FrameScaler::Path::Avx512, FrameScaler::Path::Avx512Vbmi),
                         FrameScalerPath::Name);

// At the scales the game meets: enlarging, shrinking, whole and not, and partial columns.
TEST_P(FrameScalerPath, GivesTheBaselinesPixels)
{
    if (!FrameScaler::Has(GetParam()))
        GTEST_SKIP() << "this processor lacks the path " << PathName(GetParam());
    const std::vector<uint32_t> frame = Pattern(800, 600, 3);
    // 700 by 500 shrinks, and 811 by 611 enlarges by about 1.014 without being whole.
    const std::pair<int, int> sizes[] = {{1024, 768}, {1920, 1080}, {1280, 1024}, {1600, 1200}, {700, 500}, {811, 611}};
    for (const auto& [w, h] : sizes) {
        const FrameFit fit = FrameFit::Make(800, 600, w, h);
        // Both scalers get the same calls, each into its own zeroed buffer, and the whole buffers
        // are compared afterwards, so pixels outside the three areas must match as well.
        FrameScaler wide(GetParam()), baseline(FrameScaler::Path::Baseline);
        std::vector<uint32_t> a(static_cast<size_t>(w) * h, 0), b(a);
        // The whole fit, a strip from the left, and a corner ending at the frame's last row and column.
        for (const Rect& area : {fit.dest, Rect{fit.dest.left + 3, 5, fit.dest.left + 45, 9},
                                 Rect{fit.dest.right - 37, fit.dest.bottom - 3, fit.dest.right, fit.dest.bottom}}) {
            wide.Scale(fit, Bytes(frame), 800 * 4, Bytes(a), w * 4, area);
            baseline.Scale(fit, Bytes(frame), 800 * 4, Bytes(b), w * 4, area);
        }
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(a[i], b[i]) << w << "x" << h << " at " << i % w << "," << i / w;
    }
}

// The presenter through SDL's window surface (the dummy video driver's in the plain test run).
TEST(GfxPresenter, FitsTheFrameIntoWhateverSizeTheWindowHas)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("t", 0, 0, 1920, 1080, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    {
        // The inner block ends the presenter's and the frame's lifetimes before the window is
        // destroyed and video is shut down.
        Driver::Get().Reset();
        std::shared_ptr<Surface> frame;
        ASSERT_EQ(Driver::Get().CreateSurface(800, 600, Format::A8R8G8B8, false, frame), Result::Ok);
        // Red 0xC0 on the left half, green 0xC0 on the right, and blue 0x40 on the top half and
        // 0x80 on the bottom, so each quadrant has its own colour.
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                frame->SetArgb(x, y, 0xFF000000u | (x < 400 ? 0xC00000u : 0x00C000u) | (y < 300 ? 0x40u : 0x80u));
        Presenter presenter(window);
        std::vector<uint32_t> shown(1920 * 1080);
        ASSERT_EQ(presenter.Present(*frame), Result::Ok);
        ASSERT_TRUE(presenter.ReadBack(shown.data(), 1920, 1080));
        // Alpha is masked off, so only the colour shown is compared.
        auto at = [&](int x, int y) { return shown[y * 1920 + x] & 0xFFFFFFu; };
        // At 1920 by 1080 the frame spans columns 240 to 1680 at scale 1.8. Columns below 240 and
        // from 1680 on are bars, (240, 0) shows the frame's top-left pixel and (1679, 1079) shows
        // its bottom-right pixel.
        EXPECT_EQ(at(0, 540), 0u);  // bars
        EXPECT_EQ(at(239, 540), 0u);
        EXPECT_EQ(at(1680, 0), 0u);
        EXPECT_EQ(at(240, 0), 0xC00040u);
        EXPECT_EQ(at(1679, 1079), 0x00C080u);
        int x = 0, y = 0;
        presenter.GetFit().ToFrame(960, 540, x, y);
        EXPECT_EQ(x, 400);
        EXPECT_EQ(y, 300);

        // A window made twice the frame's size shows it sharp, without bars.
        SDL_SetWindowSize(window, 1600, 1200);
        ASSERT_EQ(presenter.Present(*frame), Result::Ok);
        // Present must follow the new window size with no other call. At scale 2, window pixel
        // (799, 599) shows frame pixel (399, 299) in the top-left quadrant, (800, 600) shows (400,
        // 300), and window (801, 601) maps back to (400, 300).
        ASSERT_TRUE(presenter.ReadBack(shown.data(), 1600, 1200));
        EXPECT_EQ(shown[0] & 0xFFFFFFu, 0xC00040u);
        EXPECT_EQ(shown[599 * 1600 + 799] & 0xFFFFFFu, 0xC00040u);
        EXPECT_EQ(shown[600 * 1600 + 800] & 0xFFFFFFu, 0x00C080u);
        presenter.GetFit().ToFrame(801, 601, x, y);
        EXPECT_EQ(x, 400);
        EXPECT_EQ(y, 300);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
