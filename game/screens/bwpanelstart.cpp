/*
 * Introduction panel for a story level: it binds the hide command, uses the panel sprite timer's
 * clock for the wink, and starts the story metrics once it has left.
 */
#include "game/screens/bwpanelstart.h"

#include "game/app/utils.h"
#include "game/screens/metrics.h"

TBWPanelStart::TBWPanelStart()
{
    mScriptFunctions.Bind("HideStartPanel", static_cast<TBWPanelIntro*>(this), &TBWPanelIntro::HideIntro);
}

TClock* TBWPanelStart::GetWinkClock()
{
    TUtils* utils = TUtils::Get();
    // Returning null leaves the sprite's own clock in place when TUtils does not exist.
    return utils ? &utils->mTimers[TUtils::kPanelSpriteTimer].GetClock() : nullptr;
}

void TBWPanelStart::OnLeft()
{
    MetricsStartStoryMode();
}
