// Every story level and each restaurant's endless game built from the sample assets the loader
// loads, run for a while, with every missing or unreadable picture, animation, sound or font that
// the log reports listed.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/app/audiomanager.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"
#include "game/app/userprofilemanager.h"
#include "game/sim/bwlevel.h"
#include "tests/game/sim/herotest.h"
#include "tests/support/assetfaults.h"

namespace {

class LevelWalkTest : public herotest::HeroTest {
protected:
    LevelWalkTest() { TAudioManager::Create(); }
    ~LevelWalkTest() override { TAudioManager::Destroy(); }

    // What the loader loads, then the level for 20 seconds of play (the first customers come).
    void Walk(const std::string& name)
    {
        // A fresh log for each: the log wraps around when it grows long.
        LogInit(dir.Path().c_str());
        TResourceManager* resources = TResourceManager::Get();
        resources->PreloadGameTextures();
        while (!resources->GetPendingLoads().empty())
            resources->LoadStep();
        {
            TBWLevel level;
            for (int i = 0; i < 200; ++i)
                level.Update(0.1f);
        }
        report += ostrand::test::AssetFaultLines(LogText(), faults, name);
    }

    std::set<std::string> faults;  // each line once, at the first level that logs it
    std::string report;
};

TEST_F(LevelWalkTest, EveryLevelAndEachEndlessGameLoadsWithNoMissingAsset)
{
    for (int level = 1; level <= TUserData::kLevelCount; ++level) {
        Data().SetCurrLevelNum(level);
        ASSERT_NE(Data().mLevelElement, nullptr) << "level " << level;
        Walk("level " + std::to_string(level));
    }
    TUserProfileManager::Get()->SetCurrentGameMode(1);
    for (int restaurant = 1; restaurant <= TUserData::kRestaurantCount; ++restaurant) {
        Data().SetCurrLevelNum(TUserData::kLevelsPerRestaurant * (restaurant - 1) + 1);
        ASSERT_EQ(Data().mRestaurant, static_cast<uint32_t>(restaurant));
        ASSERT_NE(Data().mLevelElement, nullptr) << "endless " << restaurant;
        Walk("endless " + std::to_string(restaurant));
    }
    EXPECT_TRUE(report.empty()) << "Missing or unusable:\n" << report;
}

}  // namespace
