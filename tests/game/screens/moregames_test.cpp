#include "engine/ui/text.h"
#include "engine/ui/xsellwindow.h"
#include "tests/game/screens/menustest.h"

namespace {

using MoreGamesTest = menustest::MenusTest;

// The main menu's "more games" screen fills itself from the sample cross-sell list: three games,
// the other five rows hidden, each description ending in the link that presses its button.
TEST_F(MoreGamesTest, TheSampleListFillsThreeRowsAndHidesTheRest)
{
    ASSERT_NE(OpenFile("scripts/xsell.lua"), nullptr) << LogText();
    ASSERT_NE(Find<TXSellWindow>("xsell"), nullptr);
    TText* first = Find<TText>("descrip1");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->GetLabel().Find("Lantern Lane"), -1);
    EXPECT_NE(first->GetLabel().Find("<a id='xsellbutton1'>"), -1);
    for (const char* name : {"descrip3", "xsellbutton3"})
        EXPECT_TRUE(Shown(name)) << name;
    for (const char* name : {"descrip4", "xsellbutton4", "descrip8", "xsellbutton8"})
        EXPECT_FALSE(Shown(name)) << name;
}

}  // namespace
