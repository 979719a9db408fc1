/*
 * A shop upgrade button built from four sprites, a frame, an icon, the cost text and a "new" mark,
 * attached to an optional parent sprite and detached in the destructor. Init reads cost, hint and
 * offsets from the shop file and prepares one frame texture, icon texture and cost colour per
 * state. The caller feeds pointer input through UpdateHover, Press and Release, and Update turns
 * those flags into the drawn state, the button sounds and the linked shop object's state.
 */
#include "game/screens/shshopbutton.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/textlayout.h"
#include "game/app/audiomanager.h"
#include "game/app/spritetext.h"
#include "game/screens/shopupgrades.h"
#include "game/screens/shshopobject.h"
#include "game/sim/gametext.h"

namespace {

const char* const kButtonFont = "fonts/arial.mvec";
constexpr int kButtonCentred = kTextCentre | kTextMiddle;
constexpr int kHitThreshold = 254;

const char* const kFrames[4] = {"ui/buttons/shop_frame", "ui/buttons/shop_frame_a", "ui/buttons/shop_frame_p",
    "ui/buttons/shop_frame_dis"};
const char* const kDecorationFrames[4] = {"ui/buttons/shop_frame_dec", "ui/buttons/shop_frame_dec_a",
    "ui/buttons/shop_frame_dec_p", "ui/buttons/shop_frame_dis"};

void PlayButtonSound(const char* name)
{
    if (TAudioManager* audio = TAudioManager::Get())
        audio->PlaySound(name);
}

void PlaceButtonSprite(TSprite& sprite, const TVec2& point)
{
    sprite.params.transform[2] = TVec3(point.x, point.y, 1.0f);
}

// A text sprite's box centred on the point.
void PlaceText(TSpriteText& sprite, const TVec2& point)
{
    const float w = static_cast<float>(TSHShopButton::kTextBoxWidth / 2);
    const float h = static_cast<float>(TSHShopButton::kTextBoxHeight / 2);
    sprite.mTextRect = TRect(static_cast<int>(point.x - w), static_cast<int>(point.y - h),
                             static_cast<int>(point.x + w), static_cast<int>(point.y + h));
}

TVec2 Offset(TXmlNode* root, const char* x, const char* y)
{
    return TVec2(ShopFloat(root, x), ShopFloat(root, y));
}

}  // namespace

TString ShopCostText(int cost)
{
    // Bold cost number with a black outline of size 1, in the text layout's markup.
    return TString::Format("<b><outline color='000000' size='1'>%d</b>", cost);
}

bool IsShopDecoration(int upgradeIndex)
{
    switch (upgradeIndex) {
    // These seven indices get the decoration frames, here and in the buy panel.
    case 9: case 11: case 14: case 15: case 18: case 19: case 20:
        return true;
    default:
        return false;
    }
}

TSHShopButton::TSHShopButton(const std::shared_ptr<TSprite>& parent, int upgradeIndex, bool isNew)
    : mUpgradeIndex(upgradeIndex),
      mNew(isNew),
      mFrame(TSprite::Create(0)),
      mNewMark(TSpriteText::Create(0)),
      mIcon(TSprite::Create(0)),
      mCostText(TSpriteText::Create(0))
{
    // Init must run before the sprites are attached and before SetState, which reads the textures
    // Init fills.
    Init();
    if (parent) {
        parent->AddChild(mFrame);
        parent->AddChild(mIcon);
        parent->AddChild(mCostText);
    }
    mNewMark->SetVisible(isNew);
    if (parent)
        parent->AddChild(mNewMark);
    SetState(kStateNormal);
}

TSHShopButton::~TSHShopButton()
{
    // The text sprites are converted to TSprite pointers so that all four fit one list; a sprite
    // with no parent is skipped.
    for (const auto& sprite : {mFrame, mIcon, std::shared_ptr<TSprite>(mCostText), std::shared_ptr<TSprite>(mNewMark)})
        if (TSprite* parent = sprite->GetParent())
            parent->RemoveChild(sprite);
}

void TSHShopButton::Init()
{
    mIconPath = ShopRestaurantPath(ShopButtonIcons[mUpgradeIndex]);
    TString disabledIcon = ShopRestaurantPath(ShopButtonIconsDisabled[mUpgradeIndex]);
    TXmlNode* root = ShopFileRoot();
    TXmlNode* element = root ? root->FindChild(ShopUpgradeKeys[mUpgradeIndex].CStr()) : nullptr;
    mCost = ShopInt(element, "cost");
    mDescription = GameText(element ? element->GetAttribute("hint_label").CStr() : "");
    mIconOffset = Offset(root, "button_icon_off_x", "button_icon_off_y");
    mCostOffset = Offset(root, "button_cost_off_x", "button_cost_off_y");
    mNewOffset = Offset(root, "button_new_off_x", "button_new_off_y");
    const char* const* frames = IsShopDecoration(mUpgradeIndex) ? kDecorationFrames : kFrames;
    // State values from kStateNormal to kStateDisabled index both four-entry frame lists; only the
    // disabled state takes the greyed icon and grey cost, while the others take the normal icon
    // and yellow.
    for (int s = kStateNormal; s <= kStateDisabled; ++s) {
        mFrameTextures[s] = ShopTexture(frames[s]);
        mIconTextures[s] = ShopTexture(s == kStateDisabled ? disabledIcon : mIconPath);
        mCostColours[s] = s == kStateDisabled ? TColor(0.5f, 0.5f, 0.5f, 1) : TColor(1, 1, 0, 1);
    }
    mCostText->mTextLayout = TTextLayout::Create(ShopCostText(mCost), kTextBoxWidth, kTextBoxHeight, kButtonCentred, kButtonFont,
                                                 19, mCostColours[kStateNormal]);
    mNewMark->mTextLayout = TTextLayout::Create(GameText("new_upgrade_mark"), kTextBoxWidth, kTextBoxHeight, kButtonCentred,
                                                kButtonFont, 14, mCostColours[kStateNormal]);
    // The frame sits on layer 10 beneath the icon and cost on 11, and the new mark sits above both
    // on 12.
    mFrame->SetLayer(10);
    mIcon->SetLayer(11);
    mCostText->SetLayer(11);
    mNewMark->SetLayer(12);
}

void TSHShopButton::SetState(int state)
{
    // Update calls this every frame, so an unchanged state returns at once and leaves the textures
    // alone.
    if (state == mState)
        return;
    mState = state;
    if (state >= kStateNormal && state <= kStateDisabled) {
        mFrame->SetTexture(mFrameTextures[state]);
        mIcon->SetTexture(mIconTextures[state]);
        mCostText->SetColor(mCostColours[state]);
    }
    // mDisabled changes only on the disabled and normal states; active and pressed leave it, so
    // Update returns a disabled button to disabled once the pointer leaves.
    if (state == kStateDisabled)
        mDisabled = true;
    else if (state == kStateNormal)
        mDisabled = false;
}

void TSHShopButton::SetPosition(const TVec2& position)
{
    mPosition = position;
    PlaceButtonSprite(*mFrame, position);
    PlaceButtonSprite(*mIcon, position + mIconOffset);
    PlaceButtonSprite(*mCostText, position + mCostOffset);
    PlaceButtonSprite(*mNewMark, position + mNewOffset);
    // The text sprites get both a translated transform and a text box centred on the same point.
    PlaceText(*mCostText, position + mCostOffset);
    PlaceText(*mNewMark, position + mNewOffset);
}

void TSHShopButton::Update(float)
{
    // Pressed wins over hovered, and hovered over idle; each sound plays only on entering its
    // state, and the hover sound does not play when stepping back from pressed.
    if (mPressed) {
        if (mState != kStatePressed)
            PlayButtonSound("audio/sfx/shop/click_upg_button.ogg");
        SetState(kStatePressed);
    } else if (mHovered) {
        if (mState != kStateActive && mState != kStatePressed)
            PlayButtonSound("audio/sfx/shop/activate_upg_button.ogg");
        SetState(kStateActive);
        // The linked shop object gets state 1 while hovered and 0 when idle; pressing leaves its
        // state unchanged.
        SetObjectState(1);
    } else {
        SetState(mDisabled ? kStateDisabled : kStateNormal);
        SetObjectState(0);
    }
}

void TSHShopButton::SetObjectState(int state)
{
    if (mObject)
        mObject->SetState(state);
}

bool TSHShopButton::UpdateHover(const TPoint& point, const TDrawParams& params)
{
    mHovered = mFrame->HitTest(point, kHitThreshold, params, -1);
    // Moving off the button cancels a press, so a later Release reports no click.
    if (!mHovered)
        mPressed = false;
    return mHovered;
}

bool TSHShopButton::Press()
{
    // A disabled button cannot be pressed.
    mPressed = mHovered && !mDisabled;
    return mPressed;
}

bool TSHShopButton::Release()
{
    // A click needs both the press and the hover to last until release.
    bool clicked = mHovered && mPressed;
    mPressed = false;
    return clicked;
}
