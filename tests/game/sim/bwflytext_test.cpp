/*
 * Checks the floating message effect. Each TBWFlyText adds one TSpriteText to the sprite holder.
 * Every Update centres its box on the start point plus the curve set's off_x and off_y, takes its
 * alpha from the alpha channel, and removes text and sprite once the curve ends. Make builds a
 * text at (300, 200) and keeps the holder's newest sprite for inspection; Frame updates every live
 * text, then flushes the registry. Timing, pause, box rounding, the parting of paired messages,
 * deletion at the level's end and on-screen visibility are checked.
 */
#include "game/sim/bwflytext.h"

#include "engine/graphics/textlayout.h"
#include "game/app/spritetext.h"
#include "game/sim/bezierfunctionset.h"
#include "tests/engine/graphics/fontfixture.h"
#include "tests/engine/graphics/textfixture.h"
#include "tests/game/sim/fxtest.h"
#include "tests/support/displayfixture.h"

namespace {

class FlyTextTest : public fxtest::FXTest {
protected:
    ~FlyTextTest() override { TBWFlyText::DeleteAll(); }

    TBWFlyText* Make(const char* curves, TVec2 box = TVec2(200, 40))
    {
        auto* text = new TBWFlyText(900, "+25", TVec2(300, 200), curves, box);
        // The holder's last sprite is taken as the new text's, so Make must run right after the
        // constructor. A sprite of another type casts to null, which the tests assert against.
        sprite = std::dynamic_pointer_cast<TSpriteText>(holder->GetSprites().back());
        return text;
    }
    static void Frame()
    {
        TBWFlyText::ForEach([](TBWFlyText* text) { text->Update(); });
        TBWFlyText::Flush();
    }

    std::shared_ptr<TSpriteText> sprite;
};

// One Tick is 0.05 s. The 200 by 40 box is centred on (300, 200) plus the offsets at 0.05, so it
// spans x - 100 to x + 100 and y - 20 to y + 20, with int() dropping fractions. The text must then
// live about GetEnd() / 0.05 frames and leave no sprite.
TEST_F(FlyTextTest, FollowsItsCurveAndGoesWhenItEnds)
{
    const char* curves = "config/curves/fx_message_left.xml";
    Make(curves);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->mTextLayout, nullptr);
    EXPECT_EQ(holder->GetSprites().size(), 1u);

    Tick();
    Frame();
    TBezierFunctionSet* set = resources->GetCurveSet(curves);
    const float x = 300 + set->GetValue("off_x", 0.05f, 0);
    const float y = 200 + set->GetValue("off_y", 0.05f, 0);
    EXPECT_EQ(sprite->mTextRect, TRect(int(x - 100), int(y - 20), int(x + 100), int(y + 20)));
    EXPECT_FLOAT_EQ(sprite->params.alpha, set->GetValue("alpha", 0.05f, 0));

    int frames = 1;
    // Capped at 1000 frames so a text that never ends fails rather than hangs.
    while (TBWFlyText::GetLiveCount() > 0 && frames < 1000) {
        Tick();
        Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, set->GetEnd() / 0.05f, 1.0f);
    EXPECT_TRUE(holder->GetSprites().empty());
}

// A set with a single alpha curve of one point at time 0 ends where it starts, so the very first
// Update finishes the text.
TEST_F(FlyTextTest, ZeroLengthCurveFinishesAtTheFirstUpdate)
{
    const TString curves = CacheCurves("flat.xml", "<Curves count=\"1\"><Curve1 name=\"alpha\" point_count=\"1\">"
                                                   "<Point1 position_x=\"0\" position_y=\"0.5\"/></Curve1></Curves>");
    Make(curves.CStr());
    EXPECT_EQ(TBWFlyText::GetLiveCount(), 1u);
    Frame();  // even with no time passing
    EXPECT_EQ(TBWFlyText::GetLiveCount(), 0u);
}

// While paused, a hundred ticks move neither the box nor the alpha, and the text stays alive. The
// first tick after unpausing changes the alpha again.
TEST_F(FlyTextTest, StandsStillWhileTheGameIsPaused)
{
    Make("config/curves/fx_message.xml");
    Tick();
    Frame();
    const TRect rect = sprite->mTextRect;
    const float alpha = sprite->params.alpha;
    utils->SetGamePause(true);
    for (int i = 0; i < 100; ++i) {
        Tick();
        Frame();
    }
    EXPECT_EQ(TBWFlyText::GetLiveCount(), 1u);
    EXPECT_EQ(sprite->mTextRect, rect);
    EXPECT_EQ(sprite->params.alpha, alpha);
    utils->SetGamePause(false);
    Tick();
    Frame();
    EXPECT_NE(sprite->params.alpha, alpha);
}

// Half the box is truncated to whole pixels: 51.9 / 2 = 25.95 gives 25, and 21 / 2 = 10.5 gives
// 10. Around (300, 200) the rect therefore runs from 275 to 325 and from 190 to 210.
TEST_F(FlyTextTest, OddBoxIsCentredOnIntegerHalves)
{
    Make("config/curves/fx_message.xml", TVec2(51.9f, 21.0f));
    Frame();  // at the curve's start: offset (0, 0)
    EXPECT_EQ(sprite->mTextRect, TRect(275, 190, 325, 210));
}

// The score system shows two messages of one event from one point, the first on the left curve
// and its bonus on the right one: they must part at once, so that each can be read.
TEST_F(FlyTextTest, TheTwoMessagesOfOneEventPartAtOnce)
{
    // Both texts of a pair start at the same point with a 200 by 200 box; only their curve sets
    // differ.
    const char* pairs[][2] = {{"Served x6 +$120", "Well cooked +$15"}, {"Paid x3 +$240", "Delighted +$50"},
                              {"Paid +$80", "Tips +$35"}};
    for (const auto& pair : pairs) {
        std::shared_ptr<TSpriteText> texts[2];
        for (int side = 0; side < 2; ++side) {
            const char* curves = side == 0 ? "config/curves/fx_message_left.xml" : "config/curves/fx_message_right.xml";
            new TBWFlyText(900, pair[side], TVec2(400, 300), curves, TVec2(200, 200));
            texts[side] = std::dynamic_pointer_cast<TSpriteText>(holder->GetSprites().back());
            ASSERT_NE(texts[side], nullptr);
        }
        // The layout's bounds at scale 1 are relative to the text rect's top-left corner, so
        // adding that corner gives the drawn text's area on screen.
        auto bounds = [](const TSpriteText& text) {
            TRect box;
            text.mTextLayout->GetBounds(box, 1.0f);
            return TRect(box.left + text.mTextRect.left, box.top + text.mTextRect.top, box.right + text.mTextRect.left,
                         box.bottom + text.mTextRect.top);
        };
        int apartFrames = 0;
        // ms advances by 50 per frame. Frames before 350 ms are not compared, and neither is the
        // frame in which the last text goes.
        for (int ms = 50; TBWFlyText::GetLiveCount() > 0; ms += 50) {
            Tick();
            Frame();
            if (ms < 350 || TBWFlyText::GetLiveCount() == 0)
                continue;
            const TRect left = bounds(*texts[0]), right = bounds(*texts[1]);
            // The size checks make sure the boxes have real extent, so empty layouts cannot pass
            // the overlap check trivially.
            ASSERT_GT(left.right - left.left, 40) << pair[0];
            ASSERT_GT(right.bottom - right.top, 10) << pair[1];
            const bool overlap = left.left < right.right && right.left < left.right && left.top < right.bottom &&
                                 right.top < left.bottom;
            EXPECT_FALSE(overlap) << pair[0] << " / " << pair[1] << " at " << ms << " ms";
            EXPECT_LT(left.left, right.left);
            ++apartFrames;
        }
        // More than 15 compared frames, counted from 350 ms, means both texts lived past 1100 ms.
        EXPECT_GT(apartFrames, 15);
    }
}

// DeleteAll removes both live texts and their sprites at once, without waiting for their curves to
// end.
TEST_F(FlyTextTest, EndingTheLevelDeletesFlyingTexts)
{
    Make("config/curves/fx_message.xml");
    Make("config/curves/fx_message_shop.xml");
    Frame();
    TBWFlyText::DeleteAll();
    EXPECT_EQ(TBWFlyText::GetLiveCount(), 0u);
    EXPECT_TRUE(holder->GetSprites().empty());
}

}  // namespace

namespace {

// A message without colour markup must still show: drawn on white, its box gets dark pixels.
class FlyTextDrawTest : public DisplayTest {
protected:
    // The sample font is registered under the name the texts load, and the holder is created for
    // the texts' sprites.
    void SetUp() override
    {
        DisplayTest::SetUp();
        AddFontFile(tmp, "fonts/default.mvec", SampleFontPath());
        holder = TSpriteHolder::Create();
    }
    // Texts are deleted while the holder still exists. The holder goes next, and the asset index
    // is reset for the next test.
    void TearDown() override
    {
        TBWFlyText::DeleteAll();
        TSpriteHolder::Destroy();
        AssetIndexReset();
        DisplayTest::TearDown();
    }

    TestEngine engine;
    TSpriteHolder* holder = nullptr;
};

TEST_F(FlyTextDrawTest, PlainTextIsVisible)
{
    // With no Tick, the single Update places the text at its curve's start, centred on (400, 300).
    new TBWFlyText(900, "Paid +$25", TVec2(400, 300), "config/curves/fx_message.xml", TVec2(200, 40));
    TBWFlyText::ForEach([](TBWFlyText* text) { text->Update(); });
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    renderer->FillRect(TRect(0, 0, 800, 600), TColor(1, 1, 1, 1));
    holder->Draw();
    renderer->End2d();
    renderer->EndDraw(false);
    // The low byte of each ARGB pixel is blue, and the white fill sets it to 0xFF. A minimum below
    // 0x40 inside the text's 200 by 40 box therefore means dark glyph pixels were drawn.
    uint32_t darkest = 0xFF;
    for (int y = 280; y < 320; ++y)
        for (int x = 300; x < 500; ++x)
            darkest = std::min(darkest, Back().GetArgb(x, y) & 0xFF);
    EXPECT_LT(darkest, 0x40u);
}

}  // namespace
