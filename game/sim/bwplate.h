#pragma once

#include <map>
#include <memory>

#include "game/sim/bwgameobject.h"

class TAnimatedSprite;
class TTexture;

// The plate on a customer's table: the served dish at half size, put together part by part, then
// eaten one animation frame per step until only the plate is left. Each customer owns one.
class TBWPlate : public TBWGameObject {
public:
    static constexpr int kLayerCount = 4;

    TBWPlate();
    ~TBWPlate() override;

    int GetType() override { return 8; }
    void Init() override;
    void Update(float dt) override;
    void SetPosition(const TVec2& position) override;
    void SetLayer(int layer) override;

    // 0 clears; a single item or the plate only onto an empty plate; a part onto an empty plate or
    // a dish, unless its kind is taken. `withPlate` brings the plate with the first part.
    virtual bool PutItem(int code, bool withPlate);
    // Spreads the eat time over the steps still to come; the owner then sets the eating flag.
    void StartEating(float eatTime);
    void SetEating(bool eating) { mEating = eating; }
    bool IsEating() const { return mEating; }
    void Clear();

    const std::shared_ptr<TAnimatedSprite>& GetLayerSprite(int layer) const { return mLayers[layer]; }
    int GetFramesLeft() const { return mFramesLeft; }
    float GetStepInterval() const { return mStepInterval; }

private:
    bool AddPart(int code, bool withPlate, int& result);
    void ShowPart(int code, int layer);
    void EatStep();

    std::shared_ptr<TAnimatedSprite> mLayers[kLayerCount];
    std::map<int, std::shared_ptr<TTexture>> mTextures;
    TVec2 mLayerOffsets[kLayerCount];
    int mLayerLayerOffsets[kLayerCount] = {};
    float mStepInterval = 0;
    float mStepCountdown = 0;
    int mFramesLeft = 0;
    bool mEating = false;
    bool mKeepPlate = false;  // the first part brought the plate, which is never eaten
};
