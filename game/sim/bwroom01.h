#pragma once

#include <memory>
#include <vector>

#include "engine/base/string.h"
#include "game/sim/bwgameobject.h"

class TLevelData;
class TSprite;
class TSpriteText;
class TXmlNode;

// The restaurant's fixed interior during a level, and the room of the cafes without a room of
// their own. It holds no game logic; it shows the player's progress: the walls, floor, counters,
// centre table, fruit bowl and decorations bought in the shop pick its pictures. The other cafes'
// rooms add their own pictures and living effects on top of this one.
class TBWRoom01 : public TBWGameObject {
public:
    // The common parts, in the order this room registers them with the sprite holder.
    enum TPart {
        kFloor, kWall, kCookerHoodLeft, kCookerHoodRight, kCenterTable, kCenterTableTop, kRightTable,
        kLeftTable, kCounter1, kCounter2, kTableFruits, kInterior01, kInterior02, kInterior03,
        kClosedRest, kClosedText, kPartCount
    };

    TBWRoom01();
    ~TBWRoom01() override;

    int GetType() override { return 5; }
    void Init() override;
    // Shows the closed sign once a story level's time is up.
    void Update(float dt) override;
    // The endless upgrade of the centre table's second plate place was just bought.
    void Refresh() override;

    // Puts the sprite where the interior element's child `name` says, untinted and unscaled. A
    // missing child is logged and its sprite hidden.
    static void PlaceSprite(TXmlNode* interior, const TString& name, const std::shared_ptr<TSprite>& sprite);

    const std::shared_ptr<TSprite>& GetPart(int part) const { return mParts[part]; }

protected:
    // The upgrade fields the rooms read, indices into a level record's upgrades.
    enum TField {
        kTwoPlatePlaces = 13, kFruit1 = 14, kFruit2 = 15, kInteriorField01 = 28, kInteriorField02 = 29,
        kInteriorField03 = 30, kFloorField = 31, kWallField = 32
    };
    struct TDeferred {};
    // For the rooms that build and register in their own order.
    explicit TBWRoom01(TDeferred) {}

    // The "interior" element of the current restaurant's interior file; null when missing.
    static TXmlNode* Interior();
    // The record whose decorations the room shows: the story's working record, or the stored
    // record of the restaurant's last level reached in the endless modes.
    static const TLevelData& RestaurantRecord();
    static bool IsBought(int32_t field) { return static_cast<uint32_t>(field) != 0; }
    // A new sprite with the restaurant's interior texture, placed by the element `name`.
    static std::shared_ptr<TSprite> MakePart(TXmlNode* interior, const char* name, const char* texture);
    // A cafe's name badge: a text sprite on the element's text layer, given the element's text,
    // shown and registered only when its decoration is bought.
    std::shared_ptr<TSpriteText> MakeBadge(TXmlNode* interior, const char* name, int32_t field);
    // Registers `first`, the common parts (wall before floor when asked) and `last`, in this order.
    void Register(const std::vector<std::shared_ptr<TSprite>>& first, bool wallFirst,
                  const std::vector<std::shared_ptr<TSprite>>& last = {});

    std::shared_ptr<TSprite> mParts[kPartCount];

private:
    void MakeDecorations(TXmlNode* interior, const TLevelData& restaurant);

    // Every sprite the room may have registered, removed from the holder when it goes.
    std::vector<std::shared_ptr<TSprite>> mHeld;
};
