#include "game/app/userdata.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <string_view>

#include "engine/files/xmlnode.h"
#include "engine/net/qxhiscores.h"
#include "tests/game/app/gametest.h"

namespace {

using gametest::GameTest;

// Counts the files renamed into a folder, which is the last step of every save, by name. The
// temporary files' creation is watched too: the kernel merges an event into an identical one just
// before it, so renames alone would count once however many there were. A save swapped in for its
// file moves the old one to the temporary name, which is no save.
class SaveCounter {
public:
    explicit SaveCounter(const std::filesystem::path& folder) : mFd(inotify_init1(IN_NONBLOCK))
    {
        inotify_add_watch(mFd, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~SaveCounter() { close(mFd); }
    SaveCounter(const SaveCounter&) = delete;
    SaveCounter& operator=(const SaveCounter&) = delete;

    std::map<std::string, int> Take()
    {
        std::map<std::string, int> saves;
        alignas(inotify_event) char buffer[1 << 16];
        for (ssize_t got; (got = read(mFd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if ((event->mask & IN_MOVED_TO) && !std::string_view(event->name).ends_with(".tmp"))
                    ++saves[event->name];
                at += sizeof(inotify_event) + event->len;
            }
        }
        return saves;
    }

private:
    int mFd;
};

class UserDataTest : public GameTest {
protected:
    UserDataTest()
    {
        TResourceManager::Create();
        TUserProfileManager::Create()->CreateNewUser("Ann");
    }
    TUserData& Data() { return *TUserData::Get(); }
    TPrefs& Prefs() { return *TUserProfileManager::Get()->GetPrefs(); }

    // Plays story level `level` to `score` with some customers lost, and commits it.
    void Finish(int level, uint32_t score, int lost = 0)
    {
        Data().SetCurrLevelNum(level);
        Data().mStoryRecord.mLevelScore = score;
        Data().mStoryRecord.mCustomersTotal = 20;
        Data().mStoryRecord.mCustomersLostOnQueue = lost;
        Data().mStoryRecord.mUpgrades[2] = 2;  // coffee powered up
        Data().SetHighLevel(static_cast<uint32_t>(level) + 1, false);
        Data().CommitLevelResult();
    }
};

TEST_F(UserDataTest, ANewPlayerStartsFromTheTemplate)
{
    for (int level = 1; level <= TUserData::kLevelCount; ++level) {
        const TLevelData& record = Data().mLevels[level];
        EXPECT_EQ(record.mUpgrades[0], 1);
        EXPECT_EQ(record.mUpgrades[1], 1);
        EXPECT_EQ(record.mUpgrades[2], 0);
        EXPECT_EQ(record.mCountersLevel, 1);
        EXPECT_EQ(record.mBestScore, 0u);
    }
    EXPECT_EQ(Data().mCurrLevel, 1u);
    EXPECT_EQ(Data().mHighLevel, 1u);
    for (int medal = 1; medal <= TUserData::kMedalCount; ++medal)
        EXPECT_EQ(Data().mMedals[medal], 0);
}

// The records a level's end writes are there again after the profile manager restarts.
TEST_F(UserDataTest, ProgressSurvivesARestartOfTheProfileManager)
{
    Data().SetCurrLevelNum(7);
    const uint32_t best = Data().mExpert - 50;  // below the expert score
    Finish(7, best, 3);
    Finish(7, best - 600);  // worse: the best stays, the level score and counts are overwritten
    Data().mWorlds[0] = 1;
    Data().mFlamesTutorialShown = 1;
    Data().RaiseEndlessBest(4, 2, 777);
    Data().RaiseEndlessBest(4, 2, 500);
    Data().SaveEndlessScores();
    Data().SaveProfile();
    EXPECT_EQ(Prefs().GetInt("3levelscore", -7, 0), -7);  // only the current level's keys are written

    TUserProfileManager::Create();
    TUserData& data = Data();
    const TLevelData& seven = data.mLevels[7];
    EXPECT_EQ(data.mCurrLevel, 7u);
    EXPECT_EQ(data.mHighLevel, 8u);
    EXPECT_EQ(seven.mBestScore, best);
    EXPECT_EQ(seven.mLevelScore, best - 600);
    EXPECT_EQ(seven.mCustomersLostOnQueue, 0);
    EXPECT_EQ(seven.mCustomersTotal, 20);
    EXPECT_EQ(seven.mExpertFlag, 0);
    EXPECT_EQ(seven.mUpgrades[2], 2);
    EXPECT_EQ(data.mTotalScore, best);
    EXPECT_EQ(data.mWorlds[0], 1);
    EXPECT_EQ(data.mFlamesTutorialShown, 1);
    EXPECT_EQ(data.mEndlessBest[3][2], 777);
    EXPECT_STREQ(GetGameState()->GetState("LatestLevelStory").CStr(), "8");
    // The restarted hiscore client reads the story total back from its file.
    TQxHiscores* hiscores = TUserProfileManager::Get()->GetHiscores();
    char name[16] = "";
    int score = 0;
    ASSERT_EQ(hiscores->GetScoreCount(true), 1);
    ASSERT_TRUE(hiscores->GetScore(true, 0, nullptr, name, sizeof name, nullptr, &score, nullptr, 0));
    EXPECT_STREQ(name, "Ann");
    EXPECT_EQ(score, static_cast<int>(best));

    TUserProfileManager::Get()->CreateNewUser("Bo");  // another player's bests are their own
    EXPECT_EQ(Data().mEndlessBest[3][2], 0);
}

// Every value of a level's end is written with the store's save-now flag; the files are saved once
// each all the same, holding what the values' own saves would.
TEST_F(UserDataTest, ALevelsEndSavesEachFileOnce)
{
    using Saves = std::map<std::string, int>;
    SaveCounter counter(dir.Path());
    Finish(3, 900);
    EXPECT_EQ(counter.Take(), (Saves{{"hiscore.dat", 1}, {"prefs.dat", 1}}));
    Data().RaiseEndlessBest(2, 1, 450);
    Data().SaveProgress();
    EXPECT_EQ(counter.Take(), (Saves{{"prefs.dat", 1}}));

    TPrefs stored(false);
    EXPECT_EQ(stored.GetInt("3levelhighscore", 0, 0), 900);
    EXPECT_EQ(stored.GetInt("highlevel", 0, 0), 4);
    EXPECT_EQ(stored.GetInt("1endlessvelka", 0, 0), 450);
}

TEST_F(UserDataTest, StoredValuesOutOfRangeAreIgnoredFieldByField)
{
    Prefs().SetInt("5upgcoffee", 3, 0, true);
    Prefs().SetInt("5upgchili", 2, 0, true);
    Prefs().SetInt("5counters", -1, 0, true);
    Prefs().SetInt("5levelscore", 1234, 0, true);
    Data().LoadProfile();
    EXPECT_EQ(Data().mLevels[5].mUpgrades[2], 0);
    EXPECT_EQ(Data().mLevels[5].mUpgrades[26], 2);
    EXPECT_EQ(Data().mLevels[5].mCountersLevel, 1);
    EXPECT_EQ(Data().mLevels[5].mLevelScore, 1234u);
}

TEST_F(UserDataTest, MedalsForTotalScoreExpertAndSuperService)
{
    struct { uint32_t total; int medal; } totals[] = {{350000, 0}, {350001, 1}};
    for (const auto& t : totals) {
        Data().mMedals[TUserData::kMedalTotalScore] = 0;
        Data().mTotalScore = t.total;
        Data().SubmitScores();
        EXPECT_EQ(Data().mMedals[TUserData::kMedalTotalScore], t.medal) << t.total;
    }
    int best = 0;
    ASSERT_TRUE(TUserProfileManager::Get()->GetHiscores()->GetScore(true, 0, nullptr, nullptr, 0, nullptr, &best, nullptr, 0));
    EXPECT_EQ(best, 350001);

    for (int level = 1; level <= TUserData::kLevelCount; ++level)
        Data().mLevels[level].mExpertFlag = 1;
    Data().CheckCompletionMedals();
    EXPECT_EQ(Data().mMedals[TUserData::kMedalExpert], 0);  // the story is not finished yet
    Data().mHighLevel = 51;
    Data().mLevels[9].mCustomersLostOnTable = 1;
    Data().CheckCompletionMedals();
    EXPECT_EQ(Data().mMedals[TUserData::kMedalExpert], 1);
    EXPECT_EQ(Data().mMedals[TUserData::kMedalSuperService], 0);
}

TEST_F(UserDataTest, RecordsAndScoresByMode)
{
    Data().mHighLevel = 14;
    EXPECT_EQ(Data().GetRestaurantLevelRecord(2), &Data().mStoryRecord);
    TUserProfileManager::Get()->SetCurrentGameMode(1);
    EXPECT_EQ(Data().GetRestaurantLevelRecord(2), &Data().mLevels[13]);
    Data().mHighLevel = 30;
    EXPECT_EQ(Data().GetRestaurantLevelRecord(2), &Data().mLevels[19]);
    EXPECT_EQ(Data().GetEarlierLevelsScore(), 0);

    TUserProfileManager::Get()->SetCurrentGameMode(0);
    for (int level = 11; level <= 14; ++level)
        Data().mLevels[level].mBestScore = 100;
    Data().SetCurrLevelNum(14);
    EXPECT_EQ(Data().GetEarlierLevelsScore(), 300);
    EXPECT_EQ(Data().GetMapLevel(), 30u);
}

}  // namespace
