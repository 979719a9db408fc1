#pragma once

#include <cstdint>

// The counters of one story level behind the level's customer and chain reports: chains by
// length, colour bonuses, and how the customers left. Made on first use, deleted at shutdown.
class TStatistics {
public:
    static constexpr int kComboClasses = 5;  // chain length 2 to 6
    static constexpr int kColours = 5;       // colours 1 to 5
    static constexpr int kColourSizes = 4;

    static TStatistics* Get();
    static void Destroy();

    virtual ~TStatistics() = default;
    TStatistics(const TStatistics&) = delete;
    TStatistics& operator=(const TStatistics&) = delete;

    // `k` is the chain length less 2; a class outside 0 to 4 is not counted.
    void AddDeliverCombo(int k);
    void AddPayCombo(int k);
    void AddClearCombo(int k);
    // Sizes of 4 and more, and colours outside 1 to 5, are not counted.
    void AddColorCombo(int colour, int size);
    // A mood outside 0 to 10 counts with moods 1 and 2.
    void AddCustomerExit(bool fromQueue, int mood);
    void SetLevel(int level) { mLevel = level; }
    // Zeroes every counter but the level number.
    void Reset();
    // The level's customer and chain reports, then Reset.
    void Report();

    int32_t mDeliverCombos[kComboClasses] = {};
    int32_t mPayCombos[kComboClasses] = {};
    int32_t mClearCombos[kComboClasses] = {};
    int32_t mColorCombos[kColours][kColourSizes] = {};
    int32_t mLevel = 0;
    int32_t mCustomersTotal = 0;
    int32_t mLostFromQueue = 0;
    int32_t mLeftFromTableMood0 = 0;
    int32_t mMood1To2 = 0;
    int32_t mMood3To4 = 0;
    int32_t mMood5To6 = 0;
    int32_t mMood7To8 = 0;
    int32_t mMood9To10 = 0;

private:
    TStatistics() = default;
    void ReportCustomers();
    void ReportCombos();
};
