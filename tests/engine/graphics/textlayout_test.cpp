#include <gtest/gtest.h>

#include <memory>

#include "engine/graphics/fontcache.h"
#include "engine/graphics/textlayout.h"
#include "engine/system/settings.h"
#include "tests/engine/graphics/fontfixture.h"
#include "tests/engine/graphics/textfixture.h"

namespace {

// Box font at size 12: a unit is 3.2 quarter pixels; a letter advances 32 (8 pixels), a blank 16,
// and the line's first glyph is shifted by 4 - 3.2 = 0.8.
class LayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogInit(tmp.Path().c_str());
        AssetIndexReset();
        AddFontFile(tmp, "fonts/box.mvec", BoxFont().Image());
        TestFontBuilder fallback = BoxFont();
        fallback.Add('x', 0, 6, -5, 0, 7);
        AddFontFile(tmp, "fonts/default.mvec", fallback.Image());
    }
    void TearDown() override
    {
        AssetIndexReset();
        LogInit(nullptr);
    }
    std::unique_ptr<TTextLayout> Lay(const char* text, int width = 400, int height = 100, int flags = 0)
    {
        return std::unique_ptr<TTextLayout>(
            TTextLayout::Create(text, width, height, flags, "fonts/box.mvec", 12, TColor(1, 1, 1, 1)));
    }
    // The characters each line draws, with its runs' text between bars.
    static std::string Describe(const TTextLayout& layout, const char* text)
    {
        std::string out;
        for (const auto& line : layout.GetLines()) {
            for (const TTextRun& run : line->runs) {
                if (run.end < run.start - 1)
                    return "bad run " + std::to_string(run.start) + " " + std::to_string(run.end);
                out += "|" + std::string(text + run.start, text + run.end + 1);
            }
            out += "\n";
        }
        return out;
    }

    ostrand::test::TempDir tmp;
    TestEngine engine;
};

TEST_F(LayoutTest, EmptyTextHasNoLines)
{
    const auto layout = Lay("");
    EXPECT_EQ(layout->GetLineCount(), 0);
    EXPECT_EQ(layout->GetTotalHeight(), 0);
    TRect bounds(1, 1, 1, 1);
    layout->GetBounds(bounds, 1.0f);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.right, 0);
    EXPECT_EQ(layout->GetScrollLimit(1.0f, 0), 0);
}

TEST_F(LayoutTest, RunsFollowTheMarkup)
{
    struct Case
    {
        const char* text;
        const char* runs;
    };
    const Case cases[] = {
        {"AB CD", "|AB CD\n"},
        {"A<b>B</b>C", "|A|B|C\n"},
        {"\\<b>A", "|\\<b>A\n"},  // the backslash makes the '<' a character
        {"A<B", "|A<B\n"},       // no '>': drawn as characters
        {"A<br>B\nC", "|A\n|B\n|C\n"},
        {"A<p>B", "|A|B\n"},
        {"A\xC3", "|A\n"},      // a sequence cut short ends the text
        {"AxA", "|A|x|A\n"},    // 'x' only in the fallback font
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(*Lay(c.text), c.text), c.runs) << c.text;
    const auto fallback = Lay("AxA");
    const auto& runs = fallback->GetLines()[0]->runs;
    TFontCache& fonts = engine.GetFontCache();
    EXPECT_EQ(runs[0].font, fonts.Get("fonts/box.mvec"));
    EXPECT_EQ(runs[1].font, fonts.Get("fonts/default.mvec"));
    EXPECT_EQ(runs[1].styleFont, fonts.Get("fonts/box.mvec"));
    EXPECT_EQ(runs[2].font, fonts.Get("fonts/box.mvec"));
}

TEST_F(LayoutTest, RunsCarryStyleColourLinkAndMetrics)
{
    const auto layout = Lay("A<font size=\"24\" color=\"#FF000080\"><a id=\"go\" color=\"#00ff00\"><u>B</u></a></font>C");
    const auto& line = *layout->GetLines()[0];
    const auto& runs = line.runs;
    ASSERT_EQ(runs.size(), 7u);  // every tag ends a run
    EXPECT_FLOAT_EQ(runs[0].scale, 3.2f);
    EXPECT_EQ(runs[0].baseline, static_cast<int>((10 + 0.15f * 12 / 0.8f) * 3.2f));
    EXPECT_EQ(runs[0].x0, 0);
    EXPECT_EQ(runs[0].x1, 8);  // (0.8 + 32) / 4, to the nearest
    const TTextRun& b = runs[3];
    EXPECT_EQ(b.size, 24);
    EXPECT_EQ(b.colour, TColor(1, 0, 0, 128 / 255.0f));
    EXPECT_EQ(b.link, TString("go"));
    EXPECT_EQ(b.linkColour, TColor(0, 1, 0, 1));
    EXPECT_TRUE(b.underline);
    EXPECT_EQ(line.height, 24);
    EXPECT_EQ(runs[6].size, 12);
    EXPECT_EQ(runs[6].colour, TColor(1, 1, 1, 1));
    EXPECT_EQ(layout->GetLinkAt(TVec2(static_cast<float>(b.x0 + 2), 5), 0), TString("go"));
    EXPECT_EQ(layout->GetLinkAt(TVec2(static_cast<float>(b.x0 - 2), 5), 0), TString());
    const TVec2 onLink(static_cast<float>(b.x0 + 2), 5);
    EXPECT_TRUE(layout->UpdateHoverLink(&onLink, 0));
    EXPECT_FALSE(layout->UpdateHoverLink(&onLink, 0));
    EXPECT_TRUE(layout->UpdateHoverLink(nullptr, 0));
    EXPECT_TRUE(layout->hoverLink.IsEmpty());
}

// An alignment tag ends its line and takes effect on the next one.
TEST_F(LayoutTest, AlignmentTagsApplyFromTheNextLine)
{
    const auto layout = Lay("<center>AB</center>CD", 400, 100, kTextRight);
    const auto& lines = layout->GetLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->height, 0);
    EXPECT_EQ(lines[1]->x, 200);
    EXPECT_FLOAT_EQ(lines[1]->xOffset, -16 / 2.0f + 0.8f * 0.25f + 0.5f);  // 64.8 quarter pixels wide
    EXPECT_EQ(lines[2]->x, 400 - 0 - 1);
    EXPECT_FLOAT_EQ(lines[2]->xOffset, -16 + 0.2f + 0.5f);
}

TEST_F(LayoutTest, TabPlacesTextFromTheLineStart)
{
    const auto layout = Lay("A<tab pos=\"100\">B");
    EXPECT_EQ(layout->GetLines()[0]->runs.back().x0, 100);
}

// Width 25 pixels (100 quarter pixels): "AA" fits (64.8 + 4 quarter pixels), a third letter does not.
TEST_F(LayoutTest, LinesBreakAtBlanksOrBeforeTheOverflowingCharacter)
{
    struct Case
    {
        const char* text;
        int width;
        const char* lines;
    };
    const Case cases[] = {
        {"AA AA", 25, "|AA\n|AA\n"},
        {"A AAA", 25, "|A\n|AA\n|A\n"},
        {"AAAA", 25, "|AA\n|AA\n"},
        {"AAAA", 1, "|A\n|A\n|A\n|A\n"},  // the line's first character always stays
        {"A <b>A</b>AA", 25, "|A|\n||A|A\n|A\n"},  // runs after the blank are read again
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(*Lay(c.text, c.width), c.text), c.lines) << c.text;
}

// Text after the blank is read again for the next line; the tags in it act once.
TEST_F(LayoutTest, WrappedTagsActOnce)
{
    const char* text = "AA <font color=\"#ff0000\"><font size=\"20\">AA</font></font> A";
    const auto layout = Lay(text, 40);
    const auto& lines = layout->GetLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->height, 12);
    const TTextRun& last = lines[1]->runs.back();
    EXPECT_EQ(std::string(text + last.start, text + last.end + 1), " A");
    EXPECT_EQ(last.colour, TColor(1, 1, 1, 1));
    EXPECT_EQ(last.size, 12);
}

TEST_F(LayoutTest, ScrollLimitAndVerticalPlacement)
{
    const auto layout = Lay("A<br>A<br>A<br>A", 400, 30, kTextBottom);
    EXPECT_EQ(layout->GetTotalHeight(), 48);
    EXPECT_EQ(layout->GetScrollLimit(1.0f, 0), 2);  // the last two lines fit in 30 pixels
    EXPECT_EQ(layout->GetScrollLimit(0.5f, 0), 0);
    TRect bounds;
    layout->GetBounds(bounds, 1.0f);
    EXPECT_EQ(bounds.top, 30 - 48);
    EXPECT_EQ(bounds.bottom, 30);
    const auto middle = Lay("A<br>A", 400, 30, kTextMiddle);
    middle->GetBounds(bounds, 1.0f);
    EXPECT_EQ(bounds.top, 15 - 12);
}

// An empty line is a line of the font's height, so that texts laid out side by side (the credits'
// columns) stay in step whatever lines they leave empty.
TEST_F(LayoutTest, AnEmptyLineIsAsTallAsALineOfText)
{
    const auto layout = Lay("A\n\n\nA");
    ASSERT_EQ(layout->GetLineCount(), 4);
    for (const auto& line : layout->GetLines())
        EXPECT_EQ(line->height, 12);
    EXPECT_EQ(layout->GetTotalHeight(), 48);
    EXPECT_EQ(Lay("\n")->GetTotalHeight(), 12);
}

// Outside text escaped for markup cannot open a link or change a style.
TEST_F(LayoutTest, EscapedTextIsDrawnAsItStands)
{
    const TString escaped = EscapeMarkup("<a id=\"y\"><b>A\\");
    const auto layout = Lay(escaped.CStr());
    const auto& runs = layout->GetLines()[0]->runs;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].link.IsEmpty());
    EXPECT_FALSE(runs[0].bold);
    EXPECT_EQ(runs[0].end, escaped.Length() - 2);  // the escaped backslash is the last character
}

// Legacy wrapping stays on for the rest of the program once set, so it is checked last.
TEST_F(LayoutTest, LegacyWrapKeepsTheOverflowingCharacter)
{
    SetSetting("legacylinewrap", "1");
    EXPECT_EQ(Describe(*Lay("AAAA", 25), "AAAA"), "|AAA\n|A\n");
}

}  // namespace
