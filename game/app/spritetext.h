#pragma once

#include <memory>

#include "engine/base/color.h"
#include "engine/base/math.h"
#include "engine/graphics/sprite.h"

class TTextLayout;

// A sprite that draws a laid-out text in a fixed screen rectangle: labels over the restaurant and
// panel texts that live in the sprite tree. Only the alpha comes down the tree; the sprite's
// position and transform move neither the text nor its clip.
class TSpriteText : public TSprite {
public:
    static std::shared_ptr<TSpriteText> Create(int layer);
    ~TSpriteText() override;

    void Draw(const TDrawParams& parent, int depth) override;
    void SetColor(const TColor& colour);

    // Owned; set by the creating code to a layout it built.
    TTextLayout* mTextLayout = nullptr;
    TRect mTextRect;

private:
    explicit TSpriteText(int layer) : TSprite(layer) {}
};
