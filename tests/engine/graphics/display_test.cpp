#include "tests/support/displayfixture.h"

#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include <SDL.h>

#include "engine/graphics/directx.h"
#include "engine/os/window.h"
#include "engine/os/gfx/device.h"
#include "engine/os/gfx/presenter.h"

namespace {

uint32_t Mul(uint32_t a, uint32_t b) { return (a * b + 127) / 255; }

uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFF; }

// Channel-wise comparison with a tolerance of one step for rounding.
void ExpectNear(uint32_t actual, uint32_t expected, const std::string& what)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
        EXPECT_LE(std::abs(a - e), 1) << what << std::hex << ": got " << actual << " expected " << expected;
    }
}

TEST_F(DisplayTest, EachBlendModeCombinesAsItsTableSays)
{
    // Background (40, 80, C0); quad colour (FF, 7F, 3F) at alpha 7F.
    const uint32_t br = 0x40, bg = 0x80, bb = 0xC0;
    const uint32_t cr = 0xFF, cg = 0x7F, cb = 0x3F, a = 0x7F;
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
        renderer->FillRect(TRect(0, 0, 800, 600), TColor(br / 255.0f, bg / 255.0f, bb / 255.0f, 1));
        ASSERT_TRUE(renderer->Begin2d());
        renderer->SetBlendMode(mode);
        DrawQuad(10, 10, 20, 20, TColor(1.0f, 0.5f, 0.25f, 1), 0.5f);
        renderer->End2d();
        renderer->EndDraw(false);
        ExpectNear(Rgb(Back().GetArgb(15, 15)), expected[mode], "mode " + std::to_string(mode));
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
    for (const Case& c : cases) {
        renderer->SetOption("new_subtractive", c.newSubtractive ? "1" : "0");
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
        renderer->FillRect(TRect(0, 0, 800, 600), TColor(0, 0, 0, 0));  // not drawing: a colour fill
        auto texture = std::make_shared<TestTexture>(16, 16, gfx::Format::A8R8G8B8, 0x10445566u);
        ASSERT_TRUE(renderer->BeginRenderTarget(texture, c.mode));
        ASSERT_TRUE(renderer->Begin2d());
        DrawQuad(0, 0, 8, 8, TColor(0, 1, 0, 1), 0.5f);
        renderer->End2d();
        renderer->EndRenderTarget();
        const gfx::Surface& s = texture->Surface();
        const std::string what = "mode " + std::to_string(c.mode);
        ExpectNear(s.GetArgb(4, 4), c.drawn, what);
        EXPECT_NEAR(double(s.GetArgb(4, 4) >> 24), double(c.drawn >> 24), 1.0) << what;
        EXPECT_EQ(s.GetArgb(12, 12), c.untouched) << what;
    }
}

TEST_F(DisplayTest, PixelOffsetCalibrationKeepsItsFirstTry)
{
    display->CalibratePixelOffset();
    EXPECT_EQ(display->GetPixelOffset(), -0.5f);
    EXPECT_TRUE(Logged("Pixel offset: -0.5"));
    EXPECT_EQ(Back().GetArgb(400, 300), 0xFF000000u);

    // What the calibration looks for: at -0.5 a 16 x 16 texture lands texel for pixel.
    auto small = std::make_shared<TestTexture>(16, 16, gfx::Format::X8R8G8B8, 0xFFFFFFFFu);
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
    EXPECT_EQ(Back().GetArgb(48, 15), 0xFF000000u);  // not drawn: black from the calibration's clear
    EXPECT_EQ(Back().GetArgb(31, 0), 0xFF000000u);
}

TEST_F(DisplayTest, StateTablesAndViewports)
{
    gfx::Device& dev = *display->GetData().device;
    display->SetBlendMode(1);
    EXPECT_FALSE(dev.states.alphaBlend);
    display->SetBlendMode(2);
    display->SetBlendMode(7);  // states unchanged, stages re-applied
    EXPECT_TRUE(dev.states.alphaBlend);
    EXPECT_EQ(dev.states.dstBlend, gfx::Blend::One);
    display->SetFilterMode(0);
    display->SetFilterMode(5);
    EXPECT_EQ(dev.stage.magFilter, gfx::Filter::Point);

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
    renderer->FillRect(TRect(90, 90, 150, 150), TColor(0, 0, 1, 1));  // cut at the viewport
    renderer->EndDraw(false);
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
    renderer->FillRect(TRect(4, 4, 20, 20), TColor(1, 1, 1, 1), texture);
    EXPECT_EQ(texture->Surface().GetArgb(7, 7), 0xFFFFFFFFu);
    EXPECT_EQ(texture->Surface().GetArgb(3, 3), 0xFF000000u);
    renderer->FillRect(TRect(10, 10, 20, 20), TColor(1, 0, 0, 1), texture);
    EXPECT_EQ(texture->Surface().GetArgb(7, 7), 0xFFFFFFFFu);
}

TEST_F(DisplayTest, FlipPendingSkipsAFrame)
{
    gfx::Driver::Get().faults.flipPending = 1;
    EXPECT_FALSE(renderer->BeginDraw(false));
    EXPECT_FALSE(renderer->Begin2d());
    EXPECT_TRUE(renderer->BeginDraw(false));
    renderer->EndDraw(true);
}

// ---- device loss and set-up -----------------------------------------------------------------

TEST_F(DisplayTest, LostSurfacesAreRestoredAtTheNextFrame)
{
    // Fewer than three frames since the set-up: the whole display is made again.
    gfx::Driver::Get().LoseAllSurfaces();
    const int restoredBefore = host.restored;
    EXPECT_TRUE(renderer->BeginDraw(false));
    renderer->EndDraw(true);
    EXPECT_TRUE(Logged("TRenderer::BeginDraw: DDERR_SURFACELOST on BeginScene"));
    EXPECT_TRUE(Logged("TPlatformData::Restore: Working count too small (0). Calling SetDisplay()"));
    EXPECT_GT(host.restored, restoredBefore);

    // After three frames the surfaces are restored in place and the assets reloaded.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(renderer->BeginDraw(false));
        renderer->EndDraw(true);
    }
    gfx::Surface* back = display->GetData().backBuffer;
    gfx::Driver::Get().LoseAllSurfaces();
    const int restoredMid = host.restored;
    EXPECT_TRUE(renderer->BeginDraw(false));
    renderer->EndDraw(true);
    EXPECT_EQ(display->GetData().backBuffer, back);
    EXPECT_EQ(host.restored, restoredMid + 1);
}

TEST_F(DisplayTest, InactiveRestoreWithFewFramesOnlyMarksLost)
{
    gfx::Driver::Get().LoseAllSurfaces();
    host.active = false;
    display->Restore();
    EXPECT_FALSE(display->IsDeviceValid());
    EXPECT_FALSE(Logged("Working count too small"));
}

TEST_F(DisplayTest, OutOfVideoMemoryReconfiguresOnceAndPersists)
{
    gfx::Driver::Get().faults.drawOutOfVideoMemory = 1;
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    DrawQuad(0, 0, 4, 4, TColor(1, 1, 1, 1), 1);
    renderer->End2d();
    renderer->EndDraw(true);
    EXPECT_TRUE(Logged("DrawVertices out of video memory"));
    EXPECT_TRUE(Logged("OutOfVideoMemory triggered!"));
    const auto file = tmp.Path() / "common" / "display.xml";
    const std::string text = ostrand::test::ReadFileText(file);
    EXPECT_NE(text.find("Settings"), std::string::npos);
    EXPECT_NE(text.find("LowMemoryVideo=\"1\""), std::string::npos);
    std::filesystem::remove(file);
    display->OnOutOfVideoMemory();
    EXPECT_FALSE(std::filesystem::exists(file));  // reported once

    // Frames are skipped until the event pump restores: a new set-up in the low-memory mode, full
    // screen at 16 bits.
    EXPECT_FALSE(display->IsDeviceValid());
    EXPECT_FALSE(renderer->BeginDraw(false));
    display->Restore();
    EXPECT_TRUE(Logged("TPlatformData::Restore: mDirectDraw NULL. Calling SetDisplay()"));
    EXPECT_TRUE(Logged("SetDisplay Forcing Fullscreen (MEMORY)"));
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back().rfind("Reconfiguring: ", 0), 0u);
    EXPECT_TRUE(display->IsFullScreen());
    EXPECT_EQ(display->GetContext()->GetDisplay().GetBits(), 16);
    EXPECT_TRUE(display->IsDeviceValid());
    EXPECT_FALSE(display->SetFullScreen(false));  // windowed is refused in low-memory mode
}

TEST_F(DisplayTest, LowMemoryRecordMakesAMissingCommonFolder)
{
    std::filesystem::remove_all(tmp.Path() / "common");
    display->OnOutOfVideoMemory();
    const std::string text = ostrand::test::ReadFileText(tmp.Path() / "common" / "display.xml");
    EXPECT_NE(text.find("LowMemoryVideo=\"1\""), std::string::npos);
    EXPECT_FALSE(Logged("could not write common:display.xml"));
}

TEST_F(DisplayTest, LowMemoryRecordIsReadAtCreation)
{
    TRenderer::DestroyInstance();
    ostrand::test::WriteFileText(tmp.Path() / "common" / "display.xml", "<Settings LowMemoryVideo=\"1\"/>");
    renderer = TRenderer::Instance();
    display = renderer->GetDisplayHandler();
    EXPECT_TRUE(display->GetData().lowMemory);
    EXPECT_TRUE(Logged("Low memory video card setting enabled!"));
}

TEST_F(DisplayTest, WindowedFailureFallsBackToFullScreen)
{
    gfx::Driver::Get().faults.failWindowed = 1;
    display->SetDisplay(800, 600, false, true, false, false);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back(), "Error: Failed to initialize windowed mode. Trying full screen.");
    EXPECT_TRUE(display->IsFullScreen());
    EXPECT_TRUE(display->IsDeviceValid());
    EXPECT_FALSE(display->GetData().fallbackTried);
}

TEST_F(DisplayTest, FullScreenFailureFallsBackToAWindow)
{
    gfx::Driver::Get().faults.failFullScreen = 1;
    display->SetDisplay(800, 600, true, false, false, false);
    EXPECT_FALSE(display->IsFullScreen());
    EXPECT_TRUE(display->IsDeviceValid());
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back().rfind("Error: Failed to initialize full screen mode.", 0), 0u);
}

TEST_F(DisplayTest, FailedFallbackEndsTheRun)
{
    gfx::Driver::Get().faults.failWindowed = 1;
    gfx::Driver::Get().faults.failFullScreen = 1;
    display->SetDisplay(800, 600, false, true, false, false);
    EXPECT_TRUE(Logged("ERROR FALLBACK FAILED"));
    EXPECT_TRUE(host.quitPosted);
    EXPECT_TRUE(display->GetData().fatal);
    display->SetDisplay(800, 600, false, true, false, false);
    EXPECT_EQ(host.exits, std::vector<int>{-1});
}

TEST_F(DisplayTest, BrokenDisplayLogsTheTrueWindowState)
{
    struct Case
    {
        bool active, foreground;
        const char* line;
    };
    const Case cases[] = {{false, true, "SetDisplay marking DirectX Broken: INACTIVE, FOREGROUND"},
                          {true, false, "SetDisplay marking DirectX Broken: ACTIVE, BACKGROUND"}};
    for (const Case& c : cases) {
        host.active = c.active;
        host.foreground = c.foreground;
        gfx::Driver::Get().faults.failWindowed = 1;
        display->SetDisplay(800, 600, false, true, false, false);
        EXPECT_TRUE(Logged(c.line)) << c.line;
        EXPECT_FALSE(display->IsDeviceValid());
    }
}

TEST_F(DisplayTest, SetFullScreenRefusesAWindowTheDesktopCannotHold)
{
    EXPECT_TRUE(display->SetFullScreen(true));
    EXPECT_TRUE(display->IsFullScreen());
    EXPECT_TRUE(display->SetFullScreen(false));
    EXPECT_FALSE(display->IsFullScreen());
    display->SetFullScreen(true);
    gfx::Driver::Get().desktop.width = 800;
    gfx::Driver::Get().desktop.height = 600;
    EXPECT_FALSE(display->SetFullScreen(false));
    EXPECT_TRUE(display->IsFullScreen());
}

TEST_F(DisplayTest, DeviceFactsFromTheCapabilities)
{
    struct Case
    {
        const char* description;
        bool broken;
    };
    for (const Case& c : {Case{"Intel(R) G 965 Express", true}, Case{"Intel(R) Graphics", false}}) {
        host.settings.clear();
        gfx::Driver::Get().caps.description = c.description;
        display->SetDisplay(800, 600, false, true, false, false);
        EXPECT_EQ(host.settings.count("brokenindexedverts") == 1, c.broken) << c.description;
        EXPECT_NE(display->GetContext()->GetDescription().Find("DDCAPS: "), -1);
    }
    gfx::Driver::Get().caps.videoMemory = 8u << 20;
    display->SetDisplay(800, 600, true, true, false, false);
    EXPECT_TRUE(Logged("Created screen at 16 bpp."));
    gfx::Driver::Get().caps.maxTextureAspect = 8;
    display->SetDisplay(800, 600, false, true, false, false);
    EXPECT_TRUE(renderer->NeedsPow2Textures());
    EXPECT_EQ(host.settings["monitorfrequency"], "60");
}

// ---- cursor -----------------------------------------------------------------------------------

// The display full screen in an 800 x 600 window of SDL's video driver (X under Xvfb, else the
// dummy driver), read back as the window shows it.
class CursorTest : public DisplayTest
{
protected:
    struct WindowHost : FakeHost
    {
        SDL_Window* window = nullptr;
        SDL_Window* GetWindow() override { return window; }
    };

    void SetUp() override
    {
        DisplayTest::SetUp();
        if (std::getenv("DISPLAY"))
            setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        windowHost.window = SDL_CreateWindow("cursor", 0, 0, 800, 600, 0);
        ASSERT_NE(windowHost.window, nullptr) << SDL_GetError();
        display->SetHost(&windowHost);
        display->SetDisplay(800, 600, true, true, false, false);
        ASSERT_TRUE(display->IsDeviceValid());
        Frame(TColor(0, 0, 0, 1));  // the window shows the frame as drawn
        auto cursor = std::make_shared<TestTexture>(4, 4, gfx::Format::A8R8G8B8, 0xFFFF0000u);
        cursor->Surface().SetArgb(3, 3, 0);  // transparent corner
        display->SetCursorImage(cursor, 1, 1);
    }
    void TearDown() override
    {
        TRenderer::DestroyInstance();  // lets the display go before the window
        SDL_DestroyWindow(windowHost.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        DisplayTest::TearDown();
    }

    void Frame(const TColor& color)
    {
        ASSERT_TRUE(renderer->BeginDraw(false));
        renderer->PushClipRect(TRect(0, 0, 800, 600));
        renderer->FillRect(TRect(0, 0, 800, 600), color);
        renderer->EndDraw(true);
    }

    // The window's pixel, without its alpha byte.
    uint32_t Shown(int x, int y)
    {
        std::vector<uint32_t> shown(800 * 600);
        gfx::Presenter* presenter = display->GetContext()->GetDisplay().GetPresenter();
        EXPECT_TRUE(presenter && presenter->ReadBack(shown.data(), 800, 600));
        return shown[static_cast<size_t>(y) * 800 + x] & 0xFFFFFFu;
    }

    WindowHost windowHost;
};

TEST_F(CursorTest, SoftwareCursorIsDrawnOverTheFrameNotIntoIt)
{
    // Moved between frames (once it has read the pointer): the window shows it, the back buffer
    // keeps the frame's own pixels.
    display->UpdateMouseCursor(TPoint(-1, -1));
    display->UpdateMouseCursor(TPoint(10, 10));
    EXPECT_EQ(Shown(9, 9), 0xFF0000u);
    EXPECT_EQ(Shown(12, 12), 0u);
    EXPECT_EQ(Back().GetArgb(9, 9), 0xFF000000u);
    display->UpdateMouseCursor(TPoint(100, 100));
    EXPECT_EQ(Shown(9, 9), 0u);  // the frame back under the old place
    EXPECT_EQ(Shown(99, 99), 0xFF0000u);

    // A frame shows it at its place; the back buffer keeps only what was drawn.
    Frame(TColor(0, 0, 1, 1));
    EXPECT_EQ(Shown(99, 99), 0xFF0000u);
    EXPECT_EQ(Shown(102, 102), 0x0000FFu);
    EXPECT_EQ(Back().GetArgb(99, 99), 0xFF0000FFu);

    display->RestoreMouseImage();
    EXPECT_EQ(Shown(99, 99), 0x0000FFu);
}

TEST_F(CursorTest, AMoveFoundByTheCursorThreadIsShownByTheWindowsThread)
{
    display->UpdateMouseCursor(TPoint(-1, -1));
    display->UpdateMouseCursor(TPoint(10, 10));
    // The cursor thread reads the pointer itself: SDL's pointer is where the window saw it last.
    SDL_WarpMouseInWindow(windowHost.window, 200, 150);
    SDL_PumpEvents();
    std::thread([&] { display->UpdateMouseCursor(TPoint(-1, -1)); }).join();
    int x = 0, y = 0;
    if (!gfx::GetPointerOnDesktop(x, y) || x != 200 || y != 150)
        GTEST_SKIP() << "this video driver does not move the pointer (run under X to check)";
    EXPECT_EQ(Shown(199, 149), 0u);  // not yet: only the window's thread shows frames
    display->PresentCursorMove();
    EXPECT_EQ(Shown(199, 149), 0xFF0000u);
    EXPECT_EQ(Shown(9, 9), 0u);
}

TEST_F(CursorTest, CursorPartlyOffTheDesktopWaitsForTheNextFrame)
{
    display->UpdateMouseCursor(TPoint(-1, -1));
    const int dirty = windowHost.dirty;
    display->UpdateMouseCursor(TPoint(0, 0));  // the image would start at (-1, -1)
    EXPECT_EQ(Shown(0, 0), 0u);
    EXPECT_GT(windowHost.dirty, dirty);
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->EndDraw(true);
    EXPECT_EQ(Shown(0, 0), 0xFF0000u);
    EXPECT_EQ(Shown(1, 1), 0xFF0000u);
}

TEST_F(DisplayTest, RefusedRenderTargetViewportIsTriedTwiceThenTheMoveFails)
{
    auto texture = std::make_shared<TestTexture>(16, 16, gfx::Format::A8R8G8B8, 0);
    gfx::Driver::Get().faults.refuseViewport = 1;
    ASSERT_TRUE(renderer->BeginRenderTarget(texture, 0));
    renderer->EndRenderTarget();
    EXPECT_TRUE(Logged("Bad viewport in switching render target!"));
    EXPECT_FALSE(Logged("Failed to SetRenderTarget"));

    gfx::Driver::Get().faults.refuseViewport = 2;
    EXPECT_FALSE(renderer->BeginRenderTarget(texture, 0));
    EXPECT_FALSE(renderer->IsDrawing());
    EXPECT_TRUE(Logged("Failed to SetRenderTarget with alpha bit depth 32"));
    EXPECT_EQ(display->GetData().viewport, TRect(0, 0, 800, 600));
    EXPECT_TRUE(display->IsDeviceValid());
}

TEST_F(DisplayTest, WindowedCursorIsTheSystemsColourCursor)
{
    // Colour cursors need a real video driver: an X display when there is one.
    if (std::getenv("DISPLAY"))
        setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    const uint32_t probePixel = 0xFFFFFFFFu;
    if (!os::TCursorImage::Create(&probePixel, 1, 1, 0, 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << "this video driver has no colour cursors (run under X to check)";
    }
    auto cursor = std::make_shared<TestTexture>(4, 4, gfx::Format::A8R8G8B8, 0xFFFF0000u);
    display->SetCursorImage(cursor, 1, 1);
    ASSERT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());  // our image replaces the arrow
    // Nothing drawn by us: a frame that shows our cursor draws it into the back buffer first.
    const uint64_t version = Back().Version();
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->EndDraw(true);
    EXPECT_EQ(Back().Version(), version);
    display->ShowMouseCursor(false);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    display->ShowMouseCursor(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    TRenderer::DestroyInstance();  // lets the cursor go before the video subsystem
    renderer = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// With an X display (CI runs these tests again under Xvfb) the frame goes to a real window;
// elsewhere SDL's dummy video driver stands in. Either way it is read back from the window.
TEST(DisplayWindow, AFrameDrawnByTheRendererAppearsInTheWindow)
{
    ostrand::test::TempDir tmp;
    ostrand::test::UseHeadlessEnvironment(tmp.Path());
    const bool x11 = std::getenv("DISPLAY") != nullptr;
    if (x11)
        setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("frame", 0, 0, 800, 600, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    struct WindowHost : FakeHost
    {
        SDL_Window* window = nullptr;
        SDL_Window* GetWindow() override { return window; }
    } host;
    host.window = window;
    gfx::Driver::Get().Reset();
    TRenderer* renderer = TRenderer::Instance();
    TDisplayHandler* display = renderer->GetDisplayHandler();
    display->SetHost(&host);
    display->SetDisplay(800, 600, false, true, false, false);
    ASSERT_TRUE(display->IsDeviceValid());

    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->Begin2d();
    TVec2 corners[4] = {TVec2(0, 0), TVec2(800, 0), TVec2(800, 600), TVec2(0, 600)};
    const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
    TLitVertex quad[4];
    BuildSpriteQuad(TVec2(0, 0), quad, corners, uv, TMat3(), 1.0f, TColor(1, 0, 0, 1));
    renderer->DrawVertices(kPrimitiveTriangleFan, TVertexArray(quad, 4));
    renderer->End2d();
    renderer->EndDraw(true);

    gfx::Presenter* presenter = display->GetContext()->GetDisplay().GetPresenter();
    ASSERT_NE(presenter, nullptr);
    std::vector<uint32_t> shown(800 * 600);
    const bool readable = presenter->ReadBack(shown.data(), 800, 600);
    TRenderer::DestroyInstance();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!readable) {
        ASSERT_FALSE(x11) << "an X window must be readable";
        GTEST_SKIP() << "this video driver keeps no window pixels to read back (run under X to check)";
    }
    EXPECT_EQ(shown[300 * 800 + 400] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(shown[0] & 0xFFFFFFu, 0xFF0000u);
}

}  // namespace
