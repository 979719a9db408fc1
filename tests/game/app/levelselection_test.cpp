#include "game/app/userdata.h"

#include <string>
#include <vector>

#include "engine/files/xmlnode.h"
#include "tests/game/app/gametest.h"

namespace {

using gametest::GameTest;

class LevelSelectionTest : public GameTest {
protected:
    LevelSelectionTest()
    {
        TResourceManager::Create();
        TUserProfileManager::Create()->CreateNewUser("Ann");
    }
    TUserData& Data() { return *TUserData::Get(); }
};

// Every story level of the sample packs: its restaurant, its place in it, its elements and values.
TEST_F(LevelSelectionTest, AllFiftyStoryLevels)
{
    for (int level = 1; level <= TUserData::kLevelCount; ++level) {
        SCOPED_TRACE(level);
        Data().SetCurrLevelNum(level);
        int r = (level - 1) / 10 + 1;
        int k = level - 10 * (r - 1);
        EXPECT_EQ(Data().mRestaurant, static_cast<uint32_t>(r));
        EXPECT_EQ(Data().mRestaurantLevel, static_cast<uint32_t>(k));
        ASSERT_NE(Data().mLevelElement, nullptr);
        EXPECT_STREQ(Data().mLevelElement->GetName().CStr(), TString::Format("level%d", k).CStr());
        EXPECT_EQ(Data().mLevelPack, TResourceManager::Get()->GetXml(TString::Format("config/levels/pack%d.xml", r)));
        EXPECT_EQ(Data().mPreviousElement == nullptr, k == 1);
        ASSERT_NE(Data().mPathElement, nullptr);
        EXPECT_GT(Data().mLevelTime, 0);
        EXPECT_EQ(Data().GetLevelTime(), Data().mLevelTime);
        EXPECT_LT(Data().mMinGoal, Data().mGoal);
        EXPECT_LT(Data().mGoal, Data().mExpert);
        for (int medal = 4; medal <= 7; ++medal)
            EXPECT_EQ(Data().mMedals[medal], medal - 2 <= r ? 1 : 0) << medal;
    }
    EXPECT_EQ(Eval("GetLevelGoalStr()"), std::to_string(Data().mGoal));
}

// How hard a story level is: how close together its groups come, how many guests, and what share of
// a dish's price for each guest its goal asks for (the restaurant's prices grow from one to the next).
struct Demands {
    float spacing = 0;
    int guests = 0;
    float goalShare = 0;
    unsigned goal = 0;
    float lastArrival = 0;  // seconds after the start: the first group comes after one second
};

Demands LevelDemands(TUserData& data)
{
    Demands demands;
    std::vector<float> gaps;
    for (int n = 1;; ++n) {
        TXmlNode* line = data.mLevelElement->FindChild(TString::Format("line%d", n).CStr());
        if (!line)
            break;
        TString name;
        TXmlNode* customer = nullptr;
        line->ResetChildIterator();
        while (line->NextChild(name, customer)) {
            ++demands.guests;
            if (!customer->GetAttribute("count").IsEmpty())
                gaps.push_back(customer->GetAttribute("time").ToFloat());
        }
    }
    if (gaps.empty())
        return demands;
    float sum = 0;
    for (float gap : gaps)
        sum += gap;
    demands.spacing = sum / gaps.size();
    demands.lastArrival = 1 + sum - gaps.front();
    TXmlNode* scores = TResourceManager::Get()->GetXml(TString::Format("config/%u/scores.xml", data.mRestaurant));
    TXmlNode* prices = scores ? scores->FindChild("scores") : nullptr;
    float dish = prices ? prices->GetAttribute("dish").ToFloat() : 0;
    demands.goal = data.mGoal;
    demands.goalShare = data.mGoal / (demands.guests * dish);
    return demands;
}

// Each level is a little harder than the one before: its groups come closer together, no fewer
// guests come, and its goal is higher and asks for a larger share of what they pay; each
// restaurant's first level is easier than the tenth of the one before. The last group comes half
// a minute or more before closing, so that it can still be served (the first level's guests after
// the tutorial's pair come once it is over, which its longer time allows for).
TEST_F(LevelSelectionTest, TheStoryGetsHarderLevelByLevelAndEasesAtEachNewRestaurant)
{
    Demands before;
    for (int level = 1; level <= TUserData::kLevelCount; ++level) {
        SCOPED_TRACE(level);
        Data().SetCurrLevelNum(level);
        ASSERT_NE(Data().mLevelElement, nullptr);
        Demands now = LevelDemands(Data());
        ASSERT_GT(now.spacing, 0);
        EXPECT_LE(now.lastArrival, Data().mLevelTime - 30);
        if (level > 1 && Data().mRestaurantLevel == 1) {
            EXPECT_GT(now.spacing, before.spacing);
            EXPECT_LT(now.guests, before.guests);
            EXPECT_LT(now.goalShare, before.goalShare);
        } else if (level > 1) {
            EXPECT_LT(now.spacing, before.spacing);
            EXPECT_GE(now.guests, before.guests);
            EXPECT_GT(now.goal, before.goal);
            EXPECT_GT(now.goalShare, before.goalShare);
        }
        before = now;
    }
}

TEST_F(LevelSelectionTest, ARestaurantsFirstLevelStartsFromTheDefaultUpgrades)
{
    Data().mLevels[11].mUpgrades[2] = 2;
    Data().mLevels[11].mBestScore = 999;
    Data().mLevels[10].mUpgrades[3] = 1;
    Data().SetCurrLevelNum(11);
    EXPECT_EQ(Data().mLevels[11].mUpgrades[2], 0);
    EXPECT_EQ(Data().mLevels[11].mBestScore, 999u);
    EXPECT_EQ(Data().mStoryRecord.mUpgrades[2], 0);
    EXPECT_EQ(Data().mPreviousRecord.mUpgrades[3], 1);
    EXPECT_EQ(Data().mMedals[4], 1);

    Data().mLevels[12].mUpgrades[2] = 2;
    Data().SetCurrLevelNum(12);
    EXPECT_EQ(Data().mStoryRecord.mUpgrades[2], 2);
}

TEST_F(LevelSelectionTest, BeyondTheStoryAndZeroKeepTheCurrentLevel)
{
    Data().SetCurrLevelNum(50);
    Data().mTimeLeft = 3;
    ASSERT_TRUE(Run("SetCurrLevelNum(0)"));
    EXPECT_EQ(Data().mCurrLevel, 50u);
    EXPECT_EQ(Data().GetLevelTime(), Data().mLevelTime);
    EXPECT_EQ(Data().mMedals[TUserData::kMedalStory], 0);

    ASSERT_TRUE(Run("SetCurrLevelNum(51)"));
    EXPECT_EQ(Eval("GetCurrLevelNum()"), "50");
    EXPECT_EQ(Data().mMedals[TUserData::kMedalTvCafe], 1);
    EXPECT_EQ(Data().mMedals[TUserData::kMedalStory], 1);
    EXPECT_EQ(Data().mRestaurantLevel, 10u);
}

// A negative number from a script used to turn into a huge level and award medals 8 and 1.
TEST_F(LevelSelectionTest, ANegativeLevelIsRefused)
{
    Data().SetCurrLevelNum(23);
    for (const char* call : {"SetCurrLevelNum(-1)", "SetCurrLevelNum(-40.5)"}) {
        ASSERT_TRUE(Run(call)) << call;
        EXPECT_EQ(Data().mCurrLevel, 23u) << call;
        EXPECT_EQ(Data().mMedals[TUserData::kMedalTvCafe], 0) << call;
        EXPECT_EQ(Data().mMedals[TUserData::kMedalStory], 0) << call;
    }
    EXPECT_TRUE(Logged("ERROR: level number -1 refused"));
}

TEST_F(LevelSelectionTest, EndlessModesPickTheRestaurantAndResetTheEndlessRecord)
{
    Data().SetCurrLevelNum(17);
    struct { int mode; int level; uint32_t restaurant; const char* lostStr; } cases[] = {
        {1, 0, 1, "5"}, {1, 10, 1, "5"}, {2, 11, 2, "4"}, {3, 35, 4, "3"}, {3, 50, 5, "3"}, {2, 90, 5, "4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        TUserProfileManager::Get()->SetCurrentGameMode(c.mode);
        Data().mEndlessRecord.mLevelScore = 400;
        Data().mEndlessRecord.mUpgrades[4] = 1;
        Data().mPaceFactor = 3;
        Data().SetCurrLevelNum(c.level);
        EXPECT_EQ(Data().mRestaurant, c.restaurant);
        EXPECT_EQ(Data().mCurrLevel, 17u);
        EXPECT_EQ(Data().mEndlessRecord.mLevelScore, 0u);
        EXPECT_EQ(Data().mEndlessRecord.mUpgrades[4], 0);
        EXPECT_EQ(Data().mEndlessRecord.mEndlessAllowance, 6 - c.mode);
        EXPECT_EQ(Data().mPaceFactor, 1.0f);
        EXPECT_EQ(Data().mLevelPack, TResourceManager::Get()->GetXml("config/levels/endless_pack.xml"));
        ASSERT_NE(Data().mLevelElement, nullptr);
        EXPECT_STREQ(Data().mLevelElement->GetName().CStr(), "level1");
        EXPECT_EQ(Eval("GetCustomersLostEndlessStr()"), c.lostStr);
    }
}

TEST_F(LevelSelectionTest, IntroPictures)
{
    Data().SetCurrLevelNum(11);
    EXPECT_EQ(Eval("IsIntroPictureRequired()"), "1");
    EXPECT_EQ(Eval("GetIntroPictureOffX()"), "140");
    EXPECT_EQ(Eval("GetIntroPictureName()"), "ui/levelintro/intro2");
    Data().SetCurrLevelNum(12);
    EXPECT_EQ(Eval("IsIntroPictureRequired()"), "0");
    EXPECT_EQ(Eval("GetIntroPictureOffY()"), "90");  // the last picture's values stay
}

// A missing or unusable value is logged once, naming the file, the level and the field, and reads
// as 0; a story level left without a time or a goal above 0 is not to be played.
TEST_F(LevelSelectionTest, DamagedLevelValuesAreLoggedOnceAndLeaveTheLevelUnplayable)
{
    static const char kPack[] = "<pack><levels>"
                                "<level1 level_time=\"-7\" goal=\"lots\" min_goal=\"5\" expert=\"9\"/>"
                                "<level2 level_time=\"300\" min_goal=\"5\" expert=\"9\"/>"
                                "<level3 level_time=\"300\" goal=\"0\" min_goal=\"many\" expert=\"9\"/>"
                                "<level4 level_time=\"12.5\" goal=\"900\" min_goal=\"550\" expert=\"1250\"/>"
                                "</levels></pack>";
    TResourceManager::Destroy();
    AssetIndexAdd("config/levels/pack1.xml", kPack, sizeof kPack - 1);
    TResourceManager::Create();
    struct Case {
        int level;
        bool playable;
        std::vector<std::string> logged;
    } cases[] = {
        {1, false, {"level1 \"level_time\" (\"-7\") is not a usable number", "level1 \"goal\" (\"lots\") is not a usable number"}},
        {2, false, {"level2 \"goal\" is missing"}},
        {3, false, {"level3 \"goal\" (\"0\") is not above 0", "level3 \"min_goal\" (\"many\") is not a usable number"}},
        {4, true, {}},
        {5, false, {"level5 is missing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Data().SetCurrLevelNum(c.level);
        Data().SetCurrLevelNum(c.level);
        EXPECT_EQ(Data().IsLevelPlayable(), c.playable);
        EXPECT_STREQ(Data().GetLevelFile().CStr(), "config/levels/pack1.xml");
        std::string log = LogText();
        for (const std::string& line : c.logged) {
            std::string whole = "ERROR: config/levels/pack1.xml: " + line + "\n";
            size_t at = log.find(whole);
            EXPECT_NE(at, std::string::npos) << line;
            EXPECT_EQ(log.find(whole, at + 1), std::string::npos) << line;
        }
    }
    Data().SetCurrLevelNum(1);
    EXPECT_EQ(Data().mLevelTime, 0);
    EXPECT_EQ(Data().mGoal, 0);
    Data().SetCurrLevelNum(4);
    EXPECT_EQ(Data().mLevelTime, 12.5f);
    EXPECT_EQ(Data().mMinGoal, 550);

    // The endless level's time and goal of 0 are its own: it has neither.
    TUserProfileManager::Get()->SetCurrentGameMode(1);
    Data().SetCurrLevelNum(1);
    EXPECT_TRUE(Data().IsLevelPlayable());
    EXPECT_FALSE(Logged("endless_pack.xml"));
}

// A level file cut short still reads as a tree of the levels before the cut; the file is refused
// like every configuration file, so none of them is played, and it is named once in the log and
// to the player (as the level file).
TEST_F(LevelSelectionTest, ACutLevelFileIsRefused)
{
    static const std::string kPack = "<pack><levels>"
                                     "<level1 level_time=\"200\" goal=\"500\" min_goal=\"300\" expert=\"900\">"
                                     "<line1><customer1 type=\"1\" count=\"1\" time=\"3\"/></line1></level1>"
                                     "<level2 level_time=\"300\" goal=\"700\" min_goal=\"400\" expert=\"990\"/>"
                                     "</levels></pack>";
    struct Case {
        const char* what;
        size_t length;
    } cases[] = {
        {"inside the root's end tag", kPack.size() - 2},
        {"after the last level", kPack.find("</levels>")},
        {"inside a tag's quoted value", kPack.find("700") + 1},
        {"inside a level's content", kPack.find("</line1>")},
        {"inside a start tag", kPack.find("level2") + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string cut = kPack.substr(0, c.length);
        TResourceManager::Destroy();
        AssetIndexAdd("config/levels/pack1.xml", cut.data(), static_cast<int>(cut.size()));
        TResourceManager::Create();
        Data().SetCurrLevelNum(1);
        Data().SetCurrLevelNum(1);
        EXPECT_FALSE(Data().IsLevelPlayable());
        EXPECT_EQ(Data().mLevelElement, nullptr);
        EXPECT_EQ(Data().mGoal, 0);
        EXPECT_STREQ(Data().GetLevelFile().CStr(), "config/levels/pack1.xml");
        std::string line = "ERROR: config/levels/pack1.xml ends inside an element (it is cut short); it is not used";
        std::string log = LogText();
        size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos);
        EXPECT_EQ(log.find(line, at + 1), std::string::npos);
        AssetIndexAdd("config/levels/pack1.xml", nullptr, 0);
    }
    TResourceManager::Destroy();
    AssetIndexAdd("config/levels/pack1.xml", kPack.data(), static_cast<int>(kPack.size()));
    TResourceManager::Create();
    Data().SetCurrLevelNum(1);
    EXPECT_TRUE(Data().IsLevelPlayable());
    EXPECT_EQ(Data().mGoal, 500);
}

// Without the level files every value reads 0 and no element is kept.
TEST_F(LevelSelectionTest, MissingLevelFilesLeaveTheValuesZero)
{
    TResourceManager::Get()->ClearXmlCache();
    TResourceManager::Destroy();
    Data().SetCurrLevelNum(4);
    EXPECT_EQ(Data().mLevelElement, nullptr);
    EXPECT_EQ(Data().mPathElement, nullptr);
    EXPECT_EQ(Data().mGoal, 0);
    EXPECT_EQ(Data().mLevelTime, 0);
    EXPECT_EQ(Data().IsIntroPictureRequired(), 0);
}

}  // namespace
