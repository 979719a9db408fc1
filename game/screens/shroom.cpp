/*
 * Builds the shop's background room sprites from the restaurant's interior file: an optional extra
 * part first, then the fixed parts, with the fruit bowl shown only if the previous level had
 * fruit. Each subclass picks its extra part and calls Init from its constructor, and SetTint dims
 * every sprite except an extra part marked untinted.
 */
#include "game/screens/shroom.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/sprite.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/userdata.h"
#include "game/screens/shopupgrades.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwroom01.h"

namespace {

const char* const kFixedParts[] = {"cooker_hood_left", "cooker_hood_right", "center_table01", "right_table_raw",
    "left_table_raw", "table_fruits"};

// The hoods' pictures carry a look number the element names do not.
TString TextureOf(const char* part)
{
    TString name = part;
    // Example: in restaurant 3, "cooker_hood_left" loads
    // "restaurants/3/interior/cooker_hood_left01" but is still placed under its own element name.
    if (name == "cooker_hood_left" || name == "cooker_hood_right")
        name += "01";
    return ShopRestaurantPath("restaurants/%d/interior/" + name);
}

// The shop shows the fruit bowl as the player left the previous level.
bool HasFruit()
{
    const int32_t* upgrades = TUserData::Get()->mPreviousRecord.mUpgrades;
    return upgrades[TBWLevel::kFruit1] != 0 || upgrades[TBWLevel::kFruit2] != 0;
}

}  // namespace

TSHRoom::TSHRoom(const char* extraPart, bool extraTinted) : mExtraPart(extraPart), mExtraTinted(extraTinted) {}

void TSHRoom::Init()
{
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* interior =
        resources ? FindRoot(resources->GetXml(ShopRestaurantPath("config/%d/interior.xml")), "interior") : nullptr;
    // The extra part must come first, because SetTint skips index 0 when that part is untinted.
    if (mExtraPart)
        AddPart(interior, mExtraPart);
    for (const char* part : kFixedParts)
        AddPart(interior, part);
    // table_fruits is the last fixed part, so back() is the bowl, and the list is never empty
    // here.
    mSprites.back()->SetVisible(HasFruit());
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        for (const auto& sprite : mSprites)
            holder->AddSprite(sprite);
}

void TSHRoom::AddPart(TXmlNode* interior, const char* name)
{
    TResourceManager* resources = TResourceManager::Get();
    auto sprite = TSprite::Create(0);
    sprite->SetTexture(resources ? resources->GetTexture(TextureOf(name)) : nullptr);
    TBWRoom01::PlaceSprite(interior, name, sprite);
    mSprites.push_back(sprite);
}

void TSHRoom::SetTint(float r, float g, float b, float a)
{
    // Example: restaurant 5 keeps its television at index 0 undimmed, while restaurant 2 dims its
    // top background along with the rest.
    size_t first = mExtraPart && !mExtraTinted ? 1 : 0;
    for (size_t i = first; i < mSprites.size(); ++i)
        mSprites[i]->params.color = TColor(r, g, b, a);
}

TSHRoom01::TSHRoom01() : TSHRoom(nullptr, true)
{
    Init();
}

TSHRoom02::TSHRoom02() : TSHRoom("background_top01", true)
{
    Init();
}

TSHRoom05::TSHRoom05() : TSHRoom("tv", false)
{
    Init();
}
