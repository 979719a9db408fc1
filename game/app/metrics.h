#pragma once

// The usage-metric calls of the game's data layer. Until the screens bring the full usage
// reports, these keep their states on the game-state store under the same names.

// Stops every usage timer.
void MetricsStopAllTimers();
// Stops every usage timer, then starts the help-screen timer.
void MetricsStartHelpScreen();
// The highest story level reached, as the state "LatestLevelStory".
void MetricsSetLatestLevel(int level);
