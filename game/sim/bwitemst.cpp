/*
 * Dispensers of one fixed item code: the code picks a row of kKinds, which names the configuration
 * file and element, the hit polygon child, an optional per-station child and the picture. Init
 * reads offsets, creates the sprite, reads the polygon and places the object; the constructor then
 * registers the sprite with the sprite holder and the destructor releases it. Only codes 10 and 11
 * answer Interact, by pushing their stored item through SetItem to every linked object.
 */
#include "game/sim/bwitemst.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/sprite.h"
#include "game/sim/kitchenparts.h"

namespace {

constexpr int kCookDish1 = 10;
constexpr int kCookDish2 = 11;

// Where a dispenser of an item code finds its configuration and its picture.
struct TDispenserKind {
    int code;
    const char* file;
    const char* element;
    const char* polygon;
    const char* own;  // followed by the station number; null: the file's element itself
    const char* texture;
};

// A code missing from the table gets no configuration and a null texture. Example: code 13 at
// station 201 reads the child "unready_item201" of "main_left".
const TDispenserKind kKinds[] = {
    {3, "config/%d/o_snack_bottom.xml", "snack_bottom", "bbox", nullptr,
        "restaurants/%d/objects/snack_bottom/station01"},
    {9, "config/%d/o_dessert_st.xml", "dessert_st", "bbox", nullptr, "restaurants/%d/objects/dessert_st/dessert_st"},
    {10, "config/%d/o_main_center.xml", "main_center", "bbox_unready_item", "unready_item",
        "restaurants/%d/objects/main_center/station01"},
    {11, "config/%d/o_main_center.xml", "main_center", "bbox_unready_item", "unready_item",
        "restaurants/%d/objects/main_center/station02"},
    {12, "config/%d/o_main_left.xml", "main_left", "bbox_unready_item", "unready_item",
        "restaurants/%d/objects/main_left/item_unready01"},
    {13, "config/%d/o_main_left.xml", "main_left", "bbox_unready_item", "unready_item",
        "restaurants/%d/objects/main_left/item_unready02"},
    {14, "config/%d/o_main_left.xml", "main_left", "bbox_unready_item", "unready_item",
        "restaurants/%d/objects/main_left/item_unready03"},
    {15, "config/%d/o_main_right.xml", "main_right", "bbox_unready_item", "unready_item",
        "restaurants/%d/objects/main_right/item_unready01"},
    {16, "config/%d/o_main_right.xml", "main_right", "bbox_unready_item", "unready_item",
        "restaurants/%d/objects/main_right/item_unready02"},
    {17, "config/%d/o_main_right.xml", "main_right", "bbox_unready_item", "unready_item",
        "restaurants/%d/objects/main_right/item_unready03"},
    {24, "config/%d/o_fruits.xml", "fruits", "bbox", "fruit", "restaurants/%d/objects/fruits/fruit01"},
    {25, "config/%d/o_fruits.xml", "fruits", "bbox", "fruit", "restaurants/%d/objects/fruits/fruit02"},
    {100000, "config/%d/o_souses.xml", "souses", "bbox", "souse", "restaurants/common/objects/souses/souse01"},
    {200000, "config/%d/o_souses.xml", "souses", "bbox", "souse", "restaurants/common/objects/souses/souse02"},
};

const TDispenserKind* FindKind(int code)
{
    for (const TDispenserKind& kind : kKinds) {
        if (kind.code == code)
            return &kind;
    }
    return nullptr;
}

bool IsCookDish(int code)
{
    return code == kCookDish1 || code == kCookDish2;
}

}  // namespace

TBWItemSt::TBWItemSt(int stationNumber, int itemCode) : mStationNumber(stationNumber)
{
    // The code is set before Init, which looks the kind up by it.
    mItem = TItemInfo{0, false, itemCode};
    Init();
    // Registered only when a holder exists; the destructor releases the sprite either way.
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->AddSprite(mSprite);
}

TBWItemSt::~TBWItemSt()
{
    kitchen::ReleaseSprite(mSprite);
}

void TBWItemSt::Init()
{
    const TDispenserKind* kind = FindKind(mItem.code);
    TXmlNode* element = kind ? kitchen::ConfigElement(kind->file, kind->element) : nullptr;
    TXmlNode* own = element;
    if (element && kind->own)
        own = element->FindChild(TString::Format("%s%d", kind->own, mStationNumber).CStr());
    ReadPointerOffsets(own);
    // The sprite is created even for an unknown code, so the layer, position and tint overrides
    // can dereference it.
    mSprite = TSprite::Create(0, kind ? kitchen::Texture(kitchen::RestaurantPath(kind->texture)) : nullptr);
    ReadPolygon(element ? element->FindChild(kind->polygon) : nullptr, mPolygon);
    kitchen::PlaceObject(*this, own);
}

bool TBWItemSt::HitTest(const TPoint& mouse, const TDrawParams&)
{
    return !mDisabled && PointInPolygon(mouse, mPosition, mPolygon);
}

void TBWItemSt::SetLayer(int layer)
{
    // The object's own layer sits one above its sprite.
    mSprite->SetLayer(layer);
    TBWGameObject::SetLayer(layer + 1);
}

void TBWItemSt::SetPosition(const TVec2& position)
{
    TBWGameObject::SetPosition(position);
    kitchen::PlaceSprite(*mSprite, position);
}

void TBWItemSt::SetTint(float r, float g, float b, float a)
{
    mSprite->params.color = TColor(r, g, b, a);
}

bool TBWItemSt::SetItem(TItemInfo)
{
    bool accepted = true;
    // The call comes before &&, so every linked object gets the item even after a refusal; the
    // answer is true only when all accept, and true with no linked objects.
    for (TBWGameObject* object : mLinked)
        accepted = object->SetItem(mItem) && accepted;
    return accepted;
}

bool TBWItemSt::Interact(TItemInfo*, TItemInfo*, bool testOnly)
{
    // The hands are ignored and nothing is handed over; every other code refuses the visit.
    if (!IsCookDish(mItem.code))
        return false;
    // The heroine's visit counts as done even when the cook's queue is full.
    if (!testOnly)
        SetItem(TItemInfo());
    return true;
}
