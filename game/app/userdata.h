#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "engine/base/string.h"
#include "game/app/gamescript.h"
#include "game/app/gamesingleton.h"
#include "game/app/leveldata.h"

class TPrefs;
class TQxHiscores;
class TXmlNode;

// The current player's progress and the state of the level being played: game mode, current and
// highest story level, the level's goals, one record per story level, medals, endless best scores.
// All of it lives as per-player keys of the preference store. The simulation and the screens read
// and change the fields directly, above all the working records.
class TUserData : public TGameSingleton<TUserData> {
public:
    static constexpr int kLevelCount = 50;
    static constexpr int kLevelsPerRestaurant = 10;
    static constexpr int kRestaurantCount = 5;
    static constexpr int kMedalCount = 9;
    static constexpr int kDifficultyCount = 3;
    static constexpr uint32_t kTotalScoreMedal = 350000;

    // Medal numbers (1-based, as stored under "medal%d").
    enum { kMedalStory = 1, kMedalExpert = 2, kMedalTotalScore = 3, kMedalFirstRestaurant = 4,
        kMedalTvCafe = 8, kMedalSuperService = 9 };

    // Deletes an existing instance first. Neither pointer is owned.
    static TUserData* Create(TPrefs* prefs, TQxHiscores* hiscores);

    virtual ~TUserData();
    TUserData(const TUserData&) = delete;
    TUserData& operator=(const TUserData&) = delete;

    // Progress records.
    void SaveProfile();
    void LoadProfile();
    void SaveEndlessScores();
    void LoadEndlessScores();
    // The profile and the endless best scores in one save.
    void SaveProgress();
    void CommitLevelResult();
    void ComputeTotalScore();
    void CheckCompletionMedals();
    void SubmitScores();
    void SetHighLevel(uint32_t level, bool force);
    uint32_t GetMapLevel() const;
    int GetEarlierLevelsScore() const;
    TLevelData* GetRestaurantLevelRecord(int restaurant);
    // The story working record in story mode, the endless working record otherwise.
    TLevelData& GetWorkingRecord();

    // Level selection. A negative level is refused; above 50 means the story is finished.
    void SetCurrLevelNum(int level);
    // The walk path lives in the configuration cache: whoever reloads the cache selects it again.
    void SelectPathElement();
    void ResetEndlessData();
    int IsIntroPictureRequired();
    // False when the selected level's element is missing or, in story mode, it has no time above 0
    // or no goal above 0: such a level is not started. GetLevelFile names its file.
    bool IsLevelPlayable() const;
    const TString& GetLevelFile() const { return mLevelFile; }
    // Logs a fault of the current level file once: levels are selected again and again while
    // the player moves about. `field` follows the element's name as it stands.
    void LogLevelFault(const TString& element, const TString& field, const char* fault);

    // What the simulation and the scripts read of the current level.
    int GetCurrGameMode() { return mGameMode; }
    int GetCurrLevelNum() { return static_cast<int>(mCurrLevel); }
    int GetLevelGoal() { return mGoal; }
    int GetLevelExpert() { return mExpert; }
    uint32_t GetLevelScore() { return GetWorkingRecord().mLevelScore; }
    int GetCustomersServed() { return GetWorkingRecord().mCustomersServed; }
    float GetLevelTime() { return mTimeLeft; }
    void SetLevelTime(float seconds) { mTimeLeft = seconds < 0 ? 0 : seconds; }
    // Raises the best score of a restaurant (1..5) and difficulty (game mode - 1) when beaten.
    void RaiseEndlessBest(int restaurant, int difficulty, int score);

    TLevelData mTemplate;
    TLevelData mStoryRecord;
    TLevelData mPreviousRecord;
    TLevelData mEndlessRecord;
    TLevelData mLevels[kLevelCount + 1];  // by story level; entry 0 precedes level 1
    int32_t mWorlds[kRestaurantCount] = {};
    int32_t mGameMode = 0;
    uint32_t mTotalScore = 0;
    uint32_t mCurrLevel = 1;
    uint32_t mHighLevel = 1;
    uint32_t mRestaurantLevel = 1;
    uint32_t mRestaurant = 1;
    float mLevelTime = 0;
    float mTimeLeft = 0;
    int32_t mGoal = 0;
    int32_t mMinGoal = 0;
    int32_t mExpert = 0;
    int32_t mEndlessUpgradeCredits = 0;  // earned, not yet taken
    int32_t mEndlessUpgradesLeft = 0;
    float mPaceFactor = 1.0f;
    TXmlNode* mLevelPack = nullptr;
    TXmlNode* mLevelElement = nullptr;
    TXmlNode* mPreviousElement = nullptr;
    TXmlNode* mPathElement = nullptr;
    int32_t mMedals[kMedalCount + 1] = {};  // by medal number; entry 0 unused
    int32_t mIntroOffX = 0;
    int32_t mIntroOffY = 0;
    TString mIntroPath;
    int32_t mTutorial = -1;
    int32_t mEndlessBest[kRestaurantCount][kDifficultyCount] = {};
    int32_t mFlamesTutorialShown = 0;

private:
    TUserData(TPrefs* prefs, TQxHiscores* hiscores);

    int CurrentUser() const;
    void SetStoryLevel(int level, TString& document, int& current, int& previous);
    void ReadLevelValues(const TString& document, int current, int previous);
    double ReadLevelValue(const TString& element, const char* field, bool whole, bool aboveZero);
    void SaveLevelRecord(int user, int level);
    void LoadLevelRecord(int user, int level);

    void RegisterScriptFunctions();
    double ScriptGetHighScore() { return mTotalScore; }
    double ScriptGetLevelScore() { return GetLevelScore(); }
    TString GetCurrLevelNumStr() { return TString::Format("%u", mCurrLevel); }
    TString GetLevelGoalStr() { return TString::Format("%d", mGoal); }
    TString GetLevelExpertStr() { return TString::Format("%d", mExpert); }
    int GetCustomersLost();
    TString GetCustomersLostStr() { return TString::Format("%d", GetCustomersLost()); }
    TString GetCustomersLostEndlessStr() { return TString::Format("%d", 6 - mGameMode); }
    // Customers total less those lost, of the working record.
    int ScriptGetCustomersServed();
    TString GetCustomersServedStr() { return TString::Format("%d", ScriptGetCustomersServed()); }
    TString GetCustomersServedEndlessStr();
    int GetExpertAchieved();
    int GetLevelWin();
    int GetIntroPictureOffX() { return mIntroOffX; }
    int GetIntroPictureOffY() { return mIntroOffY; }
    TString GetIntroPictureName() { return mIntroPath; }
    void StartHelpScreenTimer();
    void StopMetricTimers();

    TPrefs* mPrefs;
    TQxHiscores* mHiscores;
    TString mLevelFile;
    std::set<std::string> mLoggedLevelFaults;
    TGameScriptFunctions mScriptFunctions;
};
