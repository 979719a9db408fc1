#include <cstring>
#include <functional>

#include "engine/files/assetindex.h"
#include "game/app/utils.h"
#include "game/sim/bwflytext.h"
#include "game/sim/bwfxcrowd.h"
#include "game/sim/bwfxhat.h"
#include "game/sim/bwfxhumanofcrowd.h"
#include "game/sim/bwgameloop.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwscoresys.h"
#include "tests/game/sim/simtest.h"

namespace {

// Everybody sits in the hat band and every event makes everybody react.
const char* const kEager =
    "<crowd combo2=\"1\" combo3=\"1\" combo4=\"1\" combo5=\"1\" combo6=\"1\" goal=\"1\" expert=\"1\">"
    "<small hat_min_x=\"0\" hat_max_x=\"800\"><h x=\"300\" y=\"500\" type=\"1\"/><h x=\"500\" y=\"500\" type=\"2\"/>"
    "</small></crowd>";

// What the score system, the level and the game loop tell the studio audience.
class AudienceReportsTest : public simtest::SimTest {
protected:
    AudienceReportsTest()
    {
        AssetIndexAdd("config/5/crowd.xml", kEager, static_cast<int>(std::strlen(kEager)));
        TResourceManager::Get()->ClearXmlCache();
        TResourceManager::Get()->PreloadConfigFiles();
        TBWScoreSys::Create()->Load();
    }
    ~AudienceReportsTest() override
    {
        TBWScoreSys::Destroy();
        TBWFlyText::DeleteAll();  // the score's messages outlive a test without a level
        TBWFXHumanOfCrowd::DeleteAll();
        TBWFXCrowd::Destroy();
        TBWFXHat::DeleteAll();
    }

    // Restaurant 5's first level, or restaurant 1's.
    void InStudio(bool studio) { Data().SetCurrLevelNum(studio ? 41 : 1); }
    static int Ready()
    {
        int ready = 0;
        TBWFXHumanOfCrowd::ForEach([&ready](TBWFXHumanOfCrowd* human) {
            ready += human->GetState() != TBWFXHumanOfCrowd::kStanding;
        });
        return ready;
    }
};

TEST_F(AudienceReportsTest, AChainOfDeliveriesIsApplaudedOnlyInTheStudio)
{
    for (bool studio : {false, true}) {
        InStudio(studio);
        TBWScoreSys::Destroy();
        TBWScoreSys::Create()->Load();  // a new level, a new chain
        TBWScoreSys::Get()->OnDeliver(TVec2(100, 100), false, false);
        EXPECT_EQ(Ready(), 0);
        TBWScoreSys::Get()->OnDeliver(TVec2(100, 100), false, false);
        EXPECT_EQ(TBWFXHumanOfCrowd::GetLiveCount(), studio ? 2u : 0u) << "never built outside the studio";
        EXPECT_EQ(Ready(), studio ? 2 : 0);
    }
}

// A run of payments, of cleared tables or of one colour is a chain as much as deliveries are.
TEST_F(AudienceReportsTest, RunsOfPaymentsClearingsAndColoursAreApplaudedToo)
{
    InStudio(true);
    const TVec2 at(100, 100);
    struct Case {
        const char* name;
        std::function<void(TBWScoreSys&, int)> event;  // the n-th of a run
    } cases[] = {
        {"pay", [at](TBWScoreSys& score, int) { score.OnPay(at, 10, 5); }},
        {"clear", [at](TBWScoreSys& score, int) { score.OnClear(at); }},
        {"colour", [at](TBWScoreSys& score, int n) { score.OnColourMatch(1, n, at); }},
    };
    for (const Case& c : cases) {
        TBWFXHumanOfCrowd::DeleteAll();
        TBWFXCrowd::Destroy();
        TBWScoreSys::Create()->Load();
        for (int n = 1; n <= 2; ++n) {
            c.event(*TBWScoreSys::Get(), n);
            EXPECT_EQ(Ready(), n > 1 ? 2 : 0) << c.name << " " << n;
        }
    }
}

TEST_F(AudienceReportsTest, TheGoalIsApplauded)
{
    InStudio(true);
    Data().mGoal = 100;
    Data().mExpert = 200;
    TBWLevel level;
    Data().GetWorkingRecord().mLevelScore = 150;
    level.Update(0);
    EXPECT_EQ(Ready(), 2);
    EXPECT_EQ(static_cast<int>(TBWFXHat::GetLiveCount()), TBWFXCrowd::Get()->GetHatsInTheAir());
}

TEST_F(AudienceReportsTest, TheWinKeyCheersInTheStudio)
{
    TUtils::Create(script.GetState());
    {
        InStudio(true);
        TBWGameLoop loop;
        loop.StartLevel();
        simtest::GrantCheats();
        EXPECT_TRUE(loop.OnKeyDown('A', 0));
        EXPECT_EQ(Ready(), 2);
    }
    TUtils::Destroy();
}

}  // namespace
