/*
 * Shows a floating text message. The constructor lays out the text in a fixed box in black and
 * starts a named Bezier curve set. Each Update advances the curve by the game time step, places
 * the box around the start plus the curve's offsets, fades it by the curve's alpha and reports
 * finished when the curve ends. Shown collects the ink bounds and alpha of every fly text that has
 * been placed.
 */
#include "game/sim/bwflytext.h"

#include "engine/graphics/textlayout.h"
#include "game/app/spritetext.h"
#include "game/sim/bezierfunctionunion.h"
#include "game/sim/bwfxsprite.h"

namespace {

const char* const kFont = "fonts/vagrounded.mvec";
constexpr int kFontSize = 20;
constexpr int kCentred = kTextCentre | kTextMiddle;

}  // namespace

TBWFlyText::TBWFlyText(int layer, const TString& text, TVec2 start, const TString& curveSetName, TVec2 boxSize)
    : mStart(start),
      mBoxWidth(static_cast<int>(boxSize.x)),
      mBoxHeight(static_cast<int>(boxSize.y)),
      mCurve(TBezierFunctionUnion::Create(curveSetName))
{
    mCurve->Start(false);
    mSprite = TSpriteText::Create(layer);
    AddToSpriteHolder(mSprite);
    // Black, opaque: a transparent base colour would hide every message without colour markup.
    mSprite->mTextLayout = TTextLayout::Create(text, mBoxWidth, mBoxHeight, kCentred, kFont, kFontSize,
                                               TColor(0, 0, 0, 1));
}

TBWFlyText::~TBWFlyText()
{
    RemoveFromSpriteHolder(mSprite);
}

void TBWFlyText::Update()
{
    mCurve->Advance(GameTimeStep());
    const TVec2 position = mStart + TVec2(mCurve->GetValue("off_x", 0.0f), mCurve->GetValue("off_y", 0.0f));
    // A curve set without an alpha track keeps the previous alpha.
    mAlpha = mCurve->GetValue("alpha", mAlpha);
    // The half sizes use integer division, so a 101-pixel box gets halves of 50 and a drawn rect
    // 100 wide.
    const float w = static_cast<float>(mBoxWidth / 2);
    const float h = static_cast<float>(mBoxHeight / 2);
    mSprite->mTextRect = TRect(static_cast<int>(position.x - w), static_cast<int>(position.y - h),
                               static_cast<int>(position.x + w), static_cast<int>(position.y + h));
    mSprite->params.alpha = mAlpha;
    if (mCurve->IsFinished())
        ReportFinished();
}

TDrawnTexts TBWFlyText::Shown()
{
    TDrawnTexts shown;
    ForEach([&shown](TBWFlyText* text) {
        const TRect& at = text->mSprite->mTextRect;
        const TTextLayout* layout = text->mSprite->mTextLayout;
        if (!layout || at.bottom <= at.top)  // not placed by its first update yet: not drawn
            return;
        TRect ink;
        layout->GetBounds(ink, 1.0f);
        // The layout's ink bounds are relative to the box, so they are offset by the rect's left
        // and top corner.
        shown.push_back({layout, TRect(at.left + ink.left, at.top + ink.top, at.left + ink.right, at.top + ink.bottom),
                         text->mAlpha});
    });
    return shown;
}
