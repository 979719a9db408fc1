/*
 * Tests for the game's resource manager over the sample assets: where parsed XML documents and
 * curve sets come from, which textures and animations a game preload queues for each restaurant,
 * and how the load step drains the queue while reporting progress to a script. Each test gets a
 * freshly created manager, which the base fixture destroys afterwards.
 */
#include "game/app/resourcemanager.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "game/sim/bezierfunctionunion.h"
#include "tests/game/app/gametest.h"

namespace {

using gametest::GameTest;

class ResourceTest : public GameTest {
protected:
    ResourceTest() : resources(TResourceManager::Create()) {}

    // True only when the name is pending and is queued as exactly the given kind.
    bool Queued(const char* name, int kind) const
    {
        auto found = resources->GetPendingLoads().find(name);
        return found != resources->GetPendingLoads().end() && found->second == kind;
    }
    // Matches any pending name that starts with the prefix and contains the part; an empty part
    // accepts every name under the prefix.
    bool AnyQueued(const std::string& prefix, const std::string& part) const
    {
        for (const auto& [name, kind] : resources->GetPendingLoads()) {
            std::string text = name.CStr();
            if (text.rfind(prefix, 0) == 0 && text.find(part) != std::string::npos)
                return true;
        }
        return false;
    }
    // The user data must exist before the restaurant is set on it, so the profile manager is
    // created on first use.
    void PreloadGameFor(uint32_t restaurant)
    {
        if (!TUserData::Get())
            TUserProfileManager::Create();
        TUserData::Get()->mRestaurant = restaurant;
        resources->PreloadGameTextures();
    }
    // Reads back the numbers that the script's SetProgress appended to gProgress, separated by
    // spaces.
    std::vector<int> Progress()
    {
        std::vector<int> out;
        std::istringstream in(Eval("gProgress"));
        for (int value; in >> value;)
            out.push_back(value);
        return out;
    }

    TResourceManager* resources;
};

TEST_F(ResourceTest, DocumentsComeFromTheCachesOnly)
{
    EXPECT_NE(resources->GetXml("config/levels/pack1.xml"), nullptr);
    EXPECT_NE(resources->GetXml("config/items.xml"), nullptr);  // missing: an empty document
    // A second lookup of a missing pack gives null again.
    EXPECT_EQ(resources->GetXml("config/levels/pack6.xml"), nullptr);
    EXPECT_EQ(resources->GetXml("config/levels/pack6.xml"), nullptr);

    resources->ClearXmlCache();
    EXPECT_EQ(resources->GetXml("config/sounds.xml"), nullptr);
    EXPECT_NE(resources->GetXml("config/levels/endless_pack.xml"), nullptr);
    // The clear empties the cache, so the sound table is absent until the configuration files are
    // preloaded again.
    resources->PreloadConfigFiles();
    EXPECT_NE(resources->GetXml("config/sounds.xml"), nullptr);

    const char* curves = "config/curves/fx_note.xml";
    ASSERT_NE(resources->GetCurveSet(curves), nullptr);
    // The player and the manager share one curve set for the file.
    std::unique_ptr<TBezierFunctionUnion> player(TBezierFunctionUnion::Create(curves));
    EXPECT_EQ(player->GetSet(), resources->GetCurveSet(curves));
    EXPECT_EQ(resources->GetCurveSet("config/curves/fx_none.xml"), nullptr);
}

TEST_F(ResourceTest, GamePreloadsFollowTheRestaurant)
{
    PreloadGameFor(5);
    EXPECT_TRUE(Queued("restaurants/1/objects/main_left/station101", TResourceManager::kTextureKind));
    EXPECT_TRUE(Queued("restaurants/1/chairs/chair_red01", TResourceManager::kAnimationKind));
    EXPECT_TRUE(Queued("restaurants/5/interior/tv", TResourceManager::kTextureKind));
    EXPECT_TRUE(Queued("restaurants/5/interior/crowd", TResourceManager::kAnimationKind));
    EXPECT_TRUE(Queued("comics/comic_6_2", TResourceManager::kTextureKind));
    EXPECT_TRUE(Queued("restaurants/common/items/dirty_plate01", TResourceManager::kAnimationKind));
    // Restaurant 5's own chairs are not queued; restaurant 1's are.
    EXPECT_FALSE(AnyQueued("restaurants/5/chairs/", ""));

    PreloadGameFor(3);
    EXPECT_EQ(resources->GetCustomerTypes(), (std::vector<int>{1, 7, 8, 9, 5, 6}));
    for (const char* folder : {"customers/08/flirt", "customers/09/flirt_mask", "customers/evil_note",
             "customers/07/legs", "comics/comic_4_1"})
        EXPECT_TRUE(AnyQueued(folder, "")) << folder;
    EXPECT_FALSE(AnyQueued("customers/02/", "sit_"));

    PreloadGameFor(1);
    for (int kind = 1; kind <= 9; ++kind)
        EXPECT_FALSE(Queued(TString::Format("customers/0%d/noise", kind).CStr(), TResourceManager::kAnimationKind));
    EXPECT_TRUE(Queued("comics/comic_2_1", TResourceManager::kTextureKind));
}

// Every asset of the sample set is missing here: each is logged, dropped and counted all the same.
TEST_F(ResourceTest, TheLoadStepReportsProgressTwentyAssetsAtATime)
{
    ASSERT_TRUE(Run("gProgress = '' function SetProgress(p) gProgress = gProgress .. p .. ' ' end"));
    // With nothing pending, one step reports only 100.
    resources->LoadStep();
    EXPECT_EQ(Progress(), std::vector<int>{100});

    ASSERT_TRUE(Run("gProgress = ''"));
    resources->PreloadMenuTextures();
    int total = static_cast<int>(resources->GetPendingLoads().size());
    ASSERT_GT(total, 40);
    EXPECT_FALSE(resources->GetTexture("map/background"));
    EXPECT_TRUE(Logged("Texture asset not found: map/background"));

    resources->LoadStep();
    std::vector<int> expected;
    // The first step reports the share done before each load; with 50 pending and 20 loads a step,
    // it reports 0, 2, 4 and so on up to 38.
    for (int done = 0; done < TResourceManager::kStepLoads; ++done)
        expected.push_back(done * 100 / total);
    EXPECT_EQ(Progress(), expected);
    EXPECT_EQ(static_cast<int>(resources->GetPendingLoads().size()), total - TResourceManager::kStepLoads);

    while (!resources->GetPendingLoads().empty())
        resources->LoadStep();
    std::vector<int> all = Progress();
    // One report per asset plus the closing 100.
    ASSERT_EQ(static_cast<int>(all.size()), total + 1);
    EXPECT_EQ(all[static_cast<size_t>(total - 1)], (total - 1) * 100 / total);
    EXPECT_EQ(all.back(), 100);
}

}  // namespace
