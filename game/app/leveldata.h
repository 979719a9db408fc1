#pragma once

#include <cstdint>

// One story level's record of the player: the upgrades bought for it, its results and its
// customer counts. The same record serves as the template, the working records and the stored
// records of the user data.
class TLevelData {
public:
    static constexpr int kUpgradeCount = 35;

    TLevelData();
    virtual ~TLevelData() = default;
    TLevelData(const TLevelData&) = default;
    TLevelData& operator=(const TLevelData&) = default;

    // The record's profile keys, in the order they are saved: the customer counts, the upgrades,
    // the counters level, the scores and the expert flag. A loaded value above `maxValue`
    // (compared unsigned, so negatives too) is refused.
    struct TKey {
        const char* name;
        uint32_t maxValue;
    };
    static constexpr int kKeyCount = 42;
    static const TKey& GetKey(int index);
    int32_t GetKeyValue(int index) const;
    void SetKeyValue(int index, int32_t value);

    // Copies what a level starts from (upgrades, counters, allowance); results and counts stay.
    void Assign(const TLevelData& source);

    int32_t mUpgrades[kUpgradeCount];  // in the order of the "upg" profile keys
    int32_t mSimulationCounter = 0;
    int32_t mCountersLevel = 1;
    uint32_t mLevelScore = 0;
    uint32_t mBestScore = 0;
    int32_t mEndlessAllowance = 0;
    int32_t mExpertFlag = 0;
    int32_t mCustomersTotal = 0;
    int32_t mCustomersLostOnTable = 0;
    int32_t mCustomersLostOnQueue = 0;
    int32_t mCustomersServed = 0;
};
