#include "tests/support/displayfixture.h"

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <SDL.h>

#include "engine/graphics/directx.h"
#include "engine/os/gfx/presenter.h"
#include "engine/os/time.h"
#include "engine/os/window.h"

namespace {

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

// A record the display cannot use is told in one line naming it and why, and the display starts
// in its normal mode.
TEST_F(DisplayTest, ALowMemoryRecordThatCannotBeUsedIsToldAndIgnored)
{
    const auto file = tmp.Path() / "common" / "display.xml";
    struct Case {
        const char* text;  // null: a folder in the file's place
        const char* reason;
    } cases[] = {
        {"", "it holds no Settings element"},
        {"<Settings LowMemoryVideo=\"1\"", "it is cut short"},
        {"<Settings LowMemoryVideo=\"yes\"/>", "its LowMemoryVideo is no number"},
        {nullptr, "it is a folder"},
    };
    for (const Case& c : cases) {
        TRenderer::DestroyInstance();
        std::filesystem::remove_all(file);
        if (c.text)
            ostrand::test::WriteFileText(file, c.text);
        else
            std::filesystem::create_directories(file);
        renderer = TRenderer::Instance();
        display = renderer->GetDisplayHandler();
        EXPECT_FALSE(display->GetData().lowMemory) << c.reason;
        EXPECT_TRUE(Logged(std::string("ERROR: common:display.xml cannot be used (") + c.reason + ")")) << c.reason;
    }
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
        ASSERT_EQ(ostrand::test::InitVideo(), 0) << SDL_GetError();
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

// Another window lay over ours and left its pixels in the window's surface; the back buffer still
// holds the frame, and a frame that changes nothing names no pixel to show again. A repaint
// request has the next frame shown whole.
TEST_F(CursorTest, ARepaintShowsTheWholeFrameAgain)
{
    Frame(TColor(0, 1, 0, 1));
    SDL_Surface* surface = SDL_GetWindowSurface(windowHost.window);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 255));
    Frame(TColor(0, 1, 0, 1));
    EXPECT_EQ(Shown(400, 300), 0xFF00FFu);  // nothing changed, nothing shown
    display->Repaint();
    Frame(TColor(0, 1, 0, 1));
    for (auto [x, y] : {std::pair{8, 8}, {400, 300}, {799, 599}})
        EXPECT_EQ(Shown(x, y), 0x00FF00u) << x << ", " << y;
}

TEST_F(CursorTest, AMoveFoundByTheCursorThreadIsShownByTheWindowsThread)
{
    // The cursor thread moves the cursor at most every 16 ms: the engine's clock is held still and
    // stepped past that, so the test does not hang on how fast the machine runs it.
    os::UseManualClock(true);
    os::SetManualTime(100000);
    display->UpdateMouseCursor(TPoint(-1, -1));
    display->UpdateMouseCursor(TPoint(10, 10));
    // The cursor thread reads the pointer itself: SDL's pointer is where the window saw it last.
    SDL_WarpMouseInWindow(windowHost.window, 200, 150);
    SDL_PumpEvents();
    os::AdvanceManualTime(20);
    std::thread([&] { display->UpdateMouseCursor(TPoint(-1, -1)); }).join();
    os::UseManualClock(false);
    int x = 0, y = 0;
    if (!gfx::GetPointerOnDesktop(x, y) || x != 200 || y != 150)
        GTEST_SKIP() << "this video driver does not move the pointer (run under X to check)";
    EXPECT_EQ(Shown(199, 149), 0u);  // not yet: only the window's thread shows frames
    display->PresentCursorMove();
    EXPECT_EQ(Shown(199, 149), 0xFF0000u);
    EXPECT_EQ(Shown(9, 9), 0u);
}

TEST_F(DisplayTest, TheCursorThreadMovesTheCursorSafelyWhileTheHostIsReplaced)
{
    // The game connects its own host while the cursor thread already runs: each connection
    // replaces the context the cursor thread moves the cursor through (the sanitizer builds see a
    // context read after it was freed).
    std::atomic<bool> stop{false};
    std::atomic<int> moves{0};
    std::thread cursor([&] {
        while (!stop) {
            display->UpdateMouseCursor(TPoint(-1, -1));
            ++moves;
        }
    });
    FakeHost other;
    for (int i = 0; i < 200 || moves < 200; ++i)
        display->SetHost(i % 2 ? &host : &other);
    stop = true;
    cursor.join();
    display->SetHost(&host);
    EXPECT_EQ(&display->GetHost(), &host);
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
    ASSERT_EQ(ostrand::test::InitVideo(), 0);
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
    ASSERT_EQ(ostrand::test::InitVideo(), 0) << SDL_GetError();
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
