/*
 * Drives usage metrics by writing 1 or 0 into named timer states and by emitting reports through
 * TMetricReport. Every start function goes through StartOnly, which switches off each screen,
 * mode, level and tutorial timer before switching on its own; story mode then also switches on the
 * level timer. Level and tutorial timer names are built from the current level number, so those
 * timers must be stopped before that number changes.
 */
#include "game/screens/metrics.h"

#include "engine/system/settings.h"
#include "game/app/userdata.h"
#include "game/screens/metricreport.h"
#include "game/screens/statistics.h"

namespace {

const TString kStoryModePlayTime = "StoryModePlayTime";
const TString kEndlessModePlayTime = "EndlessModePlayTime";
const TString kMainMenuScreenTime = "MainMenuScreenTime";
const TString kComicScreenTime = "ComicScreenTime";
const TString kUpgradeScreenTime = "UpgradeScreenTime";
const TString kEndlessUpgradeScreenTime = "EndlessUpgradeScreenTime";
const TString kHelpScreenTime = "HelpScreenTime";
const TString kLatestLevelStory = "LatestLevelStory";

// Gives level 0 when no user data exists, so the names fall back to level0 and TutorialTime0.
int CurrentLevel()
{
    TUserData* data = TUserData::Get();
    return data ? data->GetCurrLevelNum() : 0;
}

bool InStoryMode()
{
    TUserData* data = TUserData::Get();
    // Game mode 0 is story mode. Missing user data counts as not story mode.
    return data && data->GetCurrGameMode() == 0;
}

// The timers of the current story level and of its tutorial.
TString LevelTimer()
{
    return TString::Format("level%d", CurrentLevel());
}

TString TutorialTimer()
{
    return TString::Format("TutorialTime%d", CurrentLevel());
}

void Switch(const TString& timer, bool on)
{
    SetMetricStateInt(timer, on ? 1 : 0);
}

void StartOnly(const TString& timer)
{
    MetricsStopAllTimers();
    Switch(timer, true);
}

void DefineElapsedReport(int minutes)
{
    // For 15 minutes, the report is opened by begin-elapsed(15) and closed by end-elapsed(15),
    // both carrying the name Progress-15.
    TMetricReport report(TString::Format("elapsed(%d)", minutes), TString::Format("Progress-%d", minutes));
    report.AddState(kLatestLevelStory);
    report.AddTimer(kStoryModePlayTime);
    report.End();
}

}  // namespace

void ReportDefinitions()
{
    // MetricsStopAllTimers does not list SessionTime, so once switched on here it keeps running
    // through every screen change.
    Switch("SessionTime", true);
    TMetricReport session("session", "SessionData");
    session.AddValue(GetConfig("version", ""));
    for (const TString& timer : {TString("SessionTime"), kStoryModePlayTime, kMainMenuScreenTime, kComicScreenTime,
             kHelpScreenTime, kUpgradeScreenTime})
        session.AddTimer(timer);
    session.End();
    for (int minutes : {15, 30, 45, 59})
        DefineElapsedReport(minutes);
}

void MetricsStopAllTimers()
{
    // The level and tutorial names are built at call time, so only the current level's pair is
    // switched off.
    for (const TString& timer : {kStoryModePlayTime, kEndlessModePlayTime, kMainMenuScreenTime,
             TutorialTimer(), kComicScreenTime, kHelpScreenTime, kUpgradeScreenTime,
             kEndlessUpgradeScreenTime, LevelTimer()})
        Switch(timer, false);
}

void MetricsStopLevelTimers()
{
    Switch(LevelTimer(), false);
    Switch(TutorialTimer(), false);
}

void MetricsStartComicScreen()
{
    StartOnly(kComicScreenTime);
}

void MetricsStartMainMenuScreen()
{
    StartOnly(kMainMenuScreenTime);
}

void MetricsStartStoryMode()
{
    StartOnly(kStoryModePlayTime);
    Switch(LevelTimer(), true);
}

void MetricsStartEndlessMode()
{
    StartOnly(kEndlessModePlayTime);
}

void MetricsStartHelpScreen()
{
    StartOnly(kHelpScreenTime);
}

void MetricsStartUpgradeScreen()
{
    StartOnly(kUpgradeScreenTime);
}

void MetricsStartEndlessUpgradeScreen()
{
    StartOnly(kEndlessUpgradeScreenTime);
}

void MetricsStartTutorial()
{
    Switch(TutorialTimer(), true);
}

void MetricsStopTutorial()
{
    Switch(TutorialTimer(), false);
}

void MetricsSetLatestLevel(int level)
{
    SetMetricStateInt(kLatestLevelStory, level);
}

void MetricsReportLevelComplete(int outcome)
{
    if (!InStoryMode())
        return;
    TStatistics::Get()->Report();
    // User data exists here, because InStoryMode returns true only when it does.
    TUserData* data = TUserData::Get();
    // The level score is truncated to int and reused below for the running total.
    int score = static_cast<int>(data->GetLevelScore());
    TMetricReport report("status", "LevelComplete");
    report.AddValue(data->GetCurrLevelNum());
    report.AddTimer(LevelTimer());
    report.AddValue(outcome);
    report.AddTimer(TutorialTimer());
    report.AddValue(data->mTutorial);
    report.AddValue(score);
    report.AddValue(score + data->GetEarlierLevelsScore());
    // Reports 1 when the story record's level score is at least the value in mExpert, else 0.
    report.AddValue(data->mStoryRecord.mLevelScore >= static_cast<uint32_t>(data->mExpert) ? 1 : 0);
    report.End();
}

void MetricsReportUpgradeItem(int upgradeIndex, int level, int cashLeft, int cost)
{
    if (!InStoryMode())
        return;
    TMetricReport report("status", "UpgradeItem");
    report.AddValue(level);
    report.AddValue(upgradeIndex);
    report.AddValue(cost);
    report.AddValue(cashLeft);
    report.End();
}
