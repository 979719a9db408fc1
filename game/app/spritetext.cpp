/*
 * Draws its owned text layout into the fixed rectangle with only the alpha composed from the
 * parent chain, then hands on to TSprite::Draw; the destructor deletes the layout.
 */
#include "game/app/spritetext.h"

#include "engine/graphics/textlayout.h"

std::shared_ptr<TSpriteText> TSpriteText::Create(int layer)
{
    return std::shared_ptr<TSpriteText>(new TSpriteText(layer));
}

TSpriteText::~TSpriteText()
{
    TTextLayout::Delete(mTextLayout);
}

void TSpriteText::Draw(const TDrawParams& parent, int depth)
{
    if (!IsVisible())
        return;
    if (mTextLayout) {
        const TDrawParams composed = params.Compose(parent);
        DrawTextInRect(mTextLayout, mTextRect, 1.0f, 0, composed.alpha, nullptr);
    }
    TSprite::Draw(parent, depth);
}

void TSpriteText::SetColor(const TColor& colour)
{
    if (mTextLayout)
        mTextLayout->SetColor(colour);
}
