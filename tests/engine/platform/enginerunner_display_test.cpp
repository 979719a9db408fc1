#include "tests/engine/platform/enginefixture.h"

#include "engine/files/assetmanager.h"
#include "engine/files/assetmap.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/qxminivecdraw.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/texture.h"
#include "engine/sound/sound.h"
#include "engine/ui/screenwindow.h"
#include "engine/ui/windowmanager.h"

#include <gtest/gtest.h>

// The engine runner's display: the window it makes, what the first display sets up, and the
// pictures and sounds the engine's caches load onto it.

using namespace ostrand::test;

TEST(EngineRunner, TheFirstWindowSizeMakesTheScreenAndLaterOnesOnlyTheDisplay)
{
    EngineRun run;
    run.Run([](TPlatform& platform) {
        TWindowManager* manager = platform.GetWindowManager();
        EXPECT_EQ(manager->GetScreen(), nullptr);
        platform.SetWindowSize(320, 240, false);
        TScreen* screen = manager->GetScreen();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(manager->GetTopModal(), screen);
        platform.SetWindowSize(640, 480, false);
        EXPECT_EQ(manager->GetScreen(), screen);
        EXPECT_EQ(screen->GetWidth(), 320);
        EXPECT_EQ(screen->GetHeight(), 240);
        int width = 0, height = 0;
        bool fullScreen = true;
        GetDisplayHandler()->GetTargetSize(width, height, fullScreen);
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        EXPECT_FALSE(fullScreen);
        EXPECT_EQ(TRenderer::Instance()->GetClipRect().right, 640);
        EXPECT_TRUE(platform.HasPrimarySurface());
    }, "--multiple");
}

// The first working display calibrates the vector drawer once; later mode changes leave it.
TEST(EngineRunner, TheFirstDisplayCalibratesTheVectorDrawerOnce)
{
    EngineRun run;
    run.Run([&run](TPlatform& platform) {
        TQxMiniVecDraw& draw = platform.GetVecDraw();
        draw.lineY = 9;
        platform.SetWindowSize(800, 600, false);
        EXPECT_GE(draw.lineY, 0.0f);
        EXPECT_LE(draw.lineY, 0.75f);
        // Its drawing stays inside a frame.
        EXPECT_EQ(ReadFileText(run.dir.Path() / "data/brasswick/logfile.txt").find("Begin2d"), std::string::npos);
        draw.lineY = 9;
        platform.SetWindowSize(640, 480, false);
        EXPECT_EQ(draw.lineY, 9.0f);
    }, "--multiple");
}

// An asset map of the running engine loads through the engine's caches: a picture found without
// its extension is the texture finder's own, and each asset is registered under its map key.
TEST(EngineRunner, AssetMapsLoadThroughTheEnginesCaches)
{
    EngineRun run;
    std::filesystem::path assets = run.dir.Path() / "bin/assets";
    std::filesystem::create_directories(assets / "pics");
    std::filesystem::create_directories(assets / "tones");
    std::filesystem::copy_file(OSTRAND_SOURCE_DIR "/tests/fixtures/graphics/small4x4.png", assets / "pics/small4x4.png");
    std::filesystem::copy_file(OSTRAND_SOURCE_DIR "/tests/fixtures/sound/third.ogg", assets / "tones/third.ogg");
    run.Run([](TPlatform& platform) {
        platform.SetWindowSize(800, 600, false);  // pictures load onto the display
        TAssetMap map;
        map.AddAsset("pics\\small4x4", nullptr);
        map.AddAsset("tones/third.ogg?group=2", nullptr);
        std::shared_ptr<TTexture> texture = map.GetTexture("pics/small4x4");
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture, TTexture::Get("pics/small4x4.png", 0));
        EXPECT_EQ(texture->GetWidth(), 4);
        EXPECT_EQ(platform.GetAssetManager()->Get("pics/small4x4:tex"), texture);
        std::shared_ptr<TSound> sound = map.GetSound("tones/third.ogg?group=2");
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(platform.GetAssetManager()->Get("tones/third.ogg?group=2;0;2"), sound);
    }, "--multiple");
}
