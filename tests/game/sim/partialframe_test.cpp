// A whole level played by the scripted player, its frames drawn as the game draws them: only where
// they differ from the frame before. Each frame must equal the same frame drawn whole.
#include <cstring>

#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/renderer.h"
#include "engine/os/gfx/surface.h"
#include "engine/os/time.h"
#include "game/app/audiomanager.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/utils.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwscoresys.h"
#include "tests/game/sim/herotest.h"
#include "tests/game/sim/scriptedplayer.h"

namespace {

class PartialFrameTest : public herotest::HeroTest {
protected:
    PartialFrameTest()
    {
        TAudioManager::Create();
        TBWScoreSys::Create()->Load();
        TUtils::Create(nullptr);
    }
    ~PartialFrameTest() override
    {
        TUtils::Destroy();
        TBWScoreSys::Destroy();
        TAudioManager::Destroy();
    }

    // Draws the held sprites as one frame; the rectangles it drew.
    std::vector<gfx::Rect> DrawFrame()
    {
        TRenderer* renderer = TRenderer::Instance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        if (renderer->Begin2d()) {
            TSpriteHolder::Get()->Draw();
            renderer->End2d();
        }
        renderer->EndDraw(true);
        std::vector<gfx::Rect> drawn;
        drawn.swap(Display().GetData().unshown);
        return drawn;
    }

    TDisplayHandler& Display() { return *TRenderer::Instance()->GetDisplayHandler(); }

    std::vector<uint8_t> BackBuffer()
    {
        const gfx::Surface& back = *Display().GetData().backBuffer;
        std::vector<uint8_t> pixels;
        pixels.reserve(static_cast<size_t>(back.Width()) * back.Height() * 4);
        for (int y = 0; y < back.Height(); ++y)
            pixels.insert(pixels.end(), back.Row(y), back.Row(y) + back.Width() * 4);
        return pixels;
    }

    // Written behind the device's back, so that the next frame is drawn whole over these pixels.
    void PutBackBuffer(const std::vector<uint8_t>& pixels)
    {
        gfx::Surface& back = *Display().GetData().backBuffer;
        for (int y = 0; y < back.Height(); ++y)
            std::memcpy(back.Row(y), &pixels[static_cast<size_t>(y) * back.Width() * 4], back.Width() * 4);
    }
};

// The whole level; under AddressSanitizer, whose every pixel costs many times more, its first half
// minute (the first guests seated and served).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kFrames = 900;
#else
constexpr int kFrames = 30000;
#endif

TEST_F(PartialFrameTest, EveryFrameOfAScriptedLevelEqualsTheFrameDrawnWhole)
{
    TUserProfileManager::Create()->CreateNewUser("Ann");
    Data().SetCurrLevelNum(3);
    TBWScoreSys::Get()->Load();
    TResourceManager* resources = TResourceManager::Get();
    resources->PreloadGameTextures();
    while (!resources->GetPendingLoads().empty())
        resources->LoadStep();
    TBWLevel level;
    scripted::ScriptedPlayer player(level);
    ASSERT_TRUE(player.IsReady());
    level.ForceArrivals(static_cast<int>(level.GetPlaces().size()) + 4);
    TUtils& utils = *TUtils::Get();
    const gfx::Rect screen = Display().GetData().backBuffer->Bounds();

    int partial = 0, mismatched = 0, frames = 0;
    for (; frames < kFrames && !level.IsFinished(); ++frames) {
        os::AdvanceManualTime(33);
        player.Step();
        utils.TickTimers();
        level.Update(utils.mTimers[TUtils::kGameTimer].GetDelta());

        const std::vector<uint8_t> before = BackBuffer();
        const std::vector<gfx::Rect> drawn = DrawFrame();
        long area = 0;
        for (const gfx::Rect& r : drawn)
            area += static_cast<long>(r.Width()) * r.Height();
        if (area < static_cast<long>(screen.Width()) * screen.Height() / 2)
            ++partial;
        const std::vector<uint8_t> inParts = BackBuffer();
        PutBackBuffer(before);
        DrawFrame();
        if (BackBuffer() != inParts && ++mismatched <= 3)
            ADD_FAILURE() << "frame " << frames << " drawn in " << drawn.size() << " parts differs from it drawn whole";
    }
    EXPECT_TRUE(level.IsFinished() || kFrames < 30000);
    EXPECT_EQ(mismatched, 0);
    // The level is busy, yet most frames change little of the screen.
    EXPECT_GT(partial, frames * 9 / 10);
    EXPECT_GT(player.GetSeatings(), 0);
}

}  // namespace
