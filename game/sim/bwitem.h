#pragma once

#include <map>
#include <memory>

#include "game/sim/bwgameobject.h"

class TTexture;

// The picture of an item code: a single item, or a dish drawn as four stacked layers (plate, left
// part, right part, sauce), with a glow while the dish is well cooked and a chili mark. The
// heroine's hands, the plate places and the order clouds each own one; what it shows is its held
// record.
class TBWItem : public TBWGameObject {
public:
    static constexpr int kLayerCount = 4;

    TBWItem();
    ~TBWItem() override;

    int GetType() override { return 6; }
    void Init() override;
    // A single item only onto an empty picture; a dish part onto an empty picture or a dish, drawn
    // over what is shown (the plate comes with it). Anything else is refused.
    bool SetItem(TItemInfo item) override;
    void SetPosition(const TVec2& position) override;
    void SetLayer(int layer) override;
    void SetTint(float r, float g, float b, float a) override;
    bool HitTest(const TPoint& point, const TDrawParams& params) override;

    void HideAll();
    // Layer k shows the code's picture; a code without one hides everything.
    void ShowPart(int code, int layer);
    // Hidden, the picture reads empty; shown again, it gets back what it had.
    void SetShown(bool shown);
    void SetAlpha(float alpha);
    void SetScale(float scale);

    const std::shared_ptr<TSprite>& GetLayerSprite(int layer) const { return mLayers[layer]; }
    const std::shared_ptr<TSprite>& GetPlateEffect() const { return mPlateEffect; }
    const std::shared_ptr<TSprite>& GetChiliEffect() const { return mChiliEffect; }

private:
    template <class F>
    void ForEachSprite(F visit);
    void ShowEffects(const TItemInfo& item, bool glow);

    std::shared_ptr<TSprite> mLayers[kLayerCount];
    std::shared_ptr<TSprite> mPlateEffect;
    int mPlateEffectLayerOffset = 0;
    int mChiliLayerOffset = 0;
    TVec2 mChiliOffset{0, 0};
    std::shared_ptr<TSprite> mChiliEffect;
    std::map<int, std::shared_ptr<TTexture>> mTextures;
    TVec2 mLayerOffsets[kLayerCount];
    int mLayerLayerOffsets[kLayerCount] = {};
    TItemInfo mSetAside;
};
