#include "tests/support/displayfixture.h"

#include "engine/os/time.h"

namespace {

TEST_F(DisplayTest, OutOfOrderCallsAreLoggedAndSkipped)
{
    EXPECT_FALSE(renderer->Begin2d());
    EXPECT_TRUE(Logged("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!"));
    renderer->End2d();
    EXPECT_TRUE(Logged("End2d called when not in Begin2d state"));
    EXPECT_FALSE(renderer->Begin3d());
    EXPECT_TRUE(Logged("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!"));
    renderer->DrawVertices(kPrimitiveTriangleFan, TVertexArray(static_cast<const TLitVertex*>(nullptr), 0));
    EXPECT_TRUE(Logged("DrawVertices called when not in Begin2d or Begin3d state"));

    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    EXPECT_FALSE(renderer->Begin2d());
    EXPECT_TRUE(Logged("Begin2d called when already in Begin2d state"));
    EXPECT_TRUE(renderer->IsIn2d());
    EXPECT_FALSE(renderer->Begin3d());
    EXPECT_TRUE(Logged("Begin3d called when already in Begin2d state"));

    // A render target cannot start inside a frame; the frame stays open.
    auto texture = std::make_shared<TestTexture>(16, 16, gfx::Format::A8R8G8B8, 0);
    EXPECT_FALSE(renderer->BeginRenderTarget(texture, 0));
    EXPECT_TRUE(renderer->IsDrawing());

    renderer->EndDraw(false);
    renderer->End2d();
    EXPECT_TRUE(Logged("ERROR: Calling End2d after EndDraw or EndRenderTarget!"));
    EXPECT_FALSE(renderer->IsIn2d());

    // A simple texture is neither bound nor a render target.
    auto simple = std::make_shared<TestTexture>(16, 16, gfx::Format::A8R8G8B8, 0, true);
    EXPECT_FALSE(renderer->BeginRenderTarget(simple, 0));
    renderer->SetTexture(simple);
    EXPECT_EQ(renderer->GetTexture(), nullptr);
}

TEST_F(DisplayTest, ClipStackKeepsItsBottomEntry)
{
    EXPECT_EQ(renderer->GetClipRect(), TRect(0, 0, 0, 0));
    const TRect a(0, 0, 800, 600), b(10, 20, 30, 40);
    renderer->PushClipRect(a);
    renderer->PopClipRect();
    EXPECT_EQ(renderer->GetClipRect(), a);
    renderer->PushClipRect(b);
    EXPECT_EQ(display->GetData().clip, b);
    renderer->PopClipRect();
    EXPECT_EQ(renderer->GetClipRect(), a);
    EXPECT_EQ(display->GetData().clip, a);
}

TEST_F(DisplayTest, FramesPerSecondRefreshesEveryFifteenFrames)
{
    os::UseManualClock(true);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(renderer->GetFramesPerSecond(), 0.0f) << i;
        renderer->EndDraw(false);
        os::AdvanceManualTime(20);
    }
    os::UseManualClock(false);
    EXPECT_NEAR(renderer->GetFramesPerSecond(), 15000.0f / 280.0f, 0.01f);
}

TEST_F(DisplayTest, DebugOverlayFormatsItsFigures)
{
    EXPECT_FALSE(renderer->ToggleDebugOverlay());
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->EndDraw(false);
    EXPECT_EQ(renderer->GetDebugOverlayText().Find("Ostrand Version 4.0.15.1<br>"), 0);
    EXPECT_TRUE(renderer->ToggleDebugOverlay());
}

}  // namespace
