/*
 * Tests the studio crowd: its singleton built from the current restaurant and level, its
 * spectators and their reaction states, the applause sound paths, and the hats thrown over the
 * audience. The fixture creates a user and sets restaurant 5, level 1. UseCrowd installs a crowd
 * config as an asset so that the next TBWFXCrowd::Get builds its spectators from it. Spectators
 * and hats are reached through static live lists, so teardown clears them along with the crowd
 * singleton.
 */
#include <set>
#include <string>
#include <vector>

#include "engine/files/assetindex.h"
#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/sprite.h"
#include "game/app/userdata.h"
#include "game/app/userprofilemanager.h"
#include "game/sim/bezierfunctionset.h"
#include "game/sim/bwfxcrowd.h"
#include "game/sim/bwfxhat.h"
#include "game/sim/bwfxhumanofcrowd.h"
#include "tests/game/sim/fxtest.h"

namespace {

// Two spectators inside the hat band (x 300 and 400) and two outside (100 and 700).
const char* const kCrowd =
    "<crowd combo2=\"0.1\" combo6=\"0.6\" goal=\"1\" expert=\"0\">"
    "<small hat_min_x=\"250\" hat_max_x=\"550\"><h x=\"100\" y=\"500\" type=\"1\"/><h x=\"300\" y=\"500\" type=\"2\"/>"
    "<h x=\"400\" y=\"520\" type=\"3\"/><h x=\"700\" y=\"520\" type=\"4\"/></small>"
    "<medium hat_min_x=\"0\" hat_max_x=\"800\"><h x=\"1\" y=\"2\" type=\"1\"/></medium></crowd>";

class CrowdTest : public fxtest::FXTest {
protected:
    CrowdTest()
    {
        TUserProfileManager::Create()->CreateNewUser("Ann");
        // Restaurant 5, level 1 is the default setting. Tests change it with InStudio before the
        // crowd is first built, or, to leave the studio, after it exists.
        InStudio(5, 1);
    }
    ~CrowdTest() override
    {
        TBWFXHumanOfCrowd::DeleteAll();
        TBWFXCrowd::Destroy();
        TBWFXHat::DeleteAll();
    }

    static void InStudio(uint32_t restaurant, uint32_t level)
    {
        TUserData::Get()->mRestaurant = restaurant;
        TUserData::Get()->mRestaurantLevel = level;
    }
    void UseCrowd(const char* xml)
    {
        // The asset path carries the 5 of the studio restaurant. The length leaves out the
        // terminating null, and the cache is cleared so the preload parses the new text rather
        // than an earlier copy.
        AssetIndexAdd("config/5/crowd.xml", xml, static_cast<int>(std::char_traits<char>::length(xml)));
        resources->ClearXmlCache();
        resources->PreloadConfigFiles();
    }
    static std::vector<TBWFXHumanOfCrowd*> Spectators()
    {
        std::vector<TBWFXHumanOfCrowd*> all;
        TBWFXHumanOfCrowd::ForEach([&all](TBWFXHumanOfCrowd* human) { all.push_back(human); });
        return all;
    }
    static TBWFXHumanOfCrowd* At(float x)
    {
        // Positions are compared exactly, which works because kCrowd gives whole-number x values.
        // A miss returns nullptr, and callers dereference it without a check.
        for (TBWFXHumanOfCrowd* human : Spectators())
            if (human->GetPosition().x == x)
                return human;
        return nullptr;
    }
    // Every spectator applauding: ready, then its pre-applause ends.
    static void AllApplaud()
    {
        TBWFXCrowd::Get()->ReactToGoal();
        for (TBWFXHumanOfCrowd* human : Spectators()) {
            // Outside the hat band the goal chance is below one, so React is called again until
            // the spectator is getting ready. The loop has no limit.
            while (human->GetState() != TBWFXHumanOfCrowd::kAboutToApplaud)
                human->React();
            EndAnimation(human);
        }
    }
    static void EndAnimation(TBWFXHumanOfCrowd* human)
    {
        // Stopping the sprite and then updating makes the spectator treat its animation as
        // finished and move on: about to applaud, then applauding, then standing.
        human->GetSprite()->Stop();
        human->Update();
    }
};

TEST_F(CrowdTest, AudienceSizeFollowsTheLevel)
{
    struct Case {
        uint32_t level;
        size_t spectators;
        const char* big;
        const char* chain4;
    };
    // The spectator count and applause set change between levels 4 and 5 and between 8 and 9. Each
    // boundary is covered from both sides.
    for (const Case& c : {Case{1, 6, "audio/sfx/game/applause13.ogg", "audio/sfx/game/applause12.ogg"},
                          Case{4, 6, "audio/sfx/game/applause13.ogg", "audio/sfx/game/applause12.ogg"},
                          Case{5, 9, "audio/sfx/game/applause23.ogg", "audio/sfx/game/applause22.ogg"},
                          Case{8, 9, "audio/sfx/game/applause23.ogg", "audio/sfx/game/applause22.ogg"},
                          Case{9, 12, "audio/sfx/game/applause33.ogg", "audio/sfx/game/applause32.ogg"}}) {
        InStudio(5, c.level);
        // Only the side effect matters here: the first Get builds the crowd and spawns its
        // spectators.
        TBWFXCrowd::Get();
        EXPECT_EQ(TBWFXHumanOfCrowd::GetLiveCount(), c.spectators) << c.level;
        EXPECT_EQ(std::string(TBWFXCrowd::ApplauseSound(3).CStr()), c.big) << c.level;
        EXPECT_EQ(std::string(TBWFXCrowd::ChainApplauseSound(4).CStr()), c.chain4) << c.level;
        // Deleting and destroying on each pass makes the next Get rebuild the crowd for the new
        // level.
        TBWFXHumanOfCrowd::DeleteAll();
        TBWFXCrowd::Destroy();
    }
}

TEST_F(CrowdTest, ChainApplauseGrowsWithTheChain)
{
    // Indexed by chain minus 2. Chain 4 picks "2", giving applause12. The digit after "applause"
    // is the level-1 audience set.
    const char* const strengths[] = {"1", "1", "2", "2", "3", "3", "3", "3"};
    for (int chain = 2; chain <= 9; ++chain)
        EXPECT_EQ(std::string(TBWFXCrowd::ChainApplauseSound(chain).CStr()),
                  std::string("audio/sfx/game/applause1") + strengths[chain - 2] + ".ogg") << chain;
}

TEST_F(CrowdTest, ReactionsUseTheChanceOfTheirEvent)
{
    UseCrowd(kCrowd);
    TBWFXCrowd* crowd = TBWFXCrowd::Get();
    ASSERT_EQ(TBWFXHumanOfCrowd::GetLiveCount(), 4u);
    crowd->ReactToChain(9);
    EXPECT_FLOAT_EQ(crowd->GetCurrentChance(), 0.6f);  // a chain of 6
    crowd->ReactToChain(2);
    EXPECT_FLOAT_EQ(crowd->GetCurrentChance(), 0.1f);
    // The current chance is scaled by position: 0.1 × 1.1 = 0.11 inside the band, 0.1 × 0.7 = 0.07
    // outside.
    EXPECT_FLOAT_EQ(crowd->ReactChance(300), 0.11f);
    EXPECT_FLOAT_EQ(crowd->ReactChance(250), 0.11f);  // the band's edges are inside
    EXPECT_FLOAT_EQ(crowd->ReactChance(551), 0.07f);
    crowd->ReactToExpert();
    // The expert value of 0 in kCrowd becomes the current chance.
    EXPECT_EQ(crowd->GetCurrentChance(), 0.0f);

    crowd->ReactToGoal();  // 1.1 inside the band: always; 0.7 outside: not always
    int outsideReactions = 0;
    // Two outside spectators over 40 rounds give at most 80 reactions. Each reacts with chance
    // 0.7, so both bounds fail only with negligible probability.
    for (int round = 0; round < 40; ++round) {
        for (TBWFXHumanOfCrowd* human : Spectators())
            EndAnimation(human), EndAnimation(human);  // back to standing
        crowd->ReactToGoal();
        EXPECT_EQ(At(300)->GetState(), TBWFXHumanOfCrowd::kAboutToApplaud);
        EXPECT_EQ(At(400)->GetState(), TBWFXHumanOfCrowd::kAboutToApplaud);
        outsideReactions += (At(100)->GetState() == TBWFXHumanOfCrowd::kAboutToApplaud) +
                            (At(700)->GetState() == TBWFXHumanOfCrowd::kAboutToApplaud);
    }
    EXPECT_GT(outsideReactions, 0);
    EXPECT_LT(outsideReactions, 80);
}

TEST_F(CrowdTest, SpectatorStandsReadiesApplaudsAndStandsAgain)
{
    UseCrowd(kCrowd);
    TBWFXCrowd::Get()->ReactToGoal();
    TBWFXHumanOfCrowd* human = At(300);
    ASSERT_EQ(human->GetState(), TBWFXHumanOfCrowd::kAboutToApplaud);
    TBWFXCrowd::Get()->ReactToGoal();  // already getting ready: nothing changes
    EXPECT_EQ(human->GetState(), TBWFXHumanOfCrowd::kAboutToApplaud);
    EndAnimation(human);
    EXPECT_EQ(human->GetState(), TBWFXHumanOfCrowd::kApplauding);
    TBWFXCrowd::Get()->ReactToGoal();  // applauding: the applause starts over
    EXPECT_EQ(human->GetState(), TBWFXHumanOfCrowd::kApplauding);
    EndAnimation(human);
    EXPECT_EQ(human->GetState(), TBWFXHumanOfCrowd::kStanding);
}

TEST_F(CrowdTest, NothingHappensOutsideTheStudio)
{
    UseCrowd(kCrowd);
    TBWFXCrowd* crowd = TBWFXCrowd::Get();
    // Everyone applauds first, so the final loop shows that the calls below left the states alone.
    AllApplaud();
    // The crowd object still exists, but the restaurant no longer counts as the studio.
    InStudio(2, 1);
    EXPECT_FALSE(TBWFXCrowd::IsStudio());
    const float chance = crowd->GetCurrentChance();
    crowd->ReactToExpert();
    crowd->ReactToChain(6);
    crowd->LaunchHats(7);
    crowd->PlayChainApplause(6);
    crowd->PlayBigApplause();
    EXPECT_EQ(crowd->GetCurrentChance(), chance);
    EXPECT_EQ(crowd->GetHatsToThrow(), 0);
    EXPECT_EQ(TBWFXHat::GetLiveCount(), 0u);
    for (TBWFXHumanOfCrowd* human : Spectators())
        EXPECT_EQ(human->GetState(), TBWFXHumanOfCrowd::kApplauding);
}

TEST_F(CrowdTest, OnlyApplaudingSpectatorsThrowHatsAndAtMostSevenFly)
{
    UseCrowd(kCrowd);
    TBWFXCrowd* crowd = TBWFXCrowd::Get();
    // Zero, negative and positive requests while nobody applauds all leave the sky empty.
    crowd->LaunchHats(0);
    crowd->LaunchHats(-3);
    crowd->LaunchHats(5);  // everybody stands
    EXPECT_EQ(TBWFXHat::GetLiveCount(), 0u);

    AllApplaud();
    int launched = 0;
    // No frames pass, so launched hats stay alive. Each call's leftover in GetHatsToThrow tells
    // how many of its three went up.
    for (int round = 0; round < 10; ++round) {
        crowd->LaunchHats(3);
        launched += 3 - crowd->GetHatsToThrow();
        EXPECT_EQ(static_cast<int>(TBWFXHat::GetLiveCount()), crowd->GetHatsInTheAir());
        EXPECT_LE(crowd->GetHatsInTheAir(), 7);
    }
    EXPECT_EQ(launched, crowd->GetHatsInTheAir());
    EXPECT_GT(launched, 0);

    const int flying = crowd->GetHatsInTheAir();
    // Hats built directly count toward GetHatsInTheAir, as the next test also shows. This fills
    // the sky up to six.
    for (int k = flying; k < 6; ++k)
        new TBWFXHat("restaurants/5/interior/hat_1", TVec2(400, 500), "config/curves/fx_hat_1.xml", 0, 0);
    crowd->LaunchHats(1);
    EXPECT_TRUE(crowd->GetHatsInTheAir() == 7 || crowd->GetHatsToThrow() == 1);  // a seventh may still go
    for (int k = crowd->GetHatsInTheAir(); k < 7; ++k)
        new TBWFXHat("restaurants/5/interior/hat_1", TVec2(400, 500), "config/curves/fx_hat_1.xml", 0, 0);
    // With seven already flying, none of the five can go, and all of them stay pending.
    crowd->LaunchHats(5);
    EXPECT_EQ(TBWFXHat::GetLiveCount(), 7u);
    EXPECT_EQ(crowd->GetHatsToThrow(), 5);
}

TEST_F(CrowdTest, HatsLandOverTheAudience)
{
    UseCrowd(kCrowd);
    TBWFXCrowd::Get();
    struct Case {
        float x;
        int direction;
        std::set<int> allowed;
    };
    // Near the left end a leftward request becomes 0 or 1, and near the right a rightward one
    // becomes -1 or 0. In the middle the requested direction is kept. Thirty hats per case let
    // every random outcome show up in the set.
    for (const Case& c : {Case{100, -1, {0, 1}}, Case{700, 1, {-1, 0}}, Case{400, -1, {-1}}, Case{400, 1, {1}}}) {
        std::set<int> seen;
        for (int k = 0; k < 30; ++k)
            seen.insert((new TBWFXHat("restaurants/5/interior/hat_1", TVec2(c.x, 500), "config/curves/fx_hat_1.xml",
                                      c.direction, 0))->GetDirection());
        EXPECT_EQ(seen, c.allowed) << c.x << " " << c.direction;
        TBWFXHat::DeleteAll();
    }
}

TEST_F(CrowdTest, HatWaitsThenFliesSpinningAndLands)
{
    UseCrowd(kCrowd);
    TBWFXCrowd* crowd = TBWFXCrowd::Get();
    // The hat stays at its start for the first ten frames, then follows the off_x and off_y curves
    // of its config from the start point.
    auto* hat = new TBWFXHat("restaurants/5/interior/hat_2", TVec2(400, 500), "config/curves/fx_hat_2.xml", 1, 0.49f);
    EXPECT_EQ(crowd->GetHatsInTheAir(), 1);
    EXPECT_EQ(hat->GetSprite()->GetLayer(), 999);
    const TVec2 start = Position(*hat->GetSprite());
    auto frame = [this]() {
        Tick();
        TBWFXHat::ForEach([](TBWFXHat* fx) { fx->Update(); });
        // Flushing after the updates removes finished hats, which lets the live count fall to
        // zero.
        TBWFXHat::Flush();
    };
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(Position(*hat->GetSprite()), start);
    const TMat3 before = hat->GetSprite()->params.transform;
    for (int i = 0; i < 6; ++i)
        frame();
    TBezierFunctionSet* curve = resources->GetCurveSet("config/curves/fx_hat_2.xml");
    ASSERT_NE(curve, nullptr);
    EXPECT_NEAR(Position(*hat->GetSprite()).x, 400 + curve->GetValue("off_x", 0.3f, 0), 0.01f);
    EXPECT_NEAR(Position(*hat->GetSprite()).y, 500 + curve->GetValue("off_y", 0.3f, 0), 0.01f);
    EXPECT_NE(hat->GetSprite()->params.transform[0].x, before[0].x);  // turned a little more each frame
    // Up to forty more frames for the hat to land and remove itself. The in-air count must drop
    // with it.
    for (int i = 0; i < 40 && TBWFXHat::GetLiveCount() > 0; ++i)
        frame();
    EXPECT_EQ(TBWFXHat::GetLiveCount(), 0u);
    EXPECT_EQ(crowd->GetHatsInTheAir(), 0);
}

TEST_F(CrowdTest, NextStudioLevelGetsANewAudience)
{
    UseCrowd(kCrowd);
    // The reaction before destruction must not carry over: the rebuilt crowd starts at chance 0
    // with everyone standing.
    TBWFXCrowd::Get()->ReactToGoal();
    TBWFXHumanOfCrowd::DeleteAll();
    TBWFXCrowd::Destroy();
    TBWFXCrowd* crowd = TBWFXCrowd::Get();
    EXPECT_EQ(crowd->GetCurrentChance(), 0.0f);
    EXPECT_EQ(TBWFXHumanOfCrowd::GetLiveCount(), 4u);
    for (TBWFXHumanOfCrowd* human : Spectators())
        EXPECT_EQ(human->GetState(), TBWFXHumanOfCrowd::kStanding);
}

}  // namespace
