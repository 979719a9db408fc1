/*
 * Tests that drive the renderer through the display fixture and check the pixels that result, read
 * from the back buffer (Back()) or from a TestTexture's surface. Each test draws inside
 * BeginDraw/Begin2d … End2d/EndDraw, or inside BeginRenderTarget … EndRenderTarget, or fills while
 * not drawing, and then compares pixels. Driver faults set through gfx::Driver::Get().faults make
 * the driver refuse a step so the fallback paths run. Mul, Rgb and ExpectNear work out expected
 * colours in 8-bit channels.
 */
#include "tests/support/displayfixture.h"

#include <cstdlib>
#include <string>

#include "engine/os/gfx/device.h"

namespace {

// Multiplies two 0..255 channels and scales the product back to 0..255, rounding to nearest:
// Mul(0xFF, 0x7F) = (32385 + 127) / 255 = 127.
uint32_t Mul(uint32_t a, uint32_t b) { return (a * b + 127) / 255; }

// Drops the alpha byte, so comparisons look only at the colour.
uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFF; }

// Channel-wise comparison with a tolerance of one step for rounding.
void ExpectNear(uint32_t actual, uint32_t expected, const std::string& what)
{
    // Checks only blue, green and red (shifts 0, 8 and 16); callers that care about alpha check it
    // on its own.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
        EXPECT_LE(std::abs(a - e), 1) << what << std::hex << ": got " << actual << " expected " << expected;
    }
}

// Each blend mode's expected colour is worked out by hand. For example, mode 0 red is Mul(FF, 7F)
// + Mul(40, 80) = 127 + 32 = 0x9F. Mode 2 green is 63 + 0x80 = 0xBF.
TEST_F(DisplayTest, EachBlendModeCombinesAsItsTableSays)
{
    // Background (40, 80, C0); quad colour (FF, 7F, 3F) at alpha 7F.
    const uint32_t br = 0x40, bg = 0x80, bb = 0xC0;
    // The quad's TColor(1, 0.5, 0.25) at alpha 0.5 comes out as 7F or 80 per channel; ExpectNear's
    // one-step tolerance covers both.
    const uint32_t cr = 0xFF, cg = 0x7F, cb = 0x3F, a = 0x7F;
    // Clamps each channel at 255, since the additive sums can go past one byte.
    auto pack = [](uint32_t r, uint32_t g, uint32_t b) {
        return std::min(r, 255u) << 16 | std::min(g, 255u) << 8 | std::min(b, 255u);
    };
    const uint32_t expected[5] = {
        pack(Mul(cr, a) + Mul(br, 255 - a), Mul(cg, a) + Mul(bg, 255 - a), Mul(cb, a) + Mul(bb, 255 - a)),
        pack(cr, cg, cb),
        pack(Mul(cr, a) + br, Mul(cg, a) + bg, Mul(cb, a) + bb),
        pack(Mul(br, 255 - cr), Mul(bg, 255 - cg), Mul(bb, 255 - cb)),
        pack(Mul(br, cr), Mul(bg, cg), Mul(bb, cb)),
    };
    renderer->PushClipRect(TRect(0, 0, 800, 600));
    for (int mode = 0; mode < 5; ++mode) {
        ASSERT_TRUE(renderer->BeginDraw(false));
        // Paints the background for each mode before the 2-D block, so every mode starts from the
        // same pixels.
        renderer->FillRect(TRect(0, 0, 800, 600), TColor(br / 255.0f, bg / 255.0f, bb / 255.0f, 1));
        ASSERT_TRUE(renderer->Begin2d());
        renderer->SetBlendMode(mode);
        DrawQuad(10, 10, 20, 20, TColor(1.0f, 0.5f, 0.25f, 1), 0.5f);
        renderer->End2d();
        renderer->EndDraw(false);
        ExpectNear(Rgb(Back().GetArgb(15, 15)), expected[mode], "mode " + std::to_string(mode));
        // (9, 15) lies just left of the quad's edge at x = 10, so it must keep the background.
        EXPECT_EQ(Rgb(Back().GetArgb(9, 15)), pack(br, bg, bb));
    }
}

TEST_F(DisplayTest, PerspectiveSetInsideA2dBlockLeavesTheNext2dDrawInPlace)
{
    renderer->PushClipRect(TRect(0, 0, 800, 600));
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->FillRect(TRect(0, 0, 800, 600), TColor(0, 0, 0, 1));
    ASSERT_TRUE(renderer->Begin2d());
    DrawQuad(10, 10, 20, 20, TColor(1, 1, 1, 1), 1);  // the 2-D projection is built here
    display->SetPerspective(0.1f, 1000.0f, 0.8f, 0);
    // This quad must still land at x 30..40 in screen coordinates, even though the projection
    // changed in the middle of the block.
    DrawQuad(30, 10, 40, 20, TColor(1, 1, 1, 1), 1);
    renderer->End2d();
    renderer->EndDraw(false);
    EXPECT_EQ(Rgb(Back().GetArgb(15, 15)), 0xFFFFFFu);
    EXPECT_EQ(Rgb(Back().GetArgb(35, 15)), 0xFFFFFFu);
}

TEST_F(DisplayTest, MaskPassesTurnCoverageIntoAlpha)
{
    struct Case
    {
        int mode;
        bool newSubtractive;
        uint32_t alpha;
    };
    // The stage writes opaque alpha and the coverage (the vertex alpha) into the colour, so the
    // blend factors that use the source alpha pass the coverage unchanged.
    const Case cases[] = {{0, false, 0x7F}, {1, false, 0x7F}, {2, false, 0x7F}, {3, false, 0x7F},
                          {3, true, 0xFF},  {4, false, 0}};
    // The option is set again on each pass, so a case does not inherit the previous one's
    // new_subtractive.
    for (const Case& c : cases) {
        renderer->SetOption("new_subtractive", c.newSubtractive ? "1" : "0");
        // The texture starts opaque with colour 112233, so a mask pass shows up as alpha changes.
        auto texture = std::make_shared<TestTexture>(32, 32, gfx::Format::A8R8G8B8, 0xFF112233u);
        ASSERT_TRUE(renderer->BeginRenderTarget(texture, kRenderTargetMask));
        ASSERT_TRUE(renderer->Begin2d());
        renderer->SetBlendMode(c.mode);
        DrawQuad(4, 4, 12, 12, TColor(1, 1, 1, 1), 0.5f);
        renderer->End2d();
        renderer->EndRenderTarget();
        const std::string what = "mode " + std::to_string(c.mode) + (c.newSubtractive ? " new_subtractive" : "");
        EXPECT_NEAR(double(texture->Surface().GetArgb(8, 8) >> 24), double(c.alpha), 1.0) << what;
        EXPECT_EQ(texture->Surface().GetArgb(20, 20) >> 24, 0u) << what;          // cleared, not drawn
        EXPECT_EQ(Rgb(texture->Surface().GetArgb(20, 20)), 0x112233u) << what;    // colour kept
    }
}

TEST_F(DisplayTest, RenderTargetModesCopyAndFixAlpha)
{
    struct Case
    {
        int mode;
        uint32_t drawn;      // a pixel under the half-transparent green quad after the pass
        uint32_t untouched;  // a pixel outside it
    };
    // The back buffer under the pass is transparent black; modes 2 and 3 start from the texture.
    const Case cases[] = {
        {kRenderTargetOpaque, 0xFF007F00u, 0xFF000000u},
        {kRenderTargetKeepAlpha, 0x3F007F00u, 0x00000000u},
        {kRenderTargetOverOpaque, 0xFF22AA33u, 0xFF445566u},
        {kRenderTargetOver, 0xFF22AA33u, 0xFF445566u},
    };
    renderer->PushClipRect(TRect(0, 0, 800, 600));
    for (const Case& c : cases) {
        // Clears the back buffer to transparent black before each case; the untouched pixels in
        // the table come from this fill.
        renderer->FillRect(TRect(0, 0, 800, 600), TColor(0, 0, 0, 0));  // not drawing: a colour fill
        auto texture = std::make_shared<TestTexture>(16, 16, gfx::Format::A8R8G8B8, 0x10445566u);
        ASSERT_TRUE(renderer->BeginRenderTarget(texture, c.mode));
        ASSERT_TRUE(renderer->Begin2d());
        DrawQuad(0, 0, 8, 8, TColor(0, 1, 0, 1), 0.5f);
        renderer->End2d();
        renderer->EndRenderTarget();
        const gfx::Surface& s = texture->Surface();
        const std::string what = "mode " + std::to_string(c.mode);
        // For modes 2 and 3 the drawn pixel is the half green blended over the texture: red 0x44
        // halves to 0x22, green 0x7F + 0x2B = 0xAA, blue 0x66 halves to 0x33.
        ExpectNear(s.GetArgb(4, 4), c.drawn, what);
        // ExpectNear ignores alpha, so the alpha byte is compared here with the same one-step
        // tolerance.
        EXPECT_NEAR(double(s.GetArgb(4, 4) >> 24), double(c.drawn >> 24), 1.0) << what;
        EXPECT_EQ(s.GetArgb(12, 12), c.untouched) << what;
    }
}

TEST_F(DisplayTest, PixelOffsetCalibrationKeepsItsFirstTry)
{
    display->CalibratePixelOffset();
    EXPECT_EQ(display->GetPixelOffset(), -0.5f);
    EXPECT_TRUE(Logged("Pixel offset: -0.5"));
    // The calibration leaves the frame cleared to opaque black.
    EXPECT_EQ(Back().GetArgb(400, 300), 0xFF000000u);

    // What the calibration looks for: at -0.5 a 16 x 16 texture lands texel for pixel.
    auto small = std::make_shared<TestTexture>(16, 16, gfx::Format::X8R8G8B8, 0xFFFFFFFFu);
    // Black corner texels would show a one-pixel shift as white at the quad's corners.
    small->Surface().SetArgb(0, 0, 0xFF000000u);
    small->Surface().SetArgb(15, 15, 0xFF000000u);
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    renderer->SetFilterMode(0);
    renderer->SetTexture(small);
    DrawQuad(32, 0, 48, 16, TColor(1, 1, 1, 1), 1.0f);
    renderer->End2d();
    renderer->EndDraw(false);
    EXPECT_EQ(Back().GetArgb(32, 0), 0xFF000000u);
    EXPECT_EQ(Back().GetArgb(47, 15), 0xFF000000u);
    EXPECT_EQ(Back().GetArgb(33, 0), 0xFFFFFFFFu);
    // x = 48 is one past the quad's right edge at 48, so texel 15 must not spill into it.
    EXPECT_EQ(Back().GetArgb(48, 15), 0xFF000000u);  // not drawn: black from the calibration's clear
    EXPECT_EQ(Back().GetArgb(31, 0), 0xFF000000u);
}

TEST_F(DisplayTest, StateTablesAndViewports)
{
    gfx::Device& dev = *display->GetData().device;
    display->SetBlendMode(1);
    EXPECT_FALSE(dev.states.alphaBlend);
    display->SetBlendMode(2);
    // 7 is outside the table: the states from mode 2 stay (alpha blend on, destination One).
    display->SetBlendMode(7);  // states unchanged, stages re-applied
    EXPECT_TRUE(dev.states.alphaBlend);
    EXPECT_EQ(dev.states.dstBlend, gfx::Blend::One);
    display->SetFilterMode(0);
    display->SetFilterMode(5);
    EXPECT_EQ(dev.stage.magFilter, gfx::Filter::Point);

    // The driver refuses this viewport, so the viewport stays at the full 800 x 600.
    gfx::Driver::Get().faults.refuseViewport = 1;
    display->SetViewport(10, 10, 20, 20);
    EXPECT_TRUE(Logged("Bad viewport: 10, 10, 20, 20"));
    EXPECT_EQ(display->GetData().viewport, TRect(0, 0, 800, 600));

    // A pushed viewport moves fills; popping brings the old one back.
    renderer->PushClipRect(TRect(0, 0, 800, 600));
    renderer->PushViewport(TRect(100, 100, 200, 200));
    TRect screen;
    renderer->GetScreenRect(screen);
    EXPECT_EQ(screen, TRect(100, 100, 200, 200));
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->FillRect(TRect(0, 0, 10, 10), TColor(1, 0, 0, 1));
    // In viewport coordinates 90..150 maps to screen 190..250, and the viewport cuts it at 200. So
    // (199, 199) is blue and (200, 200) stays black.
    renderer->FillRect(TRect(90, 90, 150, 150), TColor(0, 0, 1, 1));  // cut at the viewport
    renderer->EndDraw(false);
    // The red fill's 0..10 lands at 100..110 on screen.
    EXPECT_EQ(Back().GetArgb(105, 105), 0xFFFF0000u);
    EXPECT_EQ(Back().GetArgb(99, 105), 0xFF000000u);
    EXPECT_EQ(Back().GetArgb(199, 199), 0xFF0000FFu);
    EXPECT_EQ(Back().GetArgb(200, 200), 0xFF000000u);
    renderer->PopViewport();
    renderer->GetScreenRect(screen);
    EXPECT_EQ(screen, TRect(0, 0, 800, 600));
}

TEST_F(DisplayTest, FillRectIntoATextureWhileNotDrawing)
{
    auto texture = std::make_shared<TestTexture>(8, 8, gfx::Format::R5G6B5, 0xFF000000u);
    // The rect 4..20 is cut to the 8 x 8 texture, so (7, 7) is filled and (3, 3) is not.
    renderer->FillRect(TRect(4, 4, 20, 20), TColor(1, 1, 1, 1), texture);
    EXPECT_EQ(texture->Surface().GetArgb(7, 7), 0xFFFFFFFFu);
    EXPECT_EQ(texture->Surface().GetArgb(3, 3), 0xFF000000u);
    // This rect lies wholly outside the 8 x 8 texture, so no pixel changes.
    renderer->FillRect(TRect(10, 10, 20, 20), TColor(1, 0, 0, 1), texture);
    EXPECT_EQ(texture->Surface().GetArgb(7, 7), 0xFFFFFFFFu);
}

TEST_F(DisplayTest, FlipPendingSkipsAFrame)
{
    gfx::Driver::Get().faults.flipPending = 1;
    // The pending flip fails this BeginDraw, and Begin2d is refused outside a frame; the following
    // BeginDraw succeeds.
    EXPECT_FALSE(renderer->BeginDraw(false));
    EXPECT_FALSE(renderer->Begin2d());
    EXPECT_TRUE(renderer->BeginDraw(false));
    renderer->EndDraw(true);
}

}  // namespace
