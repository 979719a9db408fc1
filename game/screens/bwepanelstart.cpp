/*
 * Introduction panel for an endless game: its script command hides the intro, and leaving it
 * starts the endless-mode metrics.
 */
#include "game/screens/bwepanelstart.h"

#include "game/screens/metrics.h"

TBWEPanelStart::TBWEPanelStart()
{
    mScriptFunctions.Bind("HideEndlessStartPanel", static_cast<TBWPanelIntro*>(this), &TBWPanelIntro::HideIntro);
}

void TBWEPanelStart::OnLeft()
{
    MetricsStartEndlessMode();
}
