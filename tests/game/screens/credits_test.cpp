#include "game/screens/credits.h"

#include "engine/graphics/textlayout.h"
#include "tests/game/screens/menustest.h"

namespace {

using menustest::MenusTest;

TEST(CreditsLine, BlanksAreTrimmedAndBracketsTakeTheHeaderColour)
{
    const struct { const char* line; const char* markup; } cases[] = {
        {" \t[Art]\t ", "<font color='ffcc00ff'>Art</font>\n"},
        {"Pictures by [us] and them", "Pictures by <font color='ffcc00ff'>us</font> and them\n"},
        {"   ", "\n"},
        {"", "\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatCreditsLine(c.line, "ffcc00ff"), TString(c.markup)) << c.line;
}

class CreditsTest : public MenusTest {
protected:
    TString WriteCredits(const std::string& text)
    {
        ostrand::test::WriteFileText(dir.Path() / "credits.txt", text);
        return "user:credits.txt";
    }
};

// Two-part lines fill the side columns, the others the centre one, row for row; only a real
// line end is dropped, so a last line without one and the pieces of an overlong line keep every
// character.
TEST_F(CreditsTest, LinesFillTheColumnsInStepAndKeepTheirLastCharacter)
{
    std::string longLine(1100, 'x');
    TString file = WriteCredits("Sound|Music\r\n[Art]\n" + longLine + "\nlast");
    TString columns[3];
    ReadCreditsColumns(file, "ffffffff", columns);
    std::string pieceOne(1023, 'x');
    std::string pieceTwo(77, 'x');
    EXPECT_EQ(columns[TCredits::kLeft], TString("Sound\n\n\n\n\n"));
    EXPECT_EQ(columns[TCredits::kRight], TString("Music\n\n\n\n\n"));
    EXPECT_EQ(columns[TCredits::kCentre],
              TString(("\n<font color='ffffffff'>Art</font>\n" + pieceOne + "\n" + pieceTwo + "\nlast\n").c_str()));

    TString none[3];
    ReadCreditsColumns(file + ".missing", "ffffffff", none);
    EXPECT_EQ(none[0], TString(""));
}

// The text stands during the intro pause, then scrolls half its height per cycle and starts over;
// a zero cycle stands still and a zero font size takes the default.
TEST_F(CreditsTest, ScrollingFollowsTheCycleAndZeroesStandStill)
{
    TString file = WriteCredits("[Brasswick]\nA|B\nC\n");
    ASSERT_TRUE(Open(std::string("MakeDialog{ CreditsWindow{ name = 'credits', x = 0, y = 0, w = 800, h = 600, "
                                 "time = 1000, intropause = 500, columngap = 40, columnwidth = 300, fontsize = 20, "
                                 "headercolor = { 1, 0.8, 0, 1 }, file = '") + file.CStr() + "' } }"));
    TCredits* credits = Find<TCredits>("credits");
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->GetHeaderColorText(), TString("ffcc00ff"));
    EXPECT_EQ(credits->ScrollLines(0), 0.0f);
    EXPECT_EQ(credits->ScrollLines(500), 0.0f);
    float half = credits->ScrollLines(1000);
    EXPECT_GT(half, 0.0f);
    EXPECT_FLOAT_EQ(credits->ScrollLines(1250), half * 1.5f);
    EXPECT_FLOAT_EQ(credits->ScrollLines(1500), 0.0f);  // a new cycle
    TRect bounds;
    credits->GetLayout(TCredits::kLeft)->GetBounds(bounds, 1.0f);
    EXPECT_FLOAT_EQ(half, (bounds.bottom / 2) * 0.5f / 20);

    os::AdvanceManualTime(16);
    credits->Draw();  // takes the start time
    os::AdvanceManualTime(800);
    credits->Draw();
    EXPECT_FLOAT_EQ(credits->GetLayout(TCredits::kCentre)->scrollLine, credits->ScrollLines(800));

    ASSERT_TRUE(Open("MakeDialog{ CreditsWindow{ name = 'still', x = 0, y = 0, w = 800, h = 600, time = 0, "
                     "fontsize = 0 } }"));
    TCredits* still = Find<TCredits>("still");
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->GetFontSize(), 16);
    EXPECT_EQ(still->ScrollLines(123456), 0.0f);
}

}  // namespace
