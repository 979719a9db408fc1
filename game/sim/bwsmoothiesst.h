#pragma once

#include "game/sim/bwspritest.h"

// The smoothie machine: the heroine puts a fruit in, it blends for a configured time and offers
// the smoothie of that fruit until she takes it. Either machine of a pair makes either smoothie;
// a doubled pair blends faster.
class TBWSmoothiesSt : public TBWSpriteSt {
public:
    enum { kEmpty = 0, kWorking = 1, kReady = 2 };

    // 101 for a single machine, 201 and 202 for a pair.
    explicit TBWSmoothiesSt(int stationNumber);

    int GetType() override { return 15; }
    void Init() override;
    void Update(float dt) override;
    // Ready: the smoothie was taken, whatever comes with it. Empty: takes a fruit and starts.
    bool SetItem(TItemInfo item) override;
    // Takes the first fruit of the two hands while empty.
    bool Interact(TItemInfo* hand1, TItemInfo* hand2, bool testOnly) override;

    void SetState(int state);
    // The machine an endless upgrade replaced goes on in this one.
    void CopyStateFrom(const TBWSmoothiesSt& source);

    int GetState() const { return mState; }
    int GetProduct() const { return mProduct; }
    int GetStationNumber() const { return mStationNumber; }
    float GetFillTime() const { return mFillTime; }
    float GetCountdown() const { return mCountdown; }

private:
    int mState = kEmpty;
    int mProduct = 0;
    int mStationNumber;
    float mFillTime = 0;
    float mCountdown = 0;
    float mUpgradeTimeDecrease = 0;
};
