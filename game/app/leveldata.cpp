/*
 * Backs the level record with a table of 42 profile keys and maps each key index onto a field:
 * indexes 3 to 37 address the upgrade array directly, and the rest go through a switch. A fresh
 * record owns only the first two upgrades, and Assign copies only what a level starts from.
 */
#include "game/app/leveldata.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

TLevelData::TLevelData()
{
    std::fill(std::begin(mUpgrades), std::end(mUpgrades), 0);
    mUpgrades[0] = 1;  // the heroine
    mUpgrades[1] = 1;  // the second owner
}

void TLevelData::Assign(const TLevelData& source)
{
    std::copy(std::begin(source.mUpgrades), std::end(source.mUpgrades), std::begin(mUpgrades));
    mSimulationCounter = source.mSimulationCounter;
    mCountersLevel = source.mCountersLevel;
    mEndlessAllowance = source.mEndlessAllowance;
}

namespace {

// As a key limit, the largest unsigned value lets every loaded value through, since the comparison
// is unsigned.
constexpr uint32_t kAny = UINT32_MAX;
constexpr int kFirstUpgradeKey = 3;
// 3 + 35 = 38, the first key after the upgrades ("counters"); "levelscore", "levelhighscore" and
// "expertcollected" follow as 39 to 41.
constexpr int kCountersKey = kFirstUpgradeKey + TLevelData::kUpgradeCount;

const TLevelData::TKey kKeys[TLevelData::kKeyCount] = {
    {"customerslostontable", kAny}, {"customerslostonqueue", kAny}, {"customerstotal", kAny},
    {"upgzib", 2}, {"upgvelka", 2}, {"upgcoffee", 2},
    {"upgdonut", 1}, {"upgyoghurt1", 1}, {"upgyoghurt2", 1}, {"upgdessert", 1}, {"upgsmoothie1", 1},
    {"upgsmoothie2", 1},
    {"upggarnishst1", 2}, {"upggarnishst2", 2}, {"upgmeatst1", 2}, {"upgmeatst2", 2},
    {"upgvegetplace", 1}, {"upgfruit1", 1}, {"upgfruit2", 1}, {"upgvegetprod1", 1},
    {"upgvegetprod2", 1}, {"upggarnishprod1", 1}, {"upggarnishprod2", 1}, {"upggarnishprod3", 1},
    {"upgmeatprod1", 1}, {"upgmeatprod2", 1}, {"upgmeatprod3", 1}, {"upgsouse1", 1}, {"upgsouse2", 1},
    {"upgchili", 2}, {"upgjukebox", 2},
    {"upginterior01", 1}, {"upginterior02", 1}, {"upginterior03", 1}, {"upgfloor", 1}, {"upgwall", 1},
    {"upgflamesleft", 1}, {"upgflamesright", 1},
    {"counters", 2}, {"levelscore", kAny}, {"levelhighscore", kAny}, {"expertcollected", kAny},
};

}  // namespace

const TLevelData::TKey& TLevelData::GetKey(int index)
{
    // The index is not checked, so it must lie in 0..kKeyCount-1.
    return kKeys[index];
}

int32_t TLevelData::GetKeyValue(int index) const
{
    // Example: index 5 ("upgcoffee") reads mUpgrades[5 - 3], the third upgrade.
    if (index >= kFirstUpgradeKey && index < kCountersKey)
        return mUpgrades[index - kFirstUpgradeKey];
    switch (index) {
    case 0: return mCustomersLostOnTable;
    case 1: return mCustomersLostOnQueue;
    case 2: return mCustomersTotal;
    case kCountersKey: return mCountersLevel;
    // Scores are held unsigned and pass through the signed key value by conversion; SetKeyValue
    // converts them back.
    case kCountersKey + 1: return static_cast<int32_t>(mLevelScore);
    case kCountersKey + 2: return static_cast<int32_t>(mBestScore);
    // The expert key reads 1 only when the flag is exactly 1, so any other stored value reports 0.
    default: return mExpertFlag == 1 ? 1 : 0;
    }
}

void TLevelData::SetKeyValue(int index, int32_t value)
{
    if (index >= kFirstUpgradeKey && index < kCountersKey) {
        mUpgrades[index - kFirstUpgradeKey] = value;
        return;
    }
    switch (index) {
    case 0: mCustomersLostOnTable = value; break;
    case 1: mCustomersLostOnQueue = value; break;
    case 2: mCustomersTotal = value; break;
    case kCountersKey: mCountersLevel = value; break;
    case kCountersKey + 1: mLevelScore = static_cast<uint32_t>(value); break;
    case kCountersKey + 2: mBestScore = static_cast<uint32_t>(value); break;
    // The expert value is stored as given; GetKeyValue folds it to 0 or 1 on the way out.
    default: mExpertFlag = value; break;
    }
}
