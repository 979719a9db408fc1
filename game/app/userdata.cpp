/*
 * Holds the current player's progress in memory and moves it to and from the preferences store per
 * user: level records, medals, worlds and endless bests. Selecting a level works out the
 * restaurant and the level within it, prepares the working record and reads time, goal and expert
 * values from the level pack the resource manager already holds. A finished level is folded into
 * its stored record by CommitLevelResult, which then totals, submits and saves. The constructor
 * binds these methods by name for the game's scripts.
 */
#include "game/app/userdata.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/data/prefs.h"
#include "engine/files/xmlnode.h"
#include "engine/net/qxhiscores.h"
#include "engine/system/log.h"
#include "game/app/gamescript.h"
#include "game/app/resourcemanager.h"
#include "game/screens/metrics.h"

namespace {

// Indexed by restaurant minus 1 and prefixed by the difficulty: difficulty 2 at restaurant 2 gives
// "2endlessvelka".
const char* const kEndlessKeys[TUserData::kRestaurantCount] = {"endlesszib", "endlessvelka",
    "endlessitalian", "endlessjapan", "endlesszibtv"};

TString LevelKey(int level, const char* name)
{
    return TString::Format("%d%s", level, name);
}

// A level attribute's number; false when the text is not a number of the field's kind (a whole
// number for all but the time), is negative, or does not fit.
bool ParseLevelNumber(const TString& text, bool whole, double& value)
{
    const char* begin = text.CStr();
    char* end = nullptr;
    // strtoll and strtod set errno only on a range error, so it is cleared first;
    // "99999999999999999999" then fails on errno.
    errno = 0;
    value = whole ? static_cast<double>(std::strtoll(begin, &end, 10)) : std::strtod(begin, &end);
    // Trailing spaces are allowed; strtoll and strtod already skip leading ones.
    while (end && *end == ' ')
        ++end;
    // "12.5" read as whole stops at the dot and fails; "-3" fails the sign test; "inf" as a time
    // fails isfinite; "3000000000" parses but exceeds INT32_MAX.
    return end != begin && *end == '\0' && errno == 0 && std::isfinite(value) && value >= 0 && value <= INT32_MAX;
}

}  // namespace

TUserData* TUserData::Create(TPrefs* prefs, TQxHiscores* hiscores)
{
    Destroy();
    return Install(new TUserData(prefs, hiscores));
}

// Binding at construction lets scripts call these functions as soon as Create returns.
TUserData::TUserData(TPrefs* prefs, TQxHiscores* hiscores) : mPrefs(prefs), mHiscores(hiscores)
{
    RegisterScriptFunctions();
}

TUserData::~TUserData() = default;

int TUserData::CurrentUser() const
{
    // -1 when the store has no current user; the save methods then write nothing.
    return mPrefs->GetInt("curuser", -1, -1);
}

TLevelData& TUserData::GetWorkingRecord()
{
    return mGameMode == 0 ? mStoryRecord : mEndlessRecord;
}

void TUserData::SaveLevelRecord(int user, int level)
{
    const TLevelData& record = mLevels[level];
    for (int i = 0; i < TLevelData::kKeyCount; ++i)
        mPrefs->SetInt(LevelKey(level, TLevelData::GetKey(i).name), record.GetKeyValue(i), user, true);
}

// Every value is written with the store's save-now flag; the hold makes them one save.
void TUserData::SaveProfile()
{
    int user = CurrentUser();
    if (user == -1)
        return;
    TPrefs::TSaveHold hold(*mPrefs);
    mPrefs->SetInt("curlevel", static_cast<int>(mCurrLevel), user, true);
    mPrefs->SetInt("highlevel", static_cast<int>(mHighLevel), user, true);
    mPrefs->SetInt("flamestutorialshowed", mFlamesTutorialShown, user, true);
    // Medals use the same number for key and index, while worlds count keys from 1 and mWorlds
    // from 0: world1 holds mWorlds[0].
    for (int medal = 1; medal <= kMedalCount; ++medal)
        mPrefs->SetInt(TString::Format("medal%d", medal), mMedals[medal], user, true);
    for (int world = 1; world <= kRestaurantCount; ++world)
        mPrefs->SetInt(TString::Format("world%d", world), mWorlds[world - 1], user, true);
    // Only the current level's record is written; a current level of 0 or past the last writes
    // none.
    if (mCurrLevel >= 1 && mCurrLevel <= kLevelCount)
        SaveLevelRecord(user, static_cast<int>(mCurrLevel));
}

// A value outside its key's range (a damaged or foreign file) leaves the field as it was.
void TUserData::LoadLevelRecord(int user, int level)
{
    TLevelData& record = mLevels[level];
    for (int i = 0; i < TLevelData::kKeyCount; ++i) {
        const TLevelData::TKey& key = TLevelData::GetKey(i);
        int value = mPrefs->GetInt(LevelKey(level, key.name), mTemplate.GetKeyValue(i), user);
        // The unsigned cast makes a negative stored value huge (-1 becomes 4294967295), so it
        // fails the test for any smaller maxValue, as one above maxValue does.
        if (static_cast<uint32_t>(value) <= key.maxValue)
            record.SetKeyValue(i, value);
    }
}

void TUserData::LoadProfile()
{
    int user = CurrentUser();
    mFlamesTutorialShown = mPrefs->GetInt("flamestutorialshowed", 0, user);
    // Order matters: story mode is set and every record loaded before SetCurrLevelNum copies the
    // selected record and reads its pack through GetXml, so the level packs must already be
    // loaded; the total waits until all records are in.
    mGameMode = 0;
    for (int level = 1; level <= kLevelCount; ++level)
        LoadLevelRecord(user, level);
    for (int medal = 1; medal <= kMedalCount; ++medal)
        mMedals[medal] = mPrefs->GetInt(TString::Format("medal%d", medal), 0, user);
    for (int world = 1; world <= kRestaurantCount; ++world)
        mWorlds[world - 1] = mPrefs->GetInt(TString::Format("world%d", world), 0, user);
    SetCurrLevelNum(mPrefs->GetInt("curlevel", 1, user));
    // Set directly rather than through SetHighLevel, so a stored value below the current one still
    // applies.
    mHighLevel = static_cast<uint32_t>(mPrefs->GetInt("highlevel", 1, user));
    MetricsSetLatestLevel(static_cast<int>(mHighLevel));
    ComputeTotalScore();
    // The endless bests are saved with the profile, so they come back with it: nothing else reads
    // them after a restart or a change of player.
    LoadEndlessScores();
}

void TUserData::SaveEndlessScores()
{
    int user = CurrentUser();
    if (user == -1)
        return;
    TPrefs::TSaveHold hold(*mPrefs);
    // mEndlessBest is indexed restaurant then difficulty; the keys put the difficulty first.
    for (int d = 0; d < kDifficultyCount; ++d) {
        for (int r = 0; r < kRestaurantCount; ++r)
            mPrefs->SetInt(TString::Format("%d%s", d, kEndlessKeys[r]), mEndlessBest[r][d], user, true);
    }
}

void TUserData::LoadEndlessScores()
{
    int user = CurrentUser();
    for (int d = 0; d < kDifficultyCount; ++d) {
        for (int r = 0; r < kRestaurantCount; ++r)
            mEndlessBest[r][d] = mPrefs->GetInt(TString::Format("%d%s", d, kEndlessKeys[r]), 0, user);
    }
}

void TUserData::RaiseEndlessBest(int restaurant, int difficulty, int score)
{
    // Restaurant counts from 1, difficulty from 0, and anything outside is ignored; the best only
    // rises and stays unsaved until SaveEndlessScores.
    if (restaurant < 1 || restaurant > kRestaurantCount || difficulty < 0 || difficulty >= kDifficultyCount)
        return;
    int32_t& best = mEndlessBest[restaurant - 1][difficulty];
    best = std::max(best, score);
}

void TUserData::SaveProgress()
{
    TPrefs::TSaveHold hold(*mPrefs);
    SaveProfile();
    SaveEndlessScores();
}

void TUserData::CommitLevelResult()
{
    TPrefs::TSaveHold hold(*mPrefs);
    // Only a story level within range is folded in; an endless run still reaches the totals, the
    // submission and the save below.
    if (mGameMode == 0 && mCurrLevel >= 1 && mCurrLevel <= kLevelCount) {
        TLevelData& stored = mLevels[mCurrLevel];
        const TLevelData& played = mStoryRecord;
        stored.Assign(played);
        stored.mLevelScore = played.mLevelScore;
        // The best only rises: a stored 800 and a played 650 keep 800.
        stored.mBestScore = std::max(stored.mBestScore, played.mLevelScore);
        stored.mCustomersLostOnQueue = played.mCustomersLostOnQueue;
        stored.mCustomersLostOnTable = played.mCustomersLostOnTable;
        stored.mCustomersTotal = played.mCustomersTotal;
        stored.mCustomersServed = played.mCustomersServed;
        // Set here and never cleared; when the level gave no usable expert value, mExpert is 0 and
        // any score sets it.
        if (played.mLevelScore >= static_cast<uint32_t>(mExpert))
            stored.mExpertFlag = 1;
        CheckCompletionMedals();
    }
    // SubmitScores needs the new total and may award the total-score medal, which SaveProfile then
    // writes.
    ComputeTotalScore();
    SubmitScores();
    SaveProfile();
}

void TUserData::ComputeTotalScore()
{
    mTotalScore = 0;
    for (int level = 1; level <= kLevelCount; ++level)
        mTotalScore += mLevels[level].mBestScore;
}

void TUserData::CheckCompletionMedals()
{
    bool allExpert = true;
    int lost = 0;
    for (int level = 1; level <= kLevelCount; ++level) {
        allExpert = allExpert && mLevels[level].mExpertFlag == 1;
        lost += mLevels[level].mCustomersLostOnTable + mLevels[level].mCustomersLostOnQueue;
    }
    // Every level is tallied first, but medals are given only once mHighLevel lies past the last
    // level, and never taken away here.
    if (mHighLevel <= kLevelCount)
        return;
    if (allExpert)
        mMedals[kMedalExpert] = 1;
    if (lost == 0)
        mMedals[kMedalSuperService] = 1;
}

void TUserData::SubmitScores()
{
    // Story submits the sum of best scores and may award the medal, which needs strictly more than
    // kTotalScoreMedal; endless submits the run's score. Without a hiscores service nothing is
    // sent, yet the medal is still given.
    if (mGameMode == 0) {
        if (mTotalScore > 0 && mHiscores)
            mHiscores->SubmitScore(static_cast<int>(mTotalScore), true);
        if (mTotalScore > kTotalScoreMedal)
            mMedals[kMedalTotalScore] = 1;
    } else if (mEndlessRecord.mLevelScore > 0 && mHiscores) {
        mHiscores->SubmitScore(static_cast<int>(mEndlessRecord.mLevelScore), true);
    }
}

void TUserData::SetHighLevel(uint32_t level, bool force)
{
    // With mHighLevel 7, level 5 is ignored unless forced, when it becomes 5.
    if (level <= mHighLevel && !force)
        return;
    mHighLevel = level;
    MetricsSetLatestLevel(static_cast<int>(level));
}

uint32_t TUserData::GetMapLevel() const
{
    return mGameMode == 0 ? mHighLevel : mCurrLevel;
}

int TUserData::GetEarlierLevelsScore() const
{
    if (mGameMode != 0)
        return 0;
    // first is the restaurant's opening level, kLevelsPerRestaurant + 1 for restaurant 2; the sum
    // stops before the current level and is clamped into int range.
    uint32_t first = kLevelsPerRestaurant * (mRestaurant - 1) + 1;
    int64_t sum = 0;
    for (uint32_t level = first; level < mCurrLevel && level <= kLevelCount; ++level)
        sum += mLevels[level].mBestScore;
    return static_cast<int>(std::clamp<int64_t>(sum, 0, INT32_MAX));
}

TLevelData* TUserData::GetRestaurantLevelRecord(int restaurant)
{
    if (mGameMode == 0)
        return &mStoryRecord;
    // The stored record one below the smaller of the restaurant's last level and the highest
    // reached, clamped to 0..kLevelCount: restaurant 0 gives -1, clamped to 0.
    int64_t level = std::min<int64_t>(int64_t{kLevelsPerRestaurant} * restaurant, mHighLevel) - 1;
    return &mLevels[std::clamp<int64_t>(level, 0, kLevelCount)];
}

// Level selection.

void TUserData::SetStoryLevel(int level, TString& document, int& current, int& previous)
{
    // A level past the last completes the story and keeps mCurrLevel, as 0 also does; the rest
    // re-derives everything from mCurrLevel.
    if (level > kLevelCount) {
        mMedals[kMedalTvCafe] = 1;
        mMedals[kMedalStory] = 1;
        CheckCompletionMedals();
    } else if (level != 0) {
        mCurrLevel = static_cast<uint32_t>(level);
    }
    int L = static_cast<int>(mCurrLevel);
    // Level 1 gives restaurant 1, level 1 within it; level kLevelsPerRestaurant + 1 gives
    // restaurant 2, level 1.
    int r = (L - 1) / kLevelsPerRestaurant + 1;
    if (r >= 2)
        mMedals[kMedalFirstRestaurant + r - 2] = 1;
    int k = L - kLevelsPerRestaurant * (r - 1);
    mRestaurant = static_cast<uint32_t>(r);
    mRestaurantLevel = static_cast<uint32_t>(k);
    // A restaurant's first level starts over from the template.
    if (k == 1)
        mLevels[L].Assign(mTemplate);
    mPreviousRecord.Assign(mLevels[L - 1]);
    // The working record starts from the stored one, its run counters zeroed.
    mStoryRecord.Assign(mLevels[L]);
    mStoryRecord.mLevelScore = mLevels[L].mLevelScore;
    mStoryRecord.mEndlessAllowance = 0;
    mStoryRecord.mCustomersTotal = 0;
    mStoryRecord.mCustomersLostOnTable = 0;
    mStoryRecord.mCustomersLostOnQueue = 0;
    mStoryRecord.mCustomersServed = 0;
    document = TString::Format("config/levels/pack%d.xml", r);
    current = k;
    previous = k - 1;
}

void TUserData::SetCurrLevelNum(int level)
{
    if (level < 0) {
        Log("ERROR: level number %d refused", level);
        return;
    }
    if (level != GetCurrLevelNum())
        MetricsStopLevelTimers();
    TString document = "config/levels/endless_pack.xml";
    int current = 1;
    int previous = 1;
    if (mGameMode == 0) {
        SetStoryLevel(level, document, current, previous);
    } else {
        ResetEndlessData();
        // Endless rounds the level number up to a restaurant: kLevelsPerRestaurant + 1 gives 2,
        // and 0 is clamped to 1.
        mRestaurant = static_cast<uint32_t>(std::clamp((level + kLevelsPerRestaurant - 1) / kLevelsPerRestaurant,
            1, kRestaurantCount));
    }
    // Runs in both modes; endless reads level1 of config/levels/endless_pack.xml.
    ReadLevelValues(document, current, previous);
}

void TUserData::ReadLevelValues(const TString& document, int current, int previous)
{
    TResourceManager* resources = TResourceManager::Get();
    mLevelFile = document;
    // A file cut short is not there at all (the resource manager refused it).
    mLevelPack = resources ? resources->GetXml(document) : nullptr;
    TXmlNode* levels = FindRootChild(mLevelPack, "levels");
    TString element = TString::Format("level%d", current);
    mLevelElement = levels ? levels->FindChild(element.CStr()) : nullptr;
    SelectPathElement();
    mPreviousElement = nullptr;
    // A restaurant's first level would name level0, so no previous element is sought.
    if (levels && mRestaurantLevel != 1)
        mPreviousElement = levels->FindChild(TString::Format("level%d", previous).CStr());
    // Zeroed first, so a missing element or field leaves 0, which IsLevelPlayable refuses in story
    // mode.
    mLevelTime = mTimeLeft = 0;
    mGoal = mMinGoal = mExpert = 0;
    if (!mLevelElement) {
        LogLevelFault(element, "", "is missing");
        return;
    }
    // A story level is played against its clock and its goal; an endless one has neither.
    bool story = mGameMode == 0;
    // Only the time may be fractional; time and goal must be above 0 in story, while min_goal and
    // expert may be 0.
    mLevelTime = static_cast<float>(ReadLevelValue(element, "level_time", false, story));
    mTimeLeft = mLevelTime;
    mGoal = static_cast<int32_t>(ReadLevelValue(element, "goal", true, story));
    mMinGoal = static_cast<int32_t>(ReadLevelValue(element, "min_goal", true, false));
    mExpert = static_cast<int32_t>(ReadLevelValue(element, "expert", true, false));
}

double TUserData::ReadLevelValue(const TString& element, const char* field, bool whole, bool aboveZero)
{
    // Needs mLevelElement, which ReadLevelValues checks first. On a fault it logs and returns 0: a
    // time of "abc" in level3 of pack1 logs config/levels/pack1.xml: level3 "level_time" ("abc")
    // is not a usable number.
    TString text = mLevelElement->GetAttribute(field);
    double value = 0;
    const char* fault = text.IsEmpty() ? "is missing"
        : !ParseLevelNumber(text, whole, value) ? "is not a usable number"
        : aboveZero && value <= 0 ? "is not above 0" : nullptr;
    if (!fault)
        return value;
    TString named = TString::Format(" \"%s\"", field);
    if (!text.IsEmpty())
        named += TString::Format(" (\"%s\")", LogEscape(text.CStr()).CStr());
    LogLevelFault(element, named, fault);
    return 0;
}

void TUserData::LogLevelFault(const TString& element, const TString& field, const char* fault)
{
    TString line = TString::Format("%s: %s%s %s", mLevelFile.CStr(), element.CStr(), field.CStr(), fault);
    // The set lasts as long as the object, so reselecting a faulty level logs each line once.
    if (mLoggedLevelFaults.insert(line.CStr()).second)
        Log("ERROR: %s", line.CStr());
}

bool TUserData::IsLevelPlayable() const
{
    return mLevelElement && (mGameMode != 0 || (mLevelTime > 0 && mGoal > 0));
}

void TUserData::SelectPathElement()
{
    TResourceManager* resources = TResourceManager::Get();
    // Null when the path document or its path element is missing.
    mPathElement = FindRootChild(resources ? resources->GetXml("config/levels/path.xml") : nullptr, "path");
}

void TUserData::ResetEndlessData()
{
    mEndlessRecord.Assign(mTemplate);
    mPaceFactor = 1.0f;
    mEndlessRecord.mLevelScore = 0;
    mGoal = 0;
    // Game mode 1 gives an allowance of 5, mode 2 gives 4.
    mEndlessRecord.mEndlessAllowance = 6 - mGameMode;
    mEndlessRecord.mCustomersServed = 0;
    mEndlessUpgradeCredits = 0;
    mEndlessUpgradesLeft = 1;
}

int TUserData::IsIntroPictureRequired()
{
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* pictures = FindRootChild(resources ? resources->GetXml("config/levels/intro.xml") : nullptr,
        "pictures");
    TXmlNode* element = pictures ? pictures->FindChild(TString::Format("level%u", mCurrLevel).CStr()) : nullptr;
    // With no element for the current level it returns 0 and keeps the earlier offsets and path.
    if (!element)
        return 0;
    mIntroOffX = element->GetAttribute("off_x").ToInt();
    mIntroOffY = element->GetAttribute("off_y").ToInt();
    mIntroPath = element->GetAttribute("path");
    return 1;
}

// Script functions.

int TUserData::GetCustomersLost()
{
    const TLevelData& record = GetWorkingRecord();
    return record.mCustomersLostOnTable + record.mCustomersLostOnQueue;
}

int TUserData::ScriptGetCustomersServed()
{
    const TLevelData& record = GetWorkingRecord();
    // 20 customers with 3 lost at tables and 2 in the queue give 15.
    return record.mCustomersTotal - record.mCustomersLostOnTable - record.mCustomersLostOnQueue;
}

TString TUserData::GetCustomersServedEndlessStr()
{
    return TString::Format("%d", GetCustomersServed());
}

int TUserData::GetExpertAchieved()
{
    // The goal and the expert value are compared as unsigned with the story record's score.
    return mStoryRecord.mLevelScore >= static_cast<uint32_t>(mExpert) ? 1 : 0;
}

int TUserData::GetLevelWin()
{
    return mStoryRecord.mLevelScore >= static_cast<uint32_t>(mGoal) ? 1 : 0;
}

void TUserData::StartHelpScreenTimer()
{
    MetricsStartHelpScreen();
}

void TUserData::StopMetricTimers()
{
    MetricsStopAllTimers();
}

void TUserData::RegisterScriptFunctions()
{
    // Each binding holds this instance; some script names differ from their member, GetHighScore
    // calling ScriptGetHighScore.
    mScriptFunctions.Bind("GetCurrGameMode", this, &TUserData::GetCurrGameMode);
    mScriptFunctions.Bind("GetCurrLevelNum", this, &TUserData::GetCurrLevelNum);
    mScriptFunctions.Bind("GetCurrLevelNumStr", this, &TUserData::GetCurrLevelNumStr);
    mScriptFunctions.Bind("SetCurrLevelNum", this, &TUserData::SetCurrLevelNum);
    mScriptFunctions.Bind("GetHighScore", this, &TUserData::ScriptGetHighScore);
    mScriptFunctions.Bind("GetLevelTime", this, &TUserData::GetLevelTime);
    mScriptFunctions.Bind("GetLevelGoal", this, &TUserData::GetLevelGoal);
    mScriptFunctions.Bind("GetLevelGoalStr", this, &TUserData::GetLevelGoalStr);
    mScriptFunctions.Bind("GetLevelExpert", this, &TUserData::GetLevelExpert);
    mScriptFunctions.Bind("GetLevelExpertStr", this, &TUserData::GetLevelExpertStr);
    mScriptFunctions.Bind("GetLevelScore", this, &TUserData::ScriptGetLevelScore);
    mScriptFunctions.Bind("GetCustomersLost", this, &TUserData::GetCustomersLost);
    mScriptFunctions.Bind("GetCustomersLostStr", this, &TUserData::GetCustomersLostStr);
    mScriptFunctions.Bind("GetCustomersLostEndlessStr", this, &TUserData::GetCustomersLostEndlessStr);
    mScriptFunctions.Bind("GetCustomersServed", this, &TUserData::ScriptGetCustomersServed);
    mScriptFunctions.Bind("GetCustomersServedStr", this, &TUserData::GetCustomersServedStr);
    mScriptFunctions.Bind("GetCustomersServedEndlessStr", this, &TUserData::GetCustomersServedEndlessStr);
    mScriptFunctions.Bind("GetExpertAchieved", this, &TUserData::GetExpertAchieved);
    mScriptFunctions.Bind("GetLevelWin", this, &TUserData::GetLevelWin);
    mScriptFunctions.Bind("IsIntroPictureRequired", this, &TUserData::IsIntroPictureRequired);
    mScriptFunctions.Bind("GetIntroPictureOffX", this, &TUserData::GetIntroPictureOffX);
    mScriptFunctions.Bind("GetIntroPictureOffY", this, &TUserData::GetIntroPictureOffY);
    mScriptFunctions.Bind("GetIntroPictureName", this, &TUserData::GetIntroPictureName);
    mScriptFunctions.Bind("StartHelpScreenTimer", this, &TUserData::StartHelpScreenTimer);
    mScriptFunctions.Bind("StopMetricTimers", this, &TUserData::StopMetricTimers);
    mScriptFunctions.Bind("ResetEndlessData", this, &TUserData::ResetEndlessData);
}
