/*
 * Gives a shop object a text sprite whose label comes from its shop element's "text" attribute.
 * Load builds the sprite hidden and registers it with the sprite holder, SetState shows it only in
 * the preview and bought states, and the destructor takes it back out of the holder.
 */
#include "game/screens/shccafenamebadge.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/textlayout.h"
#include "game/app/spriteholder.h"
#include "game/app/spritetext.h"
#include "game/sim/gametext.h"

TSHCCafeNameBadge::~TSHCCafeNameBadge()
{
    TSpriteHolder* holder = TSpriteHolder::Get();
    if (holder && mText)
        holder->RemoveSprite(mText);
}

void TSHCCafeNameBadge::SetState(int state)
{
    TSHShopObject::SetState(state);
    if (mText)
        mText->SetVisible(mState == kStatePreview || mState == kStateBought);
}

void TSHCCafeNameBadge::Load()
{
    TSHShopObject::Load();
    TXmlNode* element = FindElement();
    TString label = element ? element->GetAttribute("text") : TString();
    mText = TSpriteText::Create(ShopInt(element, "text_layer"));
    // Opaque black: our layouts honour the colour's alpha, and a clear base would hide the name.
    mText->mTextLayout = TTextLayout::Create(GameText(label.CStr()), 100, 50, kTextCentre | kTextMiddle,
                                             "fonts/arial.mvec", 20, TColor(0, 0, 0, 1));
    mText->SetVisible(false);
    float x = ShopFloat(element, "text_pos_x");
    float y = ShopFloat(element, "text_pos_y");
    // A 160 by 40 box centred on the configured point: x 300 and y 100 give 220, 80 to 380, 120.
    mText->mTextRect = TRect(static_cast<int>(x - 80), static_cast<int>(y - 20), static_cast<int>(x + 80),
                             static_cast<int>(y + 20));
    mText->params.alpha = 1;
    if (TSpriteHolder* holder = TSpriteHolder::Get()) {
        holder->AddSprite(mText);
        // Flags the holder for sorting, since a sprite was just added.
        holder->mNeedsSort = true;
    }
}
