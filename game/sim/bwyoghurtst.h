#pragma once

#include "game/sim/bwspritest.h"

// The yoghurt machine: a visit starts it, it works for a configured time and then offers its
// yoghurt in a burst of snowflakes until the heroine takes it. The first machine of a level makes
// one yoghurt, the second the other.
class TBWYoghurtSt : public TBWSpriteSt {
public:
    enum { kEmpty = 0, kWorking = 1, kReady = 2 };

    // 101 for a single machine, 201 and 202 for a pair; the product is 4 or 5.
    TBWYoghurtSt(int stationNumber, int product);

    int GetType() override { return 16; }
    void Init() override;
    void Update(float dt) override;
    // Starts an empty machine and empties a ready one, whatever is handed over.
    bool SetItem(TItemInfo item) override;
    // Only an empty machine is worked; the hands are not touched.
    bool Interact(TItemInfo* hand1, TItemInfo* hand2, bool testOnly) override;

    void SetState(int state);

    int GetState() const { return mState; }
    int GetProduct() const { return mProduct; }
    float GetCountdown() const { return mCountdown; }

private:
    void BurstSnowflakes();

    int mState = kEmpty;
    int mProduct;
    int mStationNumber;
    float mWorkTime = 0;
    float mCountdown = 0;
};
