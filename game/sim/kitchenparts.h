#pragma once

#include <memory>

#include "engine/base/math.h"
#include "engine/base/string.h"

class TAnimatedSprite;
class TBWGameObject;
class TClock;
class TSprite;
class TTexture;
class TXmlNode;

// What the kitchen's stations share: their configuration element, their pictures and sounds.
namespace kitchen {

// The format with the current restaurant's number in place of its "%d".
TString RestaurantPath(const char* format);
// The named root element of a cached configuration file ("%d" is the current restaurant); null
// when the file or the element is missing.
TXmlNode* ConfigElement(const char* fileFormat, const char* element);
float FloatOf(TXmlNode* element, const char* name);
int IntOf(TXmlNode* element, const char* name);
TVec2 PointOf(TXmlNode* element, const char* nameX, const char* nameY);
// Puts the object where its element says: "pos_x", "pos_y", the walk-grid cell "control_pnt_x",
// "control_pnt_y" and "layer".
void PlaceObject(TBWGameObject& object, TXmlNode* element);
// Null without a resource manager or a texture of that name.
std::shared_ptr<TTexture> Texture(const TString& name);
std::shared_ptr<TTexture> TextureCopy(const TString& name);
// A new sprite registered with the sprite holder (when there is one).
std::shared_ptr<TSprite> HeldSprite(const TString& texture, bool visible = true);
std::shared_ptr<TAnimatedSprite> HeldAnimatedSprite();
void ReleaseSprite(const std::shared_ptr<TSprite>& sprite);
void PlaceSprite(TSprite& sprite, const TVec2& position);
// A uniform scale; the sprite stays where it was placed.
void SetScale(TSprite& sprite, float scale);
// The level's clock: it stands still while the game is paused.
TClock* GameClock();
void PlaySound(const char* name);
// An upgrade level of the active record (story or endless).
int Upgrade(int index);

}  // namespace kitchen
