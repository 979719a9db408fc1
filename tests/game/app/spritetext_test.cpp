/*
 * Draws text sprites onto a black 800x600 back buffer and checks the pixels they light. WhiteText
 * builds a sprite whose white layout is sized to a fixed rectangle, DrawOnBlack fills the frame
 * black and draws one sprite tree, and Brightest scans the buffer's blue channel inside and
 * outside that rectangle. SetUp registers the sample font under the path the layouts ask for, and
 * TearDown resets the asset index before the display shuts down.
 */
#include "game/app/spritetext.h"

#include "engine/graphics/textlayout.h"
#include "tests/support/displayfixture.h"
#include "tests/engine/graphics/fontfixture.h"
#include "tests/engine/graphics/textfixture.h"

namespace {

// Left 100, top 100, right 300, bottom 160: the layouts take their size from it and Brightest
// splits the pixels on it.
const TRect kTextRect(100, 100, 300, 160);

class SpriteTextTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        AddFontFile(tmp, "fonts/default.mvec", SampleFontPath());
    }
    void TearDown() override
    {
        AssetIndexReset();
        DisplayTest::TearDown();
    }

    std::shared_ptr<TSpriteText> WhiteText(const char* text)
    {
        auto sprite = TSpriteText::Create(3);
        // Width 300 - 100 = 200 and height 160 - 100 = 60, so the text is laid out to fill the
        // rectangle exactly.
        sprite->mTextLayout = TTextLayout::Create(text, kTextRect.right - kTextRect.left,
                                                  kTextRect.bottom - kTextRect.top, 0, "fonts/default.mvec", 24,
                                                  TColor(1, 1, 1, 1));
        sprite->mTextRect = kTextRect;
        return sprite;
    }

    void DrawOnBlack(TSprite& root)
    {
        ASSERT_TRUE(renderer->BeginDraw(false));
        ASSERT_TRUE(renderer->Begin2d());
        renderer->FillRect(TRect(0, 0, 800, 600), TColor(0, 0, 0, 1));
        root.Draw(TDrawParams(), -1);
        renderer->End2d();
        renderer->EndDraw(false);
    }

    // The brightest blue channel inside and outside the text rectangle.
    std::pair<uint32_t, uint32_t> Brightest()
    {
        uint32_t inside = 0, outside = 0;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                const uint32_t blue = Back().GetArgb(x, y) & 0xFF;
                // Right and bottom edges are excluded, so a pixel at x = 300 or y = 160 counts as
                // outside.
                const bool in = x >= kTextRect.left && x < kTextRect.right && y >= kTextRect.top && y < kTextRect.bottom;
                (in ? inside : outside) = std::max(in ? inside : outside, blue);
            }
        }
        return {inside, outside};
    }

    TestEngine engine;
};

// Only the alpha comes down the tree: the text stays in its rectangle wherever the parent is.
TEST_F(SpriteTextTest, TakesTheComposedAlphaButNotThePosition)
{
    // Alphas multiply: 0.5 * 0.5 = 0.25 of full white 0xFF is about 0x40, and the bounds 0x38 to
    // 0x48 leave room for blending; the last case moves the parent by (350, 250) and must still
    // light only the rectangle.
    struct Case {
        float parentAlpha, ownAlpha;
        TVec2 parentAt;
        uint32_t low, high;
    } cases[] = {
        {1.0f, 1.0f, TVec2(0, 0), 0xF0, 0xFF},
        {0.5f, 0.5f, TVec2(0, 0), 0x38, 0x48},
        {0.5f, 0.5f, TVec2(350, 250), 0x38, 0x48},
    };
    for (const Case& c : cases) {
        auto parent = TSprite::Create(0);
        parent->params = TDrawParams(c.parentAt, c.parentAlpha, 1.0f, 0);
        auto text = WhiteText("HELLO");
        text->params.alpha = c.ownAlpha;
        parent->AddChild(text);
        DrawOnBlack(*parent);
        auto [inside, outside] = Brightest();
        EXPECT_GE(inside, c.low) << c.parentAt.x;
        EXPECT_LE(inside, c.high) << c.parentAt.x;
        EXPECT_EQ(outside, 0u) << c.parentAt.x;
    }
}

TEST_F(SpriteTextTest, HiddenOrWithoutLayoutDrawsNoTextButChildrenStillDraw)
{
    auto parent = TSprite::Create(0);
    auto text = WhiteText("HELLO");
    parent->AddChild(text);
    auto child = WhiteText("W");
    text->AddChild(child);
    // Hiding the text sprite hides its child too: nothing at all lights inside the rectangle.
    text->SetVisible(false);
    DrawOnBlack(*parent);
    EXPECT_EQ(Brightest().first, 0u);

    text->SetVisible(true);
    // With the layout deleted and cleared the sprite draws no text of its own, but its child still
    // draws.
    TTextLayout::Delete(text->mTextLayout);
    text->mTextLayout = nullptr;
    text->SetColor(TColor(1, 0, 0, 1));  // nothing to colour
    child->SetColor(TColor(0, 0, 1, 1));
    DrawOnBlack(*parent);
    EXPECT_GT(Brightest().first, 0xF0u);
    // The corner outside the rectangle stays opaque black.
    EXPECT_EQ(Back().GetArgb(0, 0), 0xFF000000u);
    uint32_t red = 0;
    // No red inside the rectangle shows that the parent's red colour drew nothing and the child's
    // text came out blue.
    for (int y = kTextRect.top; y < kTextRect.bottom; ++y)
        for (int x = kTextRect.left; x < kTextRect.right; ++x)
            red = std::max(red, Back().GetArgb(x, y) >> 16 & 0xFF);
    EXPECT_EQ(red, 0u);  // the child's text took its new blue colour
}

} // namespace
