#pragma once

#include "game/sim/bwroom01.h"

// The room of the television cafe: the common room with a television, the cafe's name badge that
// comes with the first decoration, and the studio audience, which lives as long as the room.
class TBWRoom05 : public TBWRoom01 {
public:
    TBWRoom05();
    ~TBWRoom05() override;

    void Init() override;
    // Steps the spectators and their hats.
    void Update(float dt) override;

    const std::shared_ptr<TSprite>& GetTv() const { return mTv; }
    const std::shared_ptr<TSpriteText>& GetBadge() const { return mBadge; }

private:
    std::shared_ptr<TSprite> mTv;
    std::shared_ptr<TSpriteText> mBadge;
};
