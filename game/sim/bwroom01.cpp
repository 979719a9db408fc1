/*
 * Builds the restaurant's fixed backdrop from the restaurant's interior config: wall, floor,
 * tables, counters, hoods, decorations and the closed sign. Each texture is picked by whether its
 * upgrade is bought. Init creates the parts in the fixed order of mParts. Register then hands them
 * to the sprite holder in that order, between optional sprites placed before and after, and keeps
 * each one in mHeld so the destructor can release it. Update only reveals the closed sign after
 * the level time runs out, and Refresh swaps the centre table top for its two-place texture.
 */
#include "game/sim/bwroom01.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/textlayout.h"
#include "engine/system/log.h"
#include "game/app/spriteholder.h"
#include "game/app/spritetext.h"
#include "game/app/userdata.h"
#include "game/sim/gametext.h"
#include "game/sim/kitchenparts.h"

namespace {

const char* const kInteriorFile = "config/%d/interior.xml";
const char* const kRoomFont = "fonts/arial.mvec";
constexpr int kRoomFontSize = 20;
constexpr int kBoxWidth = 100;
constexpr int kBoxHeight = 50;
constexpr int kTextHalfHeight = 20;
constexpr int kClosedHalfWidth = 60;
constexpr int kBadgeHalfWidth = 80;

constexpr int32_t kCountersBought = 2;

TUserData& RoomData()
{
    return *TUserData::Get();
}

TLevelData& ActiveRecord()
{
    return RoomData().GetWorkingRecord();
}

TXmlNode* Element(TXmlNode* interior, const char* name)
{
    // A missing interior config yields no element instead of a failed lookup.
    return interior ? interior->FindChild(name) : nullptr;
}

// A text sprite of the string table's text, centred on the point in a box 2 * halfWidth wide.
std::shared_ptr<TSpriteText> TextSprite(int layer, const TString& label, TVec2 centre, int halfWidth)
{
    auto sprite = TSpriteText::Create(layer);
    // Opaque black: a transparent base colour would hide a text without colour markup.
    sprite->mTextLayout = TTextLayout::Create(GameText(label.CStr()), kBoxWidth, kBoxHeight,
                                              kTextCentre | kTextMiddle, kRoomFont, kRoomFontSize, TColor(0, 0, 0, 1));
    // The text rect spans halfWidth on each side of the centre and 20 up and down. A centre of
    // (300, 200) with half width 60 gives (240, 180) to (360, 220).
    sprite->mTextRect = TRect(static_cast<int>(centre.x - halfWidth), static_cast<int>(centre.y - kTextHalfHeight),
                              static_cast<int>(centre.x + halfWidth), static_cast<int>(centre.y + kTextHalfHeight));
    sprite->params.alpha = 1.0f;
    return sprite;
}

}  // namespace

TBWRoom01::TBWRoom01()
{
    Init();
    // No extra sprites go before or after, and the parts keep their order.
    Register({}, false);
}

TBWRoom01::~TBWRoom01()
{
    // Releases every registered sprite and every badge made, whether or not a holder took it.
    for (const std::shared_ptr<TSprite>& sprite : mHeld)
        kitchen::ReleaseSprite(sprite);
}

TXmlNode* TBWRoom01::Interior()
{
    return kitchen::ConfigElement(kInteriorFile, "interior");
}

const TLevelData& TBWRoom01::RestaurantRecord()
{
    TUserData& data = RoomData();
    return *data.GetRestaurantLevelRecord(static_cast<int>(data.mRestaurant));
}

void TBWRoom01::PlaceSprite(TXmlNode* interior, const TString& name, const std::shared_ptr<TSprite>& sprite)
{
    TXmlNode* element = Element(interior, name.CStr());
    if (!element) {
        // A part with no config element is logged and hidden instead of being left at a default
        // place.
        Log("Room: no element %s in %s", name.CStr(), kitchen::RestaurantPath(kInteriorFile).CStr());
        sprite->SetVisible(false);
        return;
    }
    // Replaces any earlier draw params, so a re-placed sprite keeps nothing of its old position.
    sprite->params = TDrawParams(kitchen::PointOf(element, "pos_x", "pos_y"), 1.0f, 1.0f, 0);
    sprite->SetLayer(kitchen::IntOf(element, "layer"));
}

std::shared_ptr<TSprite> TBWRoom01::MakePart(TXmlNode* interior, const char* name, const char* texture)
{
    auto sprite = TSprite::Create(0);
    sprite->SetTexture(kitchen::Texture(kitchen::RestaurantPath("restaurants/%d/interior/") + texture));
    PlaceSprite(interior, name, sprite);
    return sprite;
}

void TBWRoom01::Init()
{
    TXmlNode* interior = Interior();
    // Wall, floor, counters and decorations follow the restaurant's own record. The table top and
    // fruits follow the working record of the level being played.
    const TLevelData& active = ActiveRecord();
    const TLevelData& restaurant = RestaurantRecord();
    mParts[kWall] = MakePart(interior, "wall", IsBought(restaurant.mUpgrades[kWallField]) ? "wall02" : "wall01");
    mParts[kFloor] = MakePart(interior, "floor", IsBought(restaurant.mUpgrades[kFloorField]) ? "floor02" : "floor01");
    mParts[kCookerHoodLeft] = MakePart(interior, "cooker_hood_left", "cooker_hood_left01");
    mParts[kCookerHoodRight] = MakePart(interior, "cooker_hood_right", "cooker_hood_right01");
    mParts[kCenterTable] = MakePart(interior, "center_table01", "center_table01");
    const char* top = IsBought(active.mUpgrades[kTwoPlatePlaces]) ? "center_table_w2" : "center_table_w1";
    mParts[kCenterTableTop] = MakePart(interior, top, top);
    mParts[kRightTable] = MakePart(interior, "right_table_raw", "right_table_raw");
    mParts[kLeftTable] = MakePart(interior, "left_table_raw", "left_table_raw");
    mParts[kClosedRest] = MakePart(interior, "closed_rest", "closed_rest");
    mParts[kClosedRest]->SetVisible(false);
    // Upgraded counters show from counters level 2 upward.
    const bool counters = static_cast<uint32_t>(restaurant.mCountersLevel) >= kCountersBought;
    mParts[kCounter1] = MakePart(interior, "counter1", counters ? "upg_counter1" : "counter1");
    mParts[kCounter2] = MakePart(interior, "counter2", counters ? "upg_counter2" : "counter2");
    mParts[kTableFruits] = MakePart(interior, "table_fruits", "table_fruits");
    // The fruit bowl shows when either fruit upgrade is bought.
    if (!IsBought(active.mUpgrades[kFruit1]) && !IsBought(active.mUpgrades[kFruit2]))
        mParts[kTableFruits]->SetVisible(false);
    MakeDecorations(interior, restaurant);
    TXmlNode* closed = Element(interior, "closed_rest_text");
    mParts[kClosedText] = TextSprite(kitchen::IntOf(closed, "layer"), "closed_rest",
                                     kitchen::PointOf(closed, "pos_x", "pos_y"), kClosedHalfWidth);
    mParts[kClosedText]->SetVisible(false);
}

// The first decoration draws nothing until bought; the others show a plain stand-in before.
void TBWRoom01::MakeDecorations(TXmlNode* interior, const TLevelData& restaurant)
{
    mParts[kInterior01] = IsBought(restaurant.mUpgrades[kInteriorField01]) ? MakePart(interior, "interior01", "upgrade01")
                                                                            : TSprite::Create(0);
    mParts[kInterior02] = MakePart(interior, "interior02",
                                   IsBought(restaurant.mUpgrades[kInteriorField02]) ? "upg_upgrade02" : "upgrade02");
    mParts[kInterior03] = MakePart(interior, "interior03",
                                   IsBought(restaurant.mUpgrades[kInteriorField03]) ? "upg_upgrade03" : "upgrade03");
}

std::shared_ptr<TSpriteText> TBWRoom01::MakeBadge(TXmlNode* interior, const char* name, int32_t field)
{
    TXmlNode* element = Element(interior, name);
    const int layer = kitchen::IntOf(element, "text_layer");
    // An unbought badge is an empty text sprite. It is held but never added to the holder, so it
    // draws nothing.
    if (!IsBought(field)) {
        auto badge = TSpriteText::Create(layer);
        mHeld.push_back(badge);
        return badge;
    }
    const TString label = element ? element->GetAttribute("text") : TString();
    auto badge = TextSprite(layer, label, kitchen::PointOf(element, "text_pos_x", "text_pos_y"), kBadgeHalfWidth);
    badge->SetVisible(true);
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->AddSprite(badge);
    mHeld.push_back(badge);
    return badge;
}

void TBWRoom01::Register(const std::vector<std::shared_ptr<TSprite>>& first, bool wallFirst,
                         const std::vector<std::shared_ptr<TSprite>>& last)
{
    std::vector<std::shared_ptr<TSprite>> order(first);
    order.insert(order.end(), std::begin(mParts), std::end(mParts));
    // The swap exchanges the wall's and floor's slots in the list, so the holder receives those
    // two in the other order.
    if (wallFirst)
        std::swap(order[first.size() + kFloor], order[first.size() + kWall]);
    order.insert(order.end(), last.begin(), last.end());
    TSpriteHolder* holder = TSpriteHolder::Get();
    for (const std::shared_ptr<TSprite>& sprite : order) {
        if (holder)
            holder->AddSprite(sprite);
        mHeld.push_back(sprite);
    }
    // Set after all sprites are added, so the holder sorts the new ones in with the rest.
    if (holder)
        holder->mNeedsSort = true;
}

void TBWRoom01::Update(float)
{
    TUserData& data = RoomData();
    // Only game mode 0 shows the sign, and nothing here hides it again, so it stays up once time
    // runs out.
    if (data.GetLevelTime() <= 0 && data.GetCurrGameMode() == 0) {
        mParts[kClosedRest]->SetVisible(true);
        mParts[kClosedText]->SetVisible(true);
    }
}

void TBWRoom01::Refresh()
{
    mParts[kCenterTableTop]->SetTexture(kitchen::Texture(kitchen::RestaurantPath("restaurants/%d/interior/center_table_w2")));
    // Positions the top by the two-place element, which may differ from the one-place element it
    // was first placed by.
    PlaceSprite(Interior(), "center_table_w2", mParts[kCenterTableTop]);
}
