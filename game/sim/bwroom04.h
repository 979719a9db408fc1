#pragma once

#include "game/sim/bwroom01.h"

// The room of the fourth cafe: the common room with a top background in front.
class TBWRoom04 : public TBWRoom01 {
public:
    TBWRoom04();

    void Init() override;

    const std::shared_ptr<TSprite>& GetBackgroundTop() const { return mBackgroundTop; }

private:
    std::shared_ptr<TSprite> mBackgroundTop;
};
