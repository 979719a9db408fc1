#pragma once

#include <memory>

#include "engine/base/math.h"
#include "engine/base/string.h"
#include "engine/ui/windowtree.h"
#include "game/sim/fxregistry.h"

class TBezierFunctionUnion;
class TSpriteText;

// A short text that shows up at a point of the playing field and moves and fades along a curve
// set: money and bonus messages, goal messages, shop messages. The caller makes it with new and
// forgets it; the registry steps it every frame and deletes it once its curve has ended.
class TBWFlyText : public TFXRegistry<TBWFlyText> {
public:
    // The text is centred in a box of boxSize pixels around the moving point.
    TBWFlyText(int layer, const TString& text, TVec2 start, const TString& curveSetName, TVec2 boxSize);
    virtual ~TBWFlyText();

    void Update();

    // The live fly texts where they are drawn now, for the window tree of the screen they fly over.
    static TDrawnTexts Shown();

private:
    TVec2 mStart;
    float mAlpha = 1.0f;
    std::shared_ptr<TSpriteText> mSprite;
    int mBoxWidth;
    int mBoxHeight;
    std::unique_ptr<TBezierFunctionUnion> mCurve;
};
