#include <memory>

#include "engine/graphics/fontcache.h"
#include "engine/graphics/textlayout.h"
#include "engine/graphics/vectorfont.h"
#include "tests/support/displayfixture.h"
#include "tests/engine/graphics/fontfixture.h"
#include "tests/engine/graphics/textfixture.h"

namespace {

// Text drawn on the screen with the sample font tools/mvecfont made from DejaVu Sans.
class TextDrawTest : public DisplayTest
{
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
    // Lays out and draws white text on black at (x, y).
    std::unique_ptr<TTextLayout> DrawText(const char* text, int size, int width, int x, int y)
    {
        std::unique_ptr<TTextLayout> layout(
            TTextLayout::Create(text, width, 600, 0, "fonts/default.mvec", size, TColor(1, 1, 1, 1)));
        EXPECT_TRUE(renderer->BeginDraw(false));
        EXPECT_TRUE(renderer->Begin2d());
        renderer->FillRect(TRect(0, 0, 800, 600), TColor(0, 0, 0, 1));
        DrawTextInRect(layout.get(), TRect(x, y, x + width, 600), 1.0f, 0, 1.0f, nullptr);
        renderer->End2d();
        renderer->EndDraw(false);
        return layout;
    }
    // The box of pixels inside `area` whose channel (0 blue, 16 red) is lit; right <= left when none.
    TRect Ink(const TRect& area, int channel = 0, uint32_t threshold = 0x80)
    {
        TRect ink(area.right, area.bottom, area.left, area.top);
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                if ((Back().GetArgb(x, y) >> channel & 0xFF) < threshold)
                    continue;
                ink = TRect(std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1));
            }
        }
        return ink;
    }

    TestEngine engine;
};

// "HH" stands on the baseline and is as tall as the font's capitals at that size; twice the size
// draws it twice as tall and wide.
TEST_F(TextDrawTest, LineOfTextAtTwoSizes)
{
    TVectorFont* font = engine.GetFontCache().Get("fonts/default.mvec");
    ASSERT_NE(font, nullptr);
    const float capitals = font->GetAscent();  // 'W' and 'H' share the cap height
    int widths[2] = {};
    int i = 0;
    for (int size : {16, 32}) {
        const auto layout = DrawText("HH", size, 400, 20, 30);
        const TTextLine& line = *layout->GetLines()[0];
        const float scale = 0.8f * size / (font->GetAscent() + font->GetDescent());  // pixels per unit
        const int baseline = 30 + line.baseline / 4;
        const TRect ink = Ink(TRect(0, 0, 400, 200));
        EXPECT_NEAR(ink.bottom, baseline, 1) << size;
        EXPECT_NEAR(ink.bottom - ink.top, capitals * scale, 1.0f) << size;
        EXPECT_NEAR(ink.left, 21, 1) << size;  // the first glyph's ink starts a pixel in
        const int h = font->Find('H');
        const float advance = font->GetAdvance(h) * scale;
        const float inkWidth = advance + (font->GetXMax(h) - font->GetXMin(h)) * scale;
        EXPECT_NEAR(ink.right - ink.left, inkWidth, 1.5f) << size;
        // The first stem is solid at the larger size: its middle row has a fully lit pixel.
        uint32_t stem = 0;
        for (int x = ink.left; x < ink.left + 3; ++x)
            stem = std::max(stem, Back().GetArgb(x, (ink.top + ink.bottom) / 2) & 0xFF);
        if (size == 32) {
            EXPECT_EQ(stem, 0xFFu);
        }
        widths[i++] = ink.right - ink.left;
    }
    EXPECT_NEAR(widths[1], 2 * widths[0], 2);
}

// A wrapped paragraph breaks between words, each line within the width, one line height apart.
TEST_F(TextDrawTest, WrappedParagraphBreaksBetweenWords)
{
    const char* text = "The quick brown fox jumps over the lazy dog and runs home again.";
    const auto layout = DrawText(text, 20, 180, 10, 10);
    const auto& lines = layout->GetLines();
    std::vector<std::string> words;
    for (const auto& line : lines) {
        const TTextRun& run = line->runs.front();
        words.push_back(std::string(text + run.start, text + run.end + 1));
    }
    const std::vector<std::string> expected = {"The quick brown fox", "jumps over the lazy", "dog and runs home",
                                               "again."};
    EXPECT_EQ(words, expected);
    int top = 10;
    for (const auto& line : lines) {
        EXPECT_EQ(line->height, 20);
        const TRect ink = Ink(TRect(0, top, 800, top + line->height));
        EXPECT_GE(ink.left, 10);
        EXPECT_LE(ink.right, 10 + 180);
        if (&line != &lines.back()) {
            EXPECT_GT(ink.right - ink.left, 140);  // full lines: the next word did not fit
        }
        top += line->height;
    }
    const TRect below = Ink(TRect(0, top, 800, 600));
    EXPECT_LE(below.right, below.left);  // nothing below the last line
}

// Each style leaves its mark beside plain "HH" at the same place: underline below the baseline,
// bold wider stems, outline its own colour around the glyphs, italic a top leaning right, the
// cursor a bar after the text.
TEST_F(TextDrawTest, StylesChangeWhatIsDrawn)
{
    const auto plainLayout = DrawText("HH", 32, 400, 20, 30);
    const TRect plain = Ink(TRect(0, 0, 400, 200));
    const int baseline = 30 + plainLayout->GetLines()[0]->baseline / 4;
    const int middle = (plain.top + plain.bottom) / 2;
    auto litInRow = [this](int y, int from, int to) {
        int lit = 0;
        for (int x = from; x < to; ++x)
            lit += (Back().GetArgb(x, y) & 0xFF) >= 0x80 ? 1 : 0;
        return lit;
    };
    auto inkInRow = [this](int y) {
        int sum = 0;
        for (int x = 0; x < 400; ++x)
            sum += static_cast<int>(Back().GetArgb(x, y) & 0xFF);
        return sum;
    };
    const int stems = (plain.top + middle) / 2, plainStems = inkInRow(stems);
    EXPECT_EQ(litInRow(baseline + 2, plain.left, plain.right), 0);

    DrawText("<u>HH</u>", 32, 400, 20, 30);
    EXPECT_GT(litInRow(baseline + 2, plain.left, plain.right), (plain.right - plain.left) * 3 / 4);

    DrawText("<b>HH</b>", 32, 400, 20, 30);
    EXPECT_GT(inkInRow(stems), plainStems + 2 * 255);  // four stems, each 0.4 pixels thicker a side

    DrawText("<outline color=\"#ff0000\" size=\"2\">HH</outline>", 32, 400, 20, 30);
    // The line moves right by the outline's width; the outline fills the place the ink began.
    EXPECT_EQ(Back().GetArgb(plain.left + 1, stems), 0xFFFF0000u);

    DrawText("<i>HH</i>", 32, 400, 20, 30);
    const TRect top = Ink(TRect(0, plain.top, 400, plain.top + 2)), bottom = Ink(TRect(0, plain.bottom - 2, 400, plain.bottom));
    EXPECT_GT(top.left, bottom.left + 3);

    DrawText("HH<cursor>", 32, 400, 20, 30);
    const TRect bar = Ink(TRect(plain.right + 1, 0, 400, 200), 0, 0x30);
    EXPECT_GT(bar.bottom - bar.top, plain.bottom - plain.top);
    EXPECT_LE(bar.right - bar.left, 2);  // three quarters of a pixel wide
}

// A negative scale draws nothing; a line whose bottom lies below the clip height is left out.
TEST_F(TextDrawTest, ClipHeightAndNegativeScale)
{
    std::unique_ptr<TTextLayout> layout(
        TTextLayout::Create("H<br>H", 400, 600, 0, "fonts/default.mvec", 32, TColor(1, 1, 1, 1)));
    const float scales[] = {1.0f, -1.0f};
    const int lines[] = {1, 0};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(renderer->BeginDraw(false));
        ASSERT_TRUE(renderer->Begin2d());
        renderer->FillRect(TRect(0, 0, 800, 600), TColor(0, 0, 0, 1));
        DrawTextInRect(layout.get(), TRect(0, 0, 400, 40), scales[i], 0, 1.0f, nullptr);
        renderer->End2d();
        renderer->EndDraw(false);
        const TRect first = Ink(TRect(0, 0, 400, 32)), second = Ink(TRect(0, 32, 400, 200));
        EXPECT_EQ(first.right > first.left ? 1 : 0, lines[i]) << scales[i];
        EXPECT_LE(second.right, second.left) << scales[i];
    }
}

// Sizes far beyond the screen neither overflow nor scan rows far outside the window.
TEST_F(TextDrawTest, HugeSizesStayBounded)
{
    const auto layout = DrawText("<font size=\"99999999999\">H</font>A", 20, 400, 0, 0);
    const auto& runs = layout->GetLines()[0]->runs;
    EXPECT_EQ(runs[1].size, 99999);  // numbers in tags stop growing at five digits
    EXPECT_EQ(Back().GetArgb(0, 0) & 0xFF, 0u);  // its top margin alone reaches below the screen
}

TEST_F(TextDrawTest, DebugOverlayShowsItsText)
{
    renderer->ToggleDebugOverlay();
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->EndDraw(false);
    int red = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 300; ++x) {
            const uint32_t p = Back().GetArgb(x, y);
            red += (p >> 16 & 0xFF) > 0x80 && (p & 0xFFFF) == 0 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 200);
    EXPECT_FALSE(Logged("Begin2d called"));  // text drawn inside the overlay's 2-D block uses it
    // The second column of figures starts at the tab, 150 pixels in.
    const TRect gap = Ink(TRect(140, 20, 150, 64), 16), column = Ink(TRect(150, 20, 300, 64), 16);
    EXPECT_LE(gap.right, gap.left);
    EXPECT_GT(column.right - column.left, 50);
}

}  // namespace
