#include <cstring>
#include <vector>

#include "engine/graphics/qxminivecdraw.h"
#include "tests/support/displayfixture.h"

namespace {

// A filled rectangle path (fill style 1) with corners in path units.
std::vector<uint8_t> RectPath(int x0, int y0, int x1, int y1)
{
    std::vector<uint8_t> p = {2, 1};
    const int corners[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 5; ++i) {
        p.push_back(i == 0 ? 4 : 5);
        for (int v : corners[i]) {
            p.push_back(static_cast<uint8_t>(v & 0xFF));
            p.push_back(static_cast<uint8_t>(v >> 8 & 0xFF));
        }
    }
    p.push_back(8);
    return p;
}

class VecDrawTest : public DisplayTest
{
protected:
    // Draws the path into a fresh black texture at (10, 10) and the given quarter-pixel offset.
    std::shared_ptr<TestTexture> DrawToTexture(const std::vector<uint8_t>& path, int x = 0, int y = 0)
    {
        auto texture = std::make_shared<TestTexture>(64, 32, gfx::Format::A8R8G8B8, 0xFF000000);
        draw.SetStyleColour(1, TColor(1, 1, 1, 1), 1);
        draw.SetStyleColour(255, TColor(1, 0, 0, 1), 1);
        draw.Begin(10, 10, texture);
        draw.DrawPath(path.data(), x, y);
        draw.End();
        return texture;
    }
    static std::vector<uint32_t> Pixels(TestTexture& t)
    {
        std::vector<uint32_t> out;
        for (int y = 0; y < t.Surface().Height(); ++y)
            for (int x = 0; x < t.Surface().Width(); ++x)
                out.push_back(t.Surface().GetArgb(x, y));
        return out;
    }

    TQxMiniVecDraw draw;
};

// Unit rectangle scaled to 40 x 16 quarter pixels: exactly 10 x 4 pixels; half a pixel to the
// right, its end pixels are half covered.
TEST_F(VecDrawTest, RectangleCoversExactlyItsScaledSize)
{
    const std::vector<uint8_t> unit = RectPath(0, 0, 128, 128);
    draw.scaleX = 40;
    draw.scaleY = 16;
    const int dirty = host.dirty;
    auto t = DrawToTexture(unit);
    gfx::Surface& s = t->Surface();
    for (int x = 8; x < 22; ++x) {
        for (int y = 8; y < 16; ++y) {
            const bool inside = x >= 10 && x < 20 && y >= 10 && y < 14;
            EXPECT_EQ(s.GetArgb(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
    }
    EXPECT_EQ(host.dirty, dirty + 1);  // drawing into a texture asks for a redraw
    auto shifted = DrawToTexture(unit, 2, 0);
    EXPECT_EQ(shifted->Surface().GetArgb(10, 11) & 0xFF, 0x7Fu);  // 8 of 16 samples
    EXPECT_EQ(shifted->Surface().GetArgb(15, 11), 0xFFFFFFFFu);
    EXPECT_EQ(shifted->Surface().GetArgb(20, 11) & 0xFF, 0x7Fu);
    EXPECT_EQ(shifted->Surface().GetArgb(21, 11), 0xFF000000u);
}

// Strokes go on their own layer under the fill; without strokes only the fill is written.
TEST_F(VecDrawTest, StrokesLieUnderTheFill)
{
    const std::vector<uint8_t> unit = RectPath(0, 0, 128, 128);
    draw.scaleX = draw.scaleY = 32;
    auto plain = DrawToTexture(unit);
    for (uint32_t p : Pixels(*plain))
        EXPECT_TRUE(p == 0xFF000000u || p == 0xFFFFFFFFu) << std::hex << p;
    draw.strokeWidth[0] = 1;
    auto stroked = DrawToTexture(unit);
    EXPECT_EQ(stroked->Surface().GetArgb(9, 12), 0xFFFF0000u);   // outside the fill: the stroke
    EXPECT_EQ(stroked->Surface().GetArgb(12, 9), 0xFFFF0000u);
    EXPECT_EQ(stroked->Surface().GetArgb(12, 12), 0xFFFFFFFFu);  // inside: the fill covers it
    EXPECT_EQ(stroked->Surface().GetArgb(7, 12), 0xFF000000u);
}

// The cache is keyed by the path's bytes and the drawing state, not by where the path lies.
TEST_F(VecDrawTest, SpanCacheReplaysByContent)
{
    std::vector<uint8_t> path = RectPath(0, 0, 128, 256);
    draw.scaleX = draw.scaleY = 10;
    const auto first = Pixels(*DrawToTexture(path));
    EXPECT_EQ(draw.GetRasterisedPaths(), 1);
    const std::vector<uint8_t> copy = path;
    EXPECT_EQ(Pixels(*DrawToTexture(copy)), first);
    EXPECT_EQ(draw.GetRasterisedPaths(), 1);
    DrawToTexture(path, 4, -8);  // whole pixels away: the same phase
    EXPECT_EQ(draw.GetRasterisedPaths(), 1);
    DrawToTexture(path, 1, 0);  // another phase is rasterised anew
    EXPECT_EQ(draw.GetRasterisedPaths(), 2);
    const std::vector<uint8_t> wide = RectPath(0, 0, 256, 256);
    std::memcpy(path.data(), wide.data(), path.size());  // new content at the same address
    const auto redrawn = Pixels(*DrawToTexture(path));
    EXPECT_EQ(draw.GetRasterisedPaths(), 3);
    EXPECT_EQ(redrawn, Pixels(*DrawToTexture(wide)));
    EXPECT_NE(redrawn, first);
}

TEST_F(VecDrawTest, SpanCacheIsBounded)
{
    TQxMiniVecDraw small(64);
    const std::vector<uint8_t> path = RectPath(0, 0, 128, 128);
    auto texture = std::make_shared<TestTexture>(64, 64, gfx::Format::A8R8G8B8, 0xFF000000);
    small.SetStyleColour(1, TColor(1, 1, 1, 1), 1);
    small.Begin(0, 0, texture);
    for (int i = 1; i <= 200; ++i) {
        small.scaleX = small.scaleY = static_cast<float>(i % 50 + 8);
        small.DrawPath(path.data(), i % 4, 0);
        EXPECT_LE(small.GetCachedSpans(), 64 + 70) << i;
    }
    small.End();
    EXPECT_LT(small.GetCachedPaths(), 200);
}

// On the screen the spans become lines; the offsets the calibration finds make them light exactly
// the pixels the texture path writes.
TEST_F(VecDrawTest, ScreenSpansMatchTheTexturePathAfterCalibration)
{
    draw.Calibrate();
    const std::vector<uint8_t> unit = RectPath(0, 0, 128, 128);
    draw.scaleX = 22;
    draw.scaleY = 13;
    auto reference = DrawToTexture(unit, 1, 2);
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    renderer->FillRect(TRect(0, 0, 64, 32), TColor(0, 0, 0, 1));
    draw.Begin(10, 10, nullptr);
    draw.DrawPath(unit.data(), 1, 2);
    draw.End();
    renderer->End2d();
    renderer->EndDraw(false);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(Back().GetArgb(x, y) & 0xFFFFFF, reference->Surface().GetArgb(x, y) & 0xFFFFFF) << x << "," << y;
}

}  // namespace
