// Whole levels of the sample set played by the scripted player through the level's mouse input
// alone: customers seated, orders taken, cooked, served, paid and tables cleared, with the score,
// the log and the repeatability of a run checked.
#include <algorithm>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/audiomanager.h"
#include "game/app/resourcemanager.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwscoresys.h"
#include "tests/game/sim/herotest.h"
#include "tests/game/sim/scriptedplayer.h"

namespace {

constexpr float kGameFrame = 1.0f / 30;

struct Outcome {
    int score = 0;
    int seatings = 0;
    int clicks = 0;
    int payments = 0;
    int servings = 0;
    int cookings = 0;
    std::map<int, int> served;
    int chili = 0;
    bool goalReached = false;
    bool finished = false;
    std::vector<std::string> trace;
};

class ScriptedGameTest : public herotest::HeroTest {
public:
    ScriptedGameTest()
    {
        TAudioManager::Create();
        TBWScoreSys::Create()->Load();
    }
    ~ScriptedGameTest() override
    {
        TBWScoreSys::Destroy();
        TAudioManager::Destroy();
    }

    // The level by its number, in a story game (mode 0) or an endless one, for a player just
    // made, with everything the loader brings, played for the given game time or to its end.
    Outcome Play(int number, int mode, float seconds)
    {
        TUserProfileManager::Create()->CreateNewUser("Ann");
        TUserProfileManager::Get()->SetCurrentGameMode(mode);
        Data().SetCurrLevelNum(number);
        // As the game loop does at a level's start: the restaurant's prices, the chains from one.
        TBWScoreSys::Get()->Load();
        TResourceManager* resources = TResourceManager::Get();
        resources->PreloadGameTextures();
        while (!resources->GetPendingLoads().empty())
            resources->LoadStep();
        // The loader reports its progress to a loading screen this fixture has not: the log
        // starts afresh with the level.
        LogInit(dir.Path().c_str());
        TBWLevel level;
        scripted::ScriptedPlayer player(level);
        EXPECT_TRUE(player.IsReady());
        Outcome outcome;
        if (!player.IsReady())
            return outcome;
        for (float t = 0; t < seconds && !level.IsFinished(); t += kGameFrame) {
            player.Step();
            level.Update(kGameFrame);
        }
        outcome.score = static_cast<int>(Data().GetLevelScore());
        outcome.seatings = player.GetSeatings();
        outcome.clicks = player.GetClicks();
        outcome.goalReached = level.IsGoalReached();
        outcome.finished = level.IsFinished();
        outcome.payments = player.GetPayments();
        outcome.servings = player.GetServings();
        outcome.cookings = player.GetCookings();
        outcome.trace = player.GetTrace();
        outcome.served = player.GetServed();
        outcome.chili = player.GetChiliServings();
        return outcome;
    }

    // Lines of the log that report an error.
    std::string ErrorLines() const
    {
        std::istringstream lines(LogText());
        std::string errors;
        for (std::string line; std::getline(lines, line);) {
            if (line.find("rror") != std::string::npos || line.find("ailed") != std::string::npos)
                errors += line + "\n";
        }
        return errors;
    }
};

// The first click where two runs part, or empty when they made the same clicks at the same
// frames with the same score.
std::string Parting(const Outcome& first, const Outcome& second)
{
    const size_t common = std::min(first.trace.size(), second.trace.size());
    for (size_t k = 0; k < common; ++k) {
        if (first.trace[k] != second.trace[k])
            return "click " + std::to_string(k) + ": " + first.trace[k] + " | " + second.trace[k];
    }
    if (first.trace.size() != second.trace.size())
        return "clicks " + std::to_string(first.trace.size()) + " | " + std::to_string(second.trace.size());
    return first.score == second.score ? "" : "scores differ after the same clicks";
}

TEST_F(ScriptedGameTest, TheFirstLevelIsWonTheSameWayTwice)
{
    const Outcome first = Play(1, 0, 400);
    EXPECT_TRUE(first.goalReached) << "score " << first.score << " of " << Data().GetLevelGoal();
    EXPECT_GE(first.score, Data().GetLevelGoal());
    EXPECT_GE(first.seatings, 10);
    EXPECT_GE(first.servings, 10);
    EXPECT_GE(first.cookings, 3) << "the level's dishes of the left station";
    EXPECT_GE(first.payments, 10);
    EXPECT_EQ(ErrorLines(), "");

    const Outcome second = Play(1, 0, 400);
    EXPECT_EQ(second.score, first.score);
    EXPECT_EQ(Parting(first, second), "");
}

int Served(const Outcome& outcome, std::initializer_list<int> codes)
{
    int count = 0;
    for (int code : codes)
        count += outcome.served.count(code) ? outcome.served.at(code) : 0;
    return count;
}

int ServedDishes(const Outcome& outcome)
{
    int count = 0;
    for (const auto& [code, times] : outcome.served)
        count += code > 100 ? times : 0;
    return count;
}

// Minutes of the level: the player keeps seating, serving and earning with no error logged, and a
// second run makes the same clicks and earns exactly the same.
Outcome PlayMinutesTwice(ScriptedGameTest& test, int number, int mode, float seconds)
{
    const Outcome first = test.Play(number, mode, seconds);
    EXPECT_GE(first.seatings, 8);
    EXPECT_GE(first.payments, 6);
    EXPECT_GT(first.score, 1500);
    EXPECT_FALSE(first.finished);
    EXPECT_EQ(test.ErrorLines(), "");
    const Outcome second = test.Play(number, mode, seconds);
    EXPECT_EQ(second.score, first.score);
    EXPECT_EQ(Parting(first, second), "");
    return first;
}

// A level of restaurant 5 with a chili station: in three minutes the player serves from every
// station its guests need.
TEST_F(ScriptedGameTest, ARestaurantFiveLevelPlaysThreeMinutesTheSameWayTwice)
{
    const Outcome first = PlayMinutesTwice(*this, TUserData::kLevelsPerRestaurant * 4 + 3, 0, 180);
    EXPECT_GE(Served(first, {7, 8}), 1) << "a smoothie";
    EXPECT_GE(Served(first, {9}), 1) << "a dessert";
    EXPECT_GE(Served(first, {3}), 1) << "a donut";
    EXPECT_GE(Served(first, {6}), 1) << "a coffee";
    EXPECT_GE(Served(first, {10, 11}), 1) << "the cook's dishes";
    EXPECT_GE(ServedDishes(first), 2);
    EXPECT_GE(first.chili, 1);
}

TEST_F(ScriptedGameTest, AnEndlessGamePlaysTwoMinutesTheSameWayTwice)
{
    const Outcome first = PlayMinutesTwice(*this, TUserData::kLevelsPerRestaurant * 4 + 1, 1, 120);
    EXPECT_GE(Served(first, {4, 5}), 1) << "a yoghurt";
    EXPECT_GE(ServedDishes(first), 3);
}

}  // namespace
