#pragma once

#include "engine/base/random.h"
#include "game/sim/bwroom01.h"

// The room of the street cafe: the common room with a top background, tree shadows under the first
// decoration, the cafe's name badge with the third, birds pecking about and cars passing by.
class TBWRoom02 : public TBWRoom01 {
public:
    static constexpr int kBirds = 3;

    TBWRoom02();
    ~TBWRoom02() override;

    void Init() override;
    void Update(float dt) override;

    const std::shared_ptr<TSprite>& GetBackgroundTop() const { return mBackgroundTop; }
    const std::shared_ptr<TSprite>& GetTreeShadows() const { return mTreeShadows; }
    const std::shared_ptr<TSpriteText>& GetBadge() const { return mBadge; }
    float GetCarDelay() const { return mCarDelay; }
    void SetCarDelay(float seconds) { mCarDelay = seconds; }

private:
    // A uniform number in [0, 1) from the room's generator.
    float NextUnit();
    void StartCar();

    std::shared_ptr<TSprite> mBackgroundTop;
    std::shared_ptr<TSprite> mTreeShadows;
    std::shared_ptr<TSpriteText> mBadge;
    float mCarDelay = 0;
    TRandom mRandom;
};
