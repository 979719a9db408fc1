/*
 * Keeps usage timers as integer states on the game-state store, 1 for running and 0 for stopped;
 * starting the help timer stops all the others first. Each call does nothing when there is no
 * store.
 */
#include "game/app/metrics.h"

#include "engine/base/gamestate.h"

namespace {

const char* const kUsageTimers[] = {"StoryModePlayTime", "EndlessModePlayTime", "MainMenuScreenTime",
    "ComicScreenTime", "UpgradeScreenTime", "EndlessUpgradeScreenTime", "HelpScreenTime",
    "TutorialTime"};

}  // namespace

void MetricsStopAllTimers()
{
    TGameState* store = GetGameState();
    if (!store)
        return;
    for (const char* timer : kUsageTimers)
        store->SetStateInt(timer, 0);
}

void MetricsStartHelpScreen()
{
    MetricsStopAllTimers();
    if (TGameState* store = GetGameState())
        store->SetStateInt("HelpScreenTime", 1);
}

void MetricsSetLatestLevel(int level)
{
    if (TGameState* store = GetGameState())
        store->SetStateInt("LatestLevelStory", level);
}
