#include "game/screens/help4.h"

#include "engine/graphics/animatedsprite.h"
#include "tests/game/screens/menustest.h"

namespace {

// Each kind stands where the style says (the third, without keys, at the origin) with its mask on
// top in the kind's colour; the kinds pair up by colour.
using menustest::MenusTest;

TEST_F(MenusTest, HelpPlacesTheTenGuestsWithTheirColours)
{
    ASSERT_TRUE(Open("MakeDialog{ BWPanelHelp4{ name = 'help', x = 0, y = 0, w = 800, h = 600,"
                     " customer1x = 80, customer1y = 200, customer10x = 640, customer10y = 400 } }"));
    THelp4* help = Find<THelp4>("help");
    ASSERT_NE(help, nullptr);
    auto position = [](const std::shared_ptr<TAnimatedSprite>& sprite) {
        return std::make_pair(sprite->params.transform[2].x, sprite->params.transform[2].y);
    };
    EXPECT_EQ(position(help->GetBody(1)), std::make_pair(80.0f, 200.0f));
    EXPECT_EQ(position(help->GetMask(10)), std::make_pair(640.0f, 400.0f));
    EXPECT_EQ(position(help->GetBody(3)), std::make_pair(0.0f, 0.0f));
    for (auto [a, b] : {std::pair{1, 6}, {2, 8}, {3, 9}, {4, 10}, {5, 7}}) {
        const TColor& first = help->GetMask(a)->params.color;
        const TColor& second = help->GetMask(b)->params.color;
        EXPECT_TRUE(first.r == second.r && first.g == second.g && first.b == second.b) << a << " " << b;
    }
    EXPECT_FALSE(help->GetMask(1)->params.color.g == help->GetMask(2)->params.color.g);
    EXPECT_EQ(help->GetMask(4)->params.blendMode, 2);
    EXPECT_EQ(help->GetBody(4)->params.blendMode, 0);
    EXPECT_EQ(help->GetBody(4)->GetLayer(), 100);
    EXPECT_EQ(help->GetMask(4)->GetLayer(), 102);
}

}  // namespace
