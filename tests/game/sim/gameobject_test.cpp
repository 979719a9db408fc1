/*
 * Tests the base game object: what a new object holds, the two pointer sprites it registers in the
 * sprite holder and how they follow position, layer and highlight, the polygon read from an
 * element's attributes and its hit test, and the grid and pixel conversions. The fixture creates
 * the sprite holder before each test and destroys it after, so every test counts sprites in a
 * fresh holder. The Polygon helper parses a text and hands its first child element to ReadPolygon.
 */
#include "game/sim/bwgameobject.h"

#include <gtest/gtest.h>

#include "engine/files/xmlnode.h"
#include "engine/graphics/sprite.h"
#include "game/app/spriteholder.h"

namespace {

class GameObjectTest : public ::testing::Test {
protected:
    // The holder must exist before any object is built, because a new object registers its
    // pointers in it.
    GameObjectTest() { TSpriteHolder::Create(); }
    ~GameObjectTest() override { TSpriteHolder::Destroy(); }

    // The polygon of the first element of the text.
    static TPolygon Polygon(const char* xml)
    {
        TXmlNode document;
        document.ParseString(xml);
        TString name;
        TXmlNode* element = nullptr;
        // The iterator is reset so that NextChild yields the first child; with no element, element
        // stays null.
        document.ResetChildIterator();
        document.NextChild(name, element);
        TPolygon polygon;
        TBWGameObject::ReadPolygon(element, polygon);
        return polygon;
    }
};

TEST_F(GameObjectTest, ANewObjectHoldsNothingHasNoControlPointAndRegistersTwoHiddenPointers)
{
    TBWGameObject object;
    TItemInfo item = object.GetItem();
    EXPECT_EQ(item.chili, 0);
    EXPECT_FALSE(item.wellCooked);
    EXPECT_EQ(item.code, 0);
    // (-1, -1) reads as no control point.
    EXPECT_EQ(object.GetControlPoint(), TPoint(-1, -1));
    EXPECT_EQ(object.GetType(), 0);
    // Exactly two sprites: the new object's two pointers and nothing else.
    ASSERT_EQ(TSpriteHolder::Get()->GetSprites().size(), 2u);
    EXPECT_FALSE(object.GetPointer(0)->IsVisible());
    EXPECT_FALSE(object.GetPointer(1)->IsVisible());
}

TEST_F(GameObjectTest, DestructionTakesThePointersOutOfTheHolder)
{
    auto* object = new TBWGameObject();
    TBWGameObject other;
    object->AddLinkedObject(&other);
    // A null link is ignored, so only one linked object is counted.
    object->AddLinkedObject(nullptr);
    EXPECT_EQ(object->GetLinkedObjects().size(), 1u);
    delete object;
    // The two sprites left belong to `other`, which still lives, so the deleted object took both
    // of its pointers out.
    EXPECT_EQ(TSpriteHolder::Get()->GetSprites().size(), 2u);
}

TEST_F(GameObjectTest, EachHighlightShowsOneMoreMarkerAndOffHidesBoth)
{
    TBWGameObject object;
    // The first highlight shows only pointer 0; after three calls both are shown, and one false
    // hides both and clears the highlight instead of counting down.
    object.SetHighlight(true);
    EXPECT_TRUE(object.GetPointer(0)->IsVisible());
    EXPECT_FALSE(object.GetPointer(1)->IsVisible());
    object.SetHighlight(true);
    object.SetHighlight(true);
    EXPECT_TRUE(object.GetPointer(0)->IsVisible());
    EXPECT_TRUE(object.GetPointer(1)->IsVisible());
    object.SetHighlight(false);
    EXPECT_FALSE(object.GetPointer(0)->IsVisible());
    EXPECT_FALSE(object.GetPointer(1)->IsVisible());
    EXPECT_FALSE(object.IsHighlighted());
}

TEST_F(GameObjectTest, PointersFollowThePositionAndTheLayerWithTheirOffsets)
{
    TXmlNode document;
    document.ParseString(R"(<o pointer1_off_x="5" pointer1_off_y="-7.5" pointer2_off_x="-3" pointer1_layer_off="2"
        pointer2_layer_off="-1"/>)");
    TString name;
    TXmlNode* element = nullptr;
    document.ResetChildIterator();
    document.NextChild(name, element);
    TBWGameObject object;
    object.ReadPointerOffsets(element);
    // Cleared first, so the last check proves that moving or layering the pointers asked for a new
    // sort.
    TSpriteHolder::Get()->mNeedsSort = false;
    object.SetPosition(TVec2(100, 200));
    object.SetLayer(50);
    EXPECT_EQ(object.GetPosition().x, 100);
    // Pointer 0 sits at (100 + 5, 200 - 7.5); pointer 1 has no y offset, so it is at (100 - 3,
    // 200); layers are 50 + 2 and 50 - 1.
    EXPECT_EQ(object.GetPointer(0)->params.transform[2].x, 105);
    EXPECT_EQ(object.GetPointer(0)->params.transform[2].y, 192.5f);
    EXPECT_EQ(object.GetPointer(1)->params.transform[2].x, 97);
    EXPECT_EQ(object.GetPointer(1)->params.transform[2].y, 200);
    EXPECT_EQ(object.GetPointer(0)->GetLayer(), 52);
    EXPECT_EQ(object.GetPointer(1)->GetLayer(), 49);
    EXPECT_TRUE(TSpriteHolder::Get()->mNeedsSort);
}

TEST_F(GameObjectTest, PolygonPairsAttributesInOrderAndDropsATrailingValue)
{
    // Values pair in document order whatever the names: (10, 20), (30, 5), (40, 25); g has no
    // partner and is dropped. The bounds are the smallest and largest x and y: left 10, right 40,
    // top 5, bottom 25.
    TPolygon polygon = Polygon(R"(<bbox a="10" b="20" c="30" d="5" e="40" f="25" g="99"/>)");
    ASSERT_EQ(polygon.points.size(), 3u);
    EXPECT_EQ(polygon.points[1].x, 30);
    EXPECT_EQ(polygon.points[1].y, 5);
    EXPECT_EQ(polygon.top, 5);
    EXPECT_EQ(polygon.left, 10);
    EXPECT_EQ(polygon.right, 40);
    EXPECT_EQ(polygon.bottom, 25);
}

TEST_F(GameObjectTest, PointInPolygon)
{
    // Points are relative to the origin (100, 50), so the square covers x 100..120 and y 50..70,
    // with the top and left edges inside and the right and bottom edges outside.
    TPolygon square = Polygon(R"(<bbox x1="0" y1="0" x2="20" y2="0" x3="20" y3="20" x4="0" y4="20"/>)");
    TPolygon line = Polygon(R"(<bbox x1="0" y1="0" x2="20" y2="20"/>)");
    TPolygon none;
    // Reading from a null element leaves a polygon that contains no point.
    TBWGameObject::ReadPolygon(nullptr, none);
    const TVec2 origin(100, 50);
    struct Case {
        const TPolygon& polygon;
        TPoint mouse;
        bool inside;
    } cases[] = {
        {square, {110, 60}, true},
        {square, {99, 60}, false},   // left of the box
        {square, {110, 71}, false},  // below the box
        {square, {100, 50}, true},   // the top-left corner: shifted inside
        {square, {120, 60}, false},  // the right edge: shifted outside
        {square, {110, 70}, false},  // the bottom edge: shifted outside
        {line, {110, 60}, false},
        {none, {0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TBWGameObject::PointInPolygon(c.mouse, origin, c.polygon), c.inside) << c.mouse.x << "," << c.mouse.y;
}

TEST_F(GameObjectTest, GridConversionsRoundTripAndCellsAre16PixelsWide)
{
    for (int column = 0; column < 50; ++column) {
        for (int row = 0; row < 38; ++row)
            EXPECT_EQ(PixelToGrid(GridToPixel(TPoint(column, row))), TPoint(column, row));
    }
    // Cell (2, 3) maps to (2*16 + 8, 3*16 + 8) = (40, 56), so the pixel boundary between cells 0
    // and 1 lies at 24, and pixel 0 still reads as cell 0.
    EXPECT_EQ(GridToPixel(TPoint(2, 3)).x, 40);
    EXPECT_EQ(GridToPixel(TPoint(2, 3)).y, 56);
    EXPECT_EQ(PixelToGrid(TVec2(0, 0)), TPoint(0, 0));
    EXPECT_EQ(PixelToGrid(TVec2(23.99f, 23.99f)), TPoint(0, 0));
    EXPECT_EQ(PixelToGrid(TVec2(24, 24)), TPoint(1, 1));
}

}  // namespace
