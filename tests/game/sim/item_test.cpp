// Item codes and their pictures: the hand picture, the table's plate and the snack in a
// customer's hands, over the sample pictures of restaurant 1.
#include <gtest/gtest.h>

#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/sprite.h"
#include "game/sim/bwcloud.h"
#include "game/sim/bwcustomeritem.h"
#include "game/sim/bwitem.h"
#include "game/sim/bwplate.h"
#include "game/sim/itemcodes.h"
#include "tests/game/sim/herotest.h"

namespace {

using ItemTest = herotest::HeroTest;

// Which of the four layers are visible, as "plate left right sauce" bits: "1100" plate and left.
std::string Shown(const TBWItem& item)
{
    std::string bits;
    for (int k = 0; k < TBWItem::kLayerCount; ++k)
        bits += item.GetLayerSprite(k)->IsVisible() ? '1' : '0';
    return bits;
}

std::string Shown(TBWPlate& plate)
{
    std::string bits;
    for (int k = 0; k < TBWPlate::kLayerCount; ++k)
        bits += plate.GetLayerSprite(k)->IsVisible() ? '1' : '0';
    return bits;
}

TEST(ItemCodeTest, PartsKnowTheirDigitAndLayer)
{
    struct Case { int code, unit, layer; };
    // Codes 1000 and 5000 map to unit 1000 on layer 1, 20000 and 50000 to 10000 on layer 2, and
    // 200000 to 100000 on layer 3; 500000, the plain codes 3 and 100, and the whole dish 11100 get
    // unit 1 on layer 0.
    for (Case c : {Case{1000, 1000, 1}, Case{5000, 1000, 1}, Case{20000, 10000, 2}, Case{50000, 10000, 2},
             Case{200000, 100000, 3}, Case{500000, 1, 0}, Case{3, 1, 0}, Case{100, 1, 0}, Case{11100, 1, 0}}) {
        EXPECT_EQ(itemcode::PartUnit(c.code), c.unit) << c.code;
        EXPECT_EQ(itemcode::PartLayer(c.code), c.layer) << c.code;
    }
    // 1100 has no ten-thousands part, so that slot is free; its thousands slot is taken, as is the
    // hundred-thousands slot of 200100.
    EXPECT_TRUE(itemcode::IsPartFree(1100, 10000));
    EXPECT_FALSE(itemcode::IsPartFree(1100, 1000));
    EXPECT_FALSE(itemcode::IsPartFree(200100, 100000));
}

TEST_F(ItemTest, ADishPartOnAnEmptyPictureBringsThePlateAndLaterPartsDrawOverIt)
{
    TBWItem item;
    EXPECT_EQ(item.GetType(), 6);
    // TItemInfo is {chili, well cooked, code}. The part 1000 on an empty picture becomes 1100:
    // plate 100 plus the left part. Well cooked shows the plate effect; chili 0 leaves the chili
    // mark hidden.
    ASSERT_TRUE(item.SetItem(TItemInfo{0, true, 1000}));
    EXPECT_EQ(item.GetItem().code, 1100);
    EXPECT_EQ(Shown(item), "1100");
    EXPECT_TRUE(item.GetPlateEffect()->IsVisible());
    EXPECT_FALSE(item.GetChiliEffect()->IsVisible());

    // A full code replaces the picture, showing all four layers, and chili 1 swaps the plate
    // effect for the chili mark.
    ASSERT_TRUE(item.SetItem(TItemInfo{1, false, 210100}));
    EXPECT_EQ(item.GetItem().code, 210100);
    EXPECT_EQ(Shown(item), "1111");  // the left part stays drawn under the new layers
    EXPECT_FALSE(item.GetPlateEffect()->IsVisible());
    EXPECT_TRUE(item.GetChiliEffect()->IsVisible());

    ASSERT_TRUE(item.SetItem(TItemInfo()));
    EXPECT_EQ(Shown(item), "0000");
    EXPECT_FALSE(item.GetChiliEffect()->IsVisible());
}

TEST_F(ItemTest, RefusedCodesChangeNothing)
{
    struct Case { int shown, code; };
    // Refused: a plain code 3 on the dish 1100, 6 on 3, the part 1000 on the plain code 3, and 1
    // or 100 on an empty picture. Each returns false and leaves the code and the layers as they
    // were.
    for (Case c : {Case{1100, 3}, Case{3, 6}, Case{3, 1000}, Case{0, 1}, Case{0, 100}}) {
        TBWItem item;
        if (c.shown)
            item.SetItem(TItemInfo{0, false, c.shown});
        const std::string before = Shown(item);
        EXPECT_FALSE(item.SetItem(TItemInfo{0, false, c.code})) << c.shown << " + " << c.code;
        EXPECT_EQ(item.GetItem().code, c.shown);
        EXPECT_EQ(Shown(item), before);
    }
}

TEST_F(ItemTest, ACookDishShowsItsChiliAndAHiddenPictureReadsEmptyUntilShownAgain)
{
    TBWItem item;
    ASSERT_TRUE(item.SetItem(TItemInfo{2, false, 10}));
    EXPECT_EQ(Shown(item), "1000");
    EXPECT_TRUE(item.GetChiliEffect()->IsVisible());
    // Hiding makes GetItem report 0, but the held item, chili 2 included, comes back on showing.
    item.SetShown(false);
    EXPECT_EQ(item.GetItem().code, 0);
    EXPECT_EQ(Shown(item), "0000");
    EXPECT_FALSE(item.GetChiliEffect()->IsVisible());
    item.SetShown(true);
    EXPECT_EQ(item.GetItem().code, 10);
    EXPECT_EQ(item.GetItem().chili, 2);
    EXPECT_TRUE(item.GetChiliEffect()->IsVisible());
}

TEST_F(ItemTest, TheLayersFollowTheConfiguredOffsets)
{
    TBWItem item;
    item.SetPosition(TVec2(100, 200));
    item.SetLayer(50);
    // config/items.xml: left part at (-8, -7) one layer up, the chili mark at (10, -12) four up.
    EXPECT_EQ(item.GetLayerSprite(1)->params.transform[2].x, 92);
    EXPECT_EQ(item.GetLayerSprite(1)->params.transform[2].y, 193);
    EXPECT_EQ(item.GetLayerSprite(1)->GetLayer(), 51);
    EXPECT_EQ(item.GetChiliEffect()->params.transform[2].x, 110);
    EXPECT_EQ(item.GetChiliEffect()->GetLayer(), 54);
    EXPECT_EQ(item.GetPlateEffect()->GetLayer(), 49);
}

TEST_F(ItemTest, APlateTakesOnePartOfEachKindAndMustBeClearedBeforeTheDirtyPlate)
{
    TBWPlate plate;
    EXPECT_EQ(plate.GetType(), 8);
    // Each part adds to the plate's 100, giving 11100. A second 1000, the whole dish 11100, and
    // the dirty plate 2 are all refused while parts are on it.
    ASSERT_TRUE(plate.PutItem(1000, true));
    ASSERT_TRUE(plate.PutItem(10000, true));
    EXPECT_EQ(plate.GetItem().code, 100 + 1000 + 10000);
    EXPECT_EQ(Shown(plate), "1110");
    EXPECT_FALSE(plate.PutItem(1000, true));
    EXPECT_EQ(plate.GetItem().code, 11100);
    EXPECT_FALSE(plate.PutItem(11100, true));  // a whole dish is not a part
    EXPECT_FALSE(plate.PutItem(2, false));
    EXPECT_EQ(plate.GetItem().code, 11100);
    // Code 0 clears the plate, and only then is the dirty plate 2 taken, showing the plate layer
    // alone.
    ASSERT_TRUE(plate.PutItem(0, false));
    EXPECT_EQ(Shown(plate), "0000");
    ASSERT_TRUE(plate.PutItem(2, false));
    EXPECT_EQ(plate.GetItem().code, 2);
    EXPECT_EQ(Shown(plate), "1000");
}

TEST_F(ItemTest, EatingTakesOneStepPerFrameOfThePartsAndLeavesThePlate)
{
    TBWPlate plate;
    plate.PutItem(1000, true);   // four frames in the sample set
    plate.PutItem(10000, true);  // three frames
    // Four frames of the left part plus three of the right part give 7 steps.
    const int steps = plate.GetFramesLeft();
    ASSERT_EQ(steps, 7);
    plate.StartEating(7.1f);
    plate.SetEating(true);
    // An eating time of 7.1 over 7 steps reads back as a 1.0 interval, so with 0.5 per update a
    // step comes every second frame; the 100-frame cap ends the loop if eating never stops.
    EXPECT_FLOAT_EQ(plate.GetStepInterval(), 1.0f);
    int taken = 0;
    for (int frame = 0; frame < 100 && plate.IsEating(); ++frame) {
        const int before = plate.GetFramesLeft();
        plate.Update(0.5f);
        taken += before - plate.GetFramesLeft();
    }
    EXPECT_FALSE(plate.IsEating());
    EXPECT_EQ(taken, steps);
    EXPECT_EQ(Shown(plate), "1000");
    EXPECT_EQ(plate.GetLayerSprite(1)->GetCurrentFrame(), 3);  // its last frame was shown, then it went
}

TEST_F(ItemTest, AnEatingStepShowsTheNextFrameOfTheFirstPartOnly)
{
    TBWPlate plate;
    plate.PutItem(1000, true);
    plate.PutItem(10000, true);
    plate.StartEating(7.1f);
    plate.SetEating(true);
    // 0.99 is below the 1.0 interval, so no step; the extra 0.02 crosses it and advances only the
    // left part to frame 1.
    plate.Update(0.99f);
    EXPECT_EQ(plate.GetLayerSprite(1)->GetCurrentFrame(), 0);
    plate.Update(0.02f);
    EXPECT_EQ(plate.GetLayerSprite(1)->GetCurrentFrame(), 1);
    EXPECT_EQ(plate.GetLayerSprite(2)->GetCurrentFrame(), 0);
    EXPECT_TRUE(plate.GetLayerSprite(0)->IsVisible());
}

TEST_F(ItemTest, ASnackPictureIsChosenOnlyWhileNoCodeIsHeld)
{
    TBWCustomerItem donut;
    EXPECT_EQ(donut.GetType(), 7);
    // The first code sets the picture; a later code 9 is stored but keeps that picture, while a
    // fresh item given 9 gets a different one.
    donut.SetItemCode(3);
    const auto picture = donut.GetSprite()->GetTexture();
    ASSERT_NE(picture, nullptr);
    donut.SetItemCode(9);
    EXPECT_EQ(donut.GetItem().code, 9);
    EXPECT_EQ(donut.GetSprite()->GetTexture(), picture);

    TBWCustomerItem dessert;
    dessert.SetItemCode(9);
    ASSERT_NE(dessert.GetSprite()->GetTexture(), nullptr);
    EXPECT_NE(dessert.GetSprite()->GetTexture(), picture);

    TBWCustomerItem other;
    other.SetItemCode(12);
    // Code 12 finds no picture, yet the code is still held.
    EXPECT_EQ(other.GetSprite()->GetTexture(), nullptr);
    EXPECT_EQ(other.GetItem().code, 12);
}

TEST_F(ItemTest, TheBubbleDrawsTheWantedItemFadingAndPulsingWithIt)
{
    TBWCloud cloud;
    cloud.SetLayer(500);
    cloud.SetPosition(TVec2(210, 215));
    // The cloud is on layer 500, so the plate and part layers end up at 502 and 503, and they take
    // the cloud's position.
    cloud.ShowItem(TItemInfo{0, false, 1100}, 0);
    cloud.Appear();
    const TBWItem& item = cloud.GetShownItem();
    TSprite& plate = *item.GetLayerSprite(0);
    TSprite& part = *item.GetLayerSprite(1);
    EXPECT_EQ(Shown(item), "1100");
    EXPECT_EQ(plate.params.alpha, 0.0f);
    cloud.Update(0.1f);
    // The fade starts at alpha 0, reads about 0.51 after 0.1, and is full by 0.3.
    EXPECT_NEAR(part.params.alpha, 0.51f, 1e-4);
    cloud.Update(0.2f);
    EXPECT_EQ(cloud.GetItem().code, 1100);
    EXPECT_EQ(plate.params.alpha, 1.0f);
    EXPECT_EQ(plate.GetLayer(), 502);
    EXPECT_EQ(part.GetLayer(), 503);
    EXPECT_EQ(plate.params.transform[2].x, 210.0f);
    EXPECT_EQ(plate.params.transform[2].y, 215.0f);
    // The bubble's scale reaches the item layers through transform[0].
    cloud.SetScale(1.5f);
    EXPECT_EQ(part.params.transform[0].x, 1.5f);

    // Served: the picture fades with the bubble and is gone with it.
    cloud.Hide();
    cloud.Update(0.1f);
    // After Hide, alpha falls to about 0.49 at 0.1; by 0.3 every layer is hidden and the code
    // reads 0.
    EXPECT_NEAR(plate.params.alpha, 0.49f, 1e-4);
    cloud.Update(0.2f);
    EXPECT_EQ(Shown(item), "0000");
    EXPECT_EQ(cloud.GetItem().code, 0);
}

}  // namespace
