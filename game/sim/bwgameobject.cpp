/*
 * Gives every restaurant object two hidden marker sprites, which are registered with the shared
 * sprite holder from construction until destruction. The markers follow the object's position and
 * draw layer by per-object offsets read from XML, and highlighting reveals them one at a time. The
 * file also holds the polygon hit test used against outlines read from XML, and the conversion
 * between 16-pixel walk-grid cells and pixel centres.
 */
#include "game/sim/bwgameobject.h"

#include <algorithm>

#include "engine/files/xmlnode.h"
#include "engine/graphics/sprite.h"
#include "game/app/resourcemanager.h"

namespace {

// Without a resource manager the marker gets no texture; it starts hidden and is registered only
// if a sprite holder exists.
std::shared_ptr<TSprite> MakePointer()
{
    TResourceManager* resources = TResourceManager::Get();
    auto sprite = TSprite::Create(0, resources ? resources->GetTexture("restaurants/pointer") : nullptr);
    sprite->SetVisible(false);
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->AddSprite(sprite);
    return sprite;
}

void PlaceSprite(TSprite& sprite, const TVec2& position)
{
    // Row 2 of the sprite transform holds its translation; the scale rows are left untouched.
    sprite.params.transform[2] = TVec3(position.x, position.y, 1.0f);
}

float FloatAttribute(TXmlNode* element, const char* name)
{
    return element->GetAttribute(name).ToFloat();
}

}  // namespace

TBWGameObject::TBWGameObject() : mPointer1(MakePointer()), mPointer2(MakePointer()) {}

TBWGameObject::~TBWGameObject()
{
    if (TSpriteHolder* holder = TSpriteHolder::Get()) {
        holder->RemoveSprite(mPointer1);
        holder->RemoveSprite(mPointer2);
    }
}

void TBWGameObject::SetLayer(int layer)
{
    // Changing layers changes the draw order, so the holder is flagged for re-sorting.
    mPointer1->SetLayer(layer + mPointer1LayerOffset);
    mPointer2->SetLayer(layer + mPointer2LayerOffset);
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->mNeedsSort = true;
}

bool TBWGameObject::SetItem(TItemInfo item)
{
    mItem = item;
    return true;
}

void TBWGameObject::SetPosition(const TVec2& position)
{
    PlaceSprite(*mPointer1, position + mPointer1Offset);
    PlaceSprite(*mPointer2, position + mPointer2Offset);
    mPosition = position;
}

void TBWGameObject::ReadPointerOffsets(TXmlNode* element)
{
    // A null element keeps the offsets already set.
    if (!element)
        return;
    mPointer1Offset = TVec2(FloatAttribute(element, "pointer1_off_x"), FloatAttribute(element, "pointer1_off_y"));
    mPointer2Offset = TVec2(FloatAttribute(element, "pointer2_off_x"), FloatAttribute(element, "pointer2_off_y"));
    mPointer1LayerOffset = element->GetAttribute("pointer1_layer_off").ToInt();
    mPointer2LayerOffset = element->GetAttribute("pointer2_layer_off").ToInt();
}

void TBWGameObject::AddLinkedObject(TBWGameObject* object)
{
    if (object)
        mLinked.push_back(object);
}

void TBWGameObject::SetHighlight(bool on)
{
    mHighlighted = on;
    if (!on) {
        mPointer1->SetVisible(false);
        mPointer2->SetVisible(false);
    } else if (!mPointer1->IsVisible()) {
        mPointer1->SetVisible(true);
    } else if (!mPointer2->IsVisible()) {
        mPointer2->SetVisible(true);
    }
}

bool TBWGameObject::PointInPolygon(const TPoint& mouse, const TVec2& origin, const TPolygon& polygon)
{
    const std::vector<TVec2>& points = polygon.points;
    if (points.size() < 3)
        return false;
    float x = static_cast<float>(mouse.x);
    float y = static_cast<float>(mouse.y);
    // Cheap rejection against the bounding box, shifted by origin like the points, before any edge
    // is walked.
    if (y < polygon.top + origin.y || y > polygon.bottom + origin.y || x < polygon.left + origin.x ||
        x > polygon.right + origin.x)
        return false;
    // Off every vertex row, so that no crossing is counted twice.
    float tx = x + 0.11111f;
    float ty = y + 0.11111f;
    bool inside = false;
    for (size_t i = 0; i < points.size(); ++i) {
        TVec2 a = points[i] + origin;
        TVec2 b = points[(i + 1) % points.size()] + origin;
        // An edge counts only if the ray row lies in [lower y, upper y), so horizontal edges never
        // match and the division never sees equal y values. Each crossing left of the point flips
        // the parity; e.g. square (0,0),(10,0),(10,10),(0,10) with mouse (5,5): only the left edge
        // crosses, at x 0 < 5.11, so the point is inside.
        if ((a.y <= ty && ty < b.y) || (b.y <= ty && ty < a.y)) {
            float crossX = a.x + (ty - a.y) * (b.x - a.x) / (b.y - a.y);
            if (crossX < tx)
                inside = !inside;
        }
    }
    return inside;
}

void TBWGameObject::ReadPolygon(TXmlNode* element, TPolygon& polygon)
{
    if (!element)
        return;
    TString name, xText, yText;
    element->ResetAttributeIterator();
    // Reads attributes two at a time; a trailing unpaired value is dropped. Points are appended to
    // whatever the polygon already holds, and the box grows to cover them.
    while (element->NextAttribute(name, xText) && element->NextAttribute(name, yText)) {
        TVec2 point(xText.ToFloat(), yText.ToFloat());
        // The first point seeds the box so that the zero defaults never widen it.
        if (polygon.points.empty()) {
            polygon.top = polygon.bottom = point.y;
            polygon.left = polygon.right = point.x;
        } else {
            polygon.top = std::min(polygon.top, point.y);
            polygon.bottom = std::max(polygon.bottom, point.y);
            polygon.left = std::min(polygon.left, point.x);
            polygon.right = std::max(polygon.right, point.x);
        }
        polygon.points.push_back(point);
    }
}

TVec2 GridToPixel(const TPoint& cell)
{
    // Cell (2, 3) gives (40, 56).
    return TVec2(static_cast<float>(cell.x * 16 + 8), static_cast<float>(cell.y * 16 + 8));
}

TPoint PixelToGrid(const TVec2& position)
{
    // Truncates toward zero: x 40 through 55 map to cell 2, so a centre from GridToPixel maps back
    // to its own cell.
    return TPoint(static_cast<int>((position.x - 8) * 0.0625f), static_cast<int>((position.y - 8) * 0.0625f));
}
