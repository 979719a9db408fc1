#pragma once

// Usage metrics: how long the player spends in each screen and mode, how story levels end, what
// the shop sells and how far the player has come. Everything is written as named states into the
// game-state store; its listeners collect them, and without a listener they are only stored.
// A timer runs while its state is 1. At most one screen or mode timer runs at a time: every start
// function stops them all first. The level timer runs beside the story timer, the tutorial timer
// beside both.

// Defines the session and elapsed-time reports; once, at start-up.
void ReportDefinitions();

void MetricsStopAllTimers();
void MetricsStartComicScreen();
void MetricsStartMainMenuScreen();
// Also starts the timer of the current story level.
void MetricsStartStoryMode();
void MetricsStartEndlessMode();
void MetricsStartHelpScreen();
void MetricsStartUpgradeScreen();
void MetricsStartEndlessUpgradeScreen();
// The current level's tutorial timer; nothing else is stopped.
void MetricsStartTutorial();
void MetricsStopTutorial();

// The highest story level reached.
// Stops the current level's own timers; called before the current level changes, so the timer
// of a finished level never runs on under the next level's name.
void MetricsStopLevelTimers();
void MetricsSetLatestLevel(int level);

// The end of a story level: 0 won, 1 failed, 2 left to the main menu, 3 restarted. Reports the
// level statistics first. Ignored outside story mode.
void MetricsReportLevelComplete(int outcome);
// One shop purchase. Ignored outside story mode.
void MetricsReportUpgradeItem(int upgradeIndex, int level, int cashLeft, int cost);
