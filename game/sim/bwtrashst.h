#pragma once

#include "game/sim/bwspritest.h"

// The trash bin: the heroine throws away burnt products and dirty plates, or, holding neither,
// everything she carries. Each thrown item but a dirty plate costs the food-loss penalty; the bin
// fills up picture by picture and empties itself when full.
class TBWTrashSt : public TBWSpriteSt {
public:
    TBWTrashSt();

    int GetType() override { return 17; }
    void Init() override;
    // Whatever is handed over only moves the picture one frame on.
    bool SetItem(TItemInfo item) override;
    bool Interact(TItemInfo* hand1, TItemInfo* hand2, bool testOnly) override;
};
