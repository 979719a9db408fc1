/*
 * Thin helpers shared by the kitchen's stations. Each looks up an engine singleton (user data,
 * resource manager, sprite holder, utils or audio manager) and falls back to a neutral result when
 * that singleton is absent: null, zero, restaurant 1, or doing nothing. Configuration is found by
 * putting the current restaurant number into a file format and searching the cached XML for a
 * named root element. FloatOf, IntOf and PointOf then read its attributes, giving 0 for a null
 * element. Sprites made here are registered with the holder on creation and stay there until
 * ReleaseSprite removes them.
 */
#include "game/sim/kitchenparts.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/animatedsprite.h"
#include "game/app/audiomanager.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/userdata.h"
#include "game/app/utils.h"
#include "game/sim/bwgameobject.h"

namespace kitchen {

TString RestaurantPath(const char* format)
{
    TString text(format);
    TUserData* data = TUserData::Get();
    // The number is written as unsigned, so in restaurant 3 "level%d.xml" becomes "level3.xml".
    // Without user data, restaurant 1 is used.
    return text.Replace("%d", TString::Format("%u", data ? data->mRestaurant : 1));
}

TXmlNode* ConfigElement(const char* fileFormat, const char* element)
{
    TResourceManager* resources = TResourceManager::Get();
    return resources ? FindRoot(resources->GetXml(RestaurantPath(fileFormat)), element) : nullptr;
}

float FloatOf(TXmlNode* element, const char* name)
{
    return element ? element->GetAttribute(name).ToFloat() : 0.0f;
}

int IntOf(TXmlNode* element, const char* name)
{
    return element ? element->GetAttribute(name).ToInt() : 0;
}

TVec2 PointOf(TXmlNode* element, const char* nameX, const char* nameY)
{
    return TVec2(FloatOf(element, nameX), FloatOf(element, nameY));
}

void PlaceObject(TBWGameObject& object, TXmlNode* element)
{
    object.SetPosition(PointOf(element, "pos_x", "pos_y"));
    // The control point is read as integers, a grid cell, while the position above is read as
    // floats.
    object.SetControlPoint(TPoint(IntOf(element, "control_pnt_x"), IntOf(element, "control_pnt_y")));
    object.SetLayer(IntOf(element, "layer"));
}

std::shared_ptr<TTexture> Texture(const TString& name)
{
    TResourceManager* resources = TResourceManager::Get();
    return resources ? resources->GetTexture(name) : nullptr;
}

std::shared_ptr<TTexture> TextureCopy(const TString& name)
{
    TResourceManager* resources = TResourceManager::Get();
    return resources ? resources->GetTextureCopy(name) : nullptr;
}

std::shared_ptr<TSprite> HeldSprite(const TString& texture, bool visible)
{
    // An empty name gives a sprite with no texture rather than a failed texture lookup.
    auto sprite = TSprite::Create(0, texture.IsEmpty() ? nullptr : Texture(texture));
    sprite->SetVisible(visible);
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->AddSprite(sprite);
    return sprite;
}

std::shared_ptr<TAnimatedSprite> HeldAnimatedSprite()
{
    auto sprite = TAnimatedSprite::Create(0);
    // Driven by GameClock, which is null when there is no utils object.
    sprite->SetClock(GameClock());
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->AddSprite(sprite);
    return sprite;
}

void ReleaseSprite(const std::shared_ptr<TSprite>& sprite)
{
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->RemoveSprite(sprite);
}

void PlaceSprite(TSprite& sprite, const TVec2& position)
{
    // Row 2 of the transform is the translation, with its third component kept at 1. Scale lives
    // only in rows 0 and 1, so PlaceSprite and SetScale can be called in either order.
    sprite.params.transform[2] = TVec3(position.x, position.y, 1.0f);
}

void SetScale(TSprite& sprite, float scale)
{
    sprite.params.transform[0] = TVec3(scale, 0.0f, 0.0f);
    sprite.params.transform[1] = TVec3(0.0f, scale, 0.0f);
}

TClock* GameClock()
{
    TUtils* utils = TUtils::Get();
    return utils ? &utils->mTimers[TUtils::kGameTimer].GetClock() : nullptr;
}

void PlaySound(const char* name)
{
    if (TAudioManager* audio = TAudioManager::Get())
        audio->PlaySound(name);
}

int Upgrade(int index)
{
    TUserData* data = TUserData::Get();
    // The caller must pass an index that is valid for mUpgrades. Without user data the result is
    // 0.
    return data ? data->GetWorkingRecord().mUpgrades[index] : 0;
}

}  // namespace kitchen
