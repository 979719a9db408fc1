#include "game/screens/loader.h"

#include <cstring>

#include "engine/graphics/animatedsprite.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/screenwindow.h"
#include "game/screens/startloader.h"
#include "tests/game/screens/drawnpixel.h"
#include "tests/game/screens/screenstest.h"
#include "tests/support/displayfixture.h"

namespace {

// The loaders inside a window manager with a screen, over the sample assets and an 800 x 600
// display; frames run as the game's event loop runs them.
class LoaderTest : public screenstest::ScreensTest {
protected:
    LoaderTest()
    {
        gfx::Driver::Get().Reset();
        gfx::Driver::Get().desktop = gfx::DesktopMode();
        renderer = TRenderer::Instance();
        renderer->GetDisplayHandler()->SetHost(&host);
        renderer->GetDisplayHandler()->SetDisplay(800, 600, false, true, false, false);
        screen = new TScreen();
        manager.SetScreen(screen);
        screen->SetSize(800, 600);
        manager.RegisterWindowType("StartLoader", TStartLoader::ClassId());
        manager.RegisterWindowType("Loader", TLoader::ClassId());
    }
    ~LoaderTest() override { TRenderer::DestroyInstance(); }

    // Opens a loader's script in a new modal window, as DoModal does before it waits.
    TLoadingWindow* Open(const char* file, const char* name, TWindowCreator kind)
    {
        if (!Run(std::string("PushModal('") + file + "'); ReadFile('" + file + "'); DoFitToChildren()"))
            return nullptr;
        TWindow* window = manager.GetTopModal()->FindChild(name);
        return window && window->IsKindOf(kind) ? static_cast<TLoadingWindow*>(window) : nullptr;
    }
    TLoadingWindow* OpenLoader() { return Open("scripts/loader.lua", "loader", TLoader::ClassId()); }

    void Frame()
    {
        TInputEvent idle;
        idle.kind = kEventIdle;
        manager.HandleEvent(idle);
        os::AdvanceManualTime(16);
    }

    // Replaces the screen changes with notes of what was asked for.
    void RecordSwaps()
    {
        ASSERT_TRUE(Run("gSwap = 'none'; function SwapToModal(file) gSwap = file end;"
                        "function QuitToMainMenu() gSwap = 'menu' end"));
    }

    FakeHost host;
    TRenderer* renderer = nullptr;
    TScreen* screen = nullptr;
};

// At start-up the menus load a few pictures a frame; the full dial shows for a frame before the
// start loader closes its modal window.
TEST_F(LoaderTest, StartLoaderLoadsTheMenusAndClosesItself)
{
    TLoadingWindow* loader = Open("scripts/start_loader.lua", "start_loader", TStartLoader::ClassId());
    ASSERT_NE(loader, nullptr);
    EXPECT_FALSE(loader->IsKindOf(TLoader::ClassId()));
    std::shared_ptr<TAnimatedSprite> dial = loader->GetDial();
    ASSERT_EQ(dial->GetFrameCount(), 20) << LogText();  // the sample dial
    EXPECT_EQ(dial->GetCurrentFrame(), 0);
    EXPECT_EQ(Eval("type(SetProgress)"), "function");

    const int modals = manager.GetModalCount();
    int framesFull = 0;
    int lastFrame = 0;
    bool neverBack = true;
    for (int frame = 0; frame < 500 && manager.GetModalCount() == modals; ++frame) {
        Frame();
        neverBack = neverBack && dial->GetCurrentFrame() >= lastFrame;
        lastFrame = dial->GetCurrentFrame();
        framesFull += lastFrame == 19 ? 1 : 0;
    }
    EXPECT_EQ(manager.GetModalCount(), modals - 1);
    EXPECT_TRUE(neverBack);
    EXPECT_GE(framesFull, 1);
    EXPECT_TRUE(TResourceManager::Get()->GetPendingLoads().empty());
    EXPECT_NE(TResourceManager::Get()->GetTexture("ui/surfaces/timer"), nullptr);
    Frame();  // the deferred deletion
    EXPECT_EQ(Eval("type(SetProgress)"), "nil");
}

// A black page; the dial of the screen's assets above it at the style's position, drawn at the
// progress: a face whose wedge still to go is whole and green at 0 %, red in the last quarter and
// gone at 100 %, when the rim turns red.
TEST_F(LoaderTest, TheLoaderDrawsTheDialOnABlackPage)
{
    TResourceManager::Get()->LoadAnimation("ui/surfaces/timer", false);
    TUtils::Get()->SetLoadPart(7);
    TLoadingWindow* loader = OpenLoader();
    ASSERT_NE(loader, nullptr);
    ASSERT_EQ(loader->GetDial()->GetFrameCount(), 20);
    const int centreX = 372 + 28, centreY = 272 + 28;
    const int wedgeX = centreX + 10, wedgeY = centreY - 10;  // an eighth of the way round
    const int rimX = centreX, rimY = 272 + 3;
    EXPECT_EQ(DrawnPixel(loader, wedgeX, wedgeY), 0xff46aa46u);  // still to go: green
    EXPECT_EQ(DrawnPixel(loader, rimX, rimY), 0xff281c14u);
    EXPECT_EQ(DrawnPixel(loader, 10, 10), 0xff000000u);
    EXPECT_EQ(DrawnPixel(loader, 799, 599), 0xff000000u);
    ASSERT_TRUE(Run("SetProgress(85)"));
    EXPECT_EQ(DrawnPixel(loader, wedgeX, wedgeY), 0xfffaf4e4u);  // gone: the face
    EXPECT_EQ(DrawnPixel(loader, centreX - 3, centreY - 14), 0xffd72d23u);  // the last bit to go: red
    ASSERT_TRUE(Run("SetProgress(100)"));
    EXPECT_EQ(DrawnPixel(loader, wedgeX, wedgeY), 0xfffaf4e4u);
    EXPECT_EQ(DrawnPixel(loader, rimX, rimY), 0xffd72d23u);
    EXPECT_EQ(DrawnPixel(loader, 372, 272), 0xff000000u);  // the frame's corner, outside the face
}

TEST_F(LoaderTest, ProgressIsClampedAndTheSecondFullReportFinishes)
{
    RecordSwaps();
    TUtils::Get()->SetLoadPart(3);
    TLoadingWindow* loader = OpenLoader();
    ASSERT_NE(loader, nullptr);
    const std::shared_ptr<TAnimatedSprite>& dial = loader->GetDial();
    const int count = dial->GetFrameCount();
    struct Case {
        const char* call;
        int frame;
    };
    for (Case c : {Case{"SetProgress(50)", count / 2}, Case{"SetProgress(-7)", 0}, Case{"SetProgress(99.9)", count * 99 / 100},
             Case{"SetProgress(250)", count - 1}}) {
        ASSERT_TRUE(Run(c.call));
        EXPECT_EQ(dial->GetCurrentFrame(), c.frame) << c.call;
        EXPECT_EQ(Eval("gSwap"), "none") << c.call;
    }
    ASSERT_TRUE(Run("SetProgress(100)"));
    EXPECT_EQ(Eval("gSwap"), "scripts/hiscore.lua");
    EXPECT_EQ(TUtils::Get()->mLoadPart, -1);
}

// Story levels from 3 on that do not open a restaurant go through the shop; endless games never.
TEST_F(LoaderTest, TheGamePartOpensTheShopOrTheGameLoop)
{
    RecordSwaps();
    TLoadingWindow* loader = OpenLoader();
    ASSERT_NE(loader, nullptr);
    auto target = [&](int mode, int level) {
        TUserProfileManager::Get()->SetCurrentGameMode(mode);
        Data().SetCurrLevelNum(level);
        TUtils::Get()->SetLoadPart(2);
        Run("gSwap = 'none'; SetProgress(100); SetProgress(100)");
        return Eval("gSwap");
    };
    for (int level : {3, 4, 10, 12, 20, 22, 30, 32, 40, 42, 50})
        EXPECT_EQ(target(0, level), "scripts/sh_shop_loop.lua") << level;
    for (int level : {1, 2, 11, 21, 31, 41})
        EXPECT_EQ(target(0, level), "scripts/bw_game_loop.lua") << level;
    for (int mode : {1, 2, 3})
        EXPECT_EQ(target(mode, 15), "scripts/bw_game_loop.lua") << mode;

    TUtils::Get()->SetLoadPart(1);
    Run("SetProgress(100)");
    EXPECT_EQ(Eval("gSwap"), "menu");
}

// A part that names nothing queues nothing: the dial fills on the first frame, and the second
// frame ends the load without opening anything, so the loader stays.
TEST_F(LoaderTest, AnUnknownPartLoadsNothingAndStays)
{
    RecordSwaps();
    TUtils::Get()->SetLoadPart(7);
    TLoadingWindow* loader = OpenLoader();
    ASSERT_NE(loader, nullptr);
    Frame();
    EXPECT_EQ(loader->GetDial()->GetCurrentFrame(), loader->GetDial()->GetFrameCount() - 1);
    EXPECT_EQ(TUtils::Get()->mLoadPart, 7);
    Frame();
    EXPECT_EQ(TUtils::Get()->mLoadPart, -1);
    EXPECT_EQ(Eval("gSwap"), "none");
    Frame();
    EXPECT_EQ(manager.GetTopModal()->FindChild("loader"), loader);
}

// The real swap: the game part's assets load, the loader's modal window gets the game loop's
// screen, and the loader and its script function go.
TEST_F(LoaderTest, LoadingTheGameSwapsToTheGameLoop)
{
    const char kGameLoop[] = "MakeDialog{ Window{ name = 'game_loop', w = 800, h = 600 } }";
    AssetIndexAdd("scripts/bw_game_loop.lua", kGameLoop, static_cast<int>(std::strlen(kGameLoop)));
    Data().SetCurrLevelNum(1);
    TUtils::Get()->SetLoadPart(2);
    TLoadingWindow* loader = OpenLoader();
    ASSERT_NE(loader, nullptr);
    TModalWindow* modal = manager.GetTopModal();
    for (int frame = 0; frame < 500 && !modal->FindChild("game_loop"); ++frame)
        Frame();
    ASSERT_NE(modal->FindChild("game_loop"), nullptr);
    EXPECT_EQ(modal->FindChild("loader"), nullptr);
    EXPECT_TRUE(TResourceManager::Get()->GetPendingLoads().empty());
    EXPECT_EQ(TUtils::Get()->mLoadPart, -1);
    Frame();
    EXPECT_EQ(Eval("type(SetProgress)"), "nil");
}

}  // namespace
