#include <gtest/gtest.h>

#include "engine/graphics/markupstate.h"

namespace {

TEST(Markup, DecodesUtf8AndStopsAtACutSequence)
{
    struct Case
    {
        const char* text;
        uint32_t code;
        int index;  // where the index is left
    };
    const Case cases[] = {
        {"A", 'A', 0},
        {"\xC3\xA9!", 0xE9, 1},
        {"\xE2\x82\xAC", 0x20AC, 2},
        {"\xF0\x9F\x98\x80", 0x1F600, 3},
        {"\x80", 0x80, 0},  // a stray continuation byte stands for itself
        {"\xC3", 0, 0},     // cut short: the text ends, nothing past it is read
        {"\xE2\x82", 0, 1},
        {"\xF0\x9F\x98", 0, 2},
    };
    for (const Case& c : cases) {
        int index = 0;
        EXPECT_EQ(DecodeUtf8(TString(c.text), index), c.code) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
    }
}

TEST(Markup, TagsChangeTheState)
{
    TMarkupState m;
    m.Reset({"base", 12, TColor(0.5f, 0.5f, 0.5f, 1)});
    TTagResult r;
    auto parse = [&m, &r](const char* tag) { return m.ParseTag(TString(tag), 0, r); };

    ASSERT_TRUE(parse("<FONT Size = \"20\" color=\"#11223344\" face=\"Fonts/X.mvec\">"));
    EXPECT_EQ(m.GetStyle().size, 20);
    EXPECT_EQ(m.GetStyle().face, TString("Fonts/X.mvec"));  // values keep their case
    EXPECT_EQ(m.GetStyle().colour, TColor(0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 0x44 / 255.0f));
    ASSERT_TRUE(parse("<a id=\"next\" color=\"#102030\">"));
    EXPECT_EQ(m.link, TString("next"));
    EXPECT_EQ(m.linkColour, TColor(0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1));
    ASSERT_TRUE(parse("</font>"));
    ASSERT_TRUE(parse("</a>"));
    EXPECT_TRUE(m.link.IsEmpty());
    EXPECT_EQ(m.linkColour, TColor(0.5f, 0.5f, 0.5f, 1));  // the style's colour again
    ASSERT_TRUE(parse("<bold>"));  // matched by prefix: acts as "b"
    EXPECT_TRUE(m.bold);
    ASSERT_TRUE(parse("<outline color='#ff0000'>"));
    EXPECT_EQ(m.outlineSize, 2.0f);
    EXPECT_EQ(m.outlineColour, TColor(1, 0, 0, 1));
    ASSERT_TRUE(parse("</outline>"));
    EXPECT_EQ(m.outlineSize, 0.0f);

    ASSERT_TRUE(parse("<br pad=\"7\">"));
    EXPECT_TRUE(r.lineBreak);
    EXPECT_EQ(r.pad, 7);
    EXPECT_EQ(r.length, 12);
    ASSERT_TRUE(parse("<tab pos='150'>"));
    EXPECT_EQ(r.tab, 600);
    ASSERT_TRUE(parse("<center>"));
    EXPECT_TRUE(r.alignChanged);
    EXPECT_EQ(m.GetAlignment(), 1);
    ASSERT_TRUE(parse("<p>"));  // consumed, no effect
    EXPECT_FALSE(r.lineBreak);
    EXPECT_FALSE(parse("<b"));  // unterminated: drawn as text
    EXPECT_FALSE(parse("b>"));
}

// Nesting deeper than the stacks keeps the innermost level it could store, and the levels it
// could not store are closed first.
TEST(Markup, NestingBeyondTheStacksKeepsTheInnermostLevel)
{
    TMarkupState m;
    m.Reset({"base", 12, TColor()});
    TTagResult r;
    for (int i = 1; i <= TMarkupState::kLevels + 1; ++i) {
        ASSERT_TRUE(m.ParseTag(TString::Format("<font size='%d'>", 100 + i), 0, r));
        ASSERT_TRUE(m.ParseTag(TString("<right>"), 0, r));
    }
    EXPECT_EQ(m.GetStyle().size, 100 + TMarkupState::kLevels - 1);
    EXPECT_EQ(m.GetAlignment(), 2);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m.ParseTag(TString("</font>"), 0, r));
        ASSERT_TRUE(m.ParseTag(TString("</right>"), 0, r));
    }
    EXPECT_EQ(m.GetStyle().size, 100 + TMarkupState::kLevels - 2);
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(m.ParseTag(TString("</font>"), 0, r));
    EXPECT_EQ(m.GetStyle().size, 12);
}

TEST(Markup, EscapedTextOpensNoTag)
{
    EXPECT_EQ(EscapeMarkup("a<b>\\c"), TString("a\\<b>\\\\c"));
    EXPECT_EQ(EscapeMarkup("plain"), TString("plain"));
}

}  // namespace
