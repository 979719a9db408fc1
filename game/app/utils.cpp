/*
 * Holds one TUtils instance in a file-level pointer. It owns the game timers and the load part,
 * and exposes its pause and load setters to the script. Create replaces any earlier instance.
 */
#include "game/app/utils.h"

#include "engine/script/binding.h"
#include "game/app/userdata.h"
#include "game/screens/metrics.h"

namespace {

TUtils* gUtils = nullptr;

} // namespace

TUtils* TUtils::Create(lua_State* script)
{
    Destroy();
    gUtils = new TUtils();
    // Without a script state nothing is bound.
    if (script)
        gUtils->RegisterFunctions(script);
    return gUtils;
}

TUtils* TUtils::Get()
{
    return gUtils;
}

void TUtils::Destroy()
{
    delete gUtils;
    gUtils = nullptr;
}

void TUtils::RegisterFunctions(lua_State* script)
{
    BindMember(script, "SetPauseMenuCanShow", this, &TUtils::SetPauseMenuCanShow);
    BindMember(script, "SetConfirmExitCanShow", this, &TUtils::SetConfirmExitCanShow);
    BindMember(script, "SetLoadPart", this, &TUtils::SetLoadPart);
    BindMember(script, "SetGamePause", this, &TUtils::SetGamePause);
    BindMember(script, "SetPanelSpritePause", this, &TUtils::SetPanelSpritePause);
}

void TUtils::TickTimers()
{
    for (TTimer& timer : mTimers)
        timer.Tick();
}

// The usage timers follow the game timer: a pause stops them all, a resume starts the timer of
// the mode being played.
void TUtils::SetGamePause(bool paused)
{
    mTimers[kGameTimer].SetPaused(paused);
    TUserData* data = TUserData::Get();
    // When the user data is missing, a resume starts the story timer.
    if (paused)
        MetricsStopAllTimers();
    else if (data && data->GetCurrGameMode() != 0)
        MetricsStartEndlessMode();
    else
        MetricsStartStoryMode();
}

void TUtils::SetLoadPart(int part)
{
    mLoadPart = part;
    // Every change of load part stops all usage timers.
    MetricsStopAllTimers();
}

void TUtils::SetPanelSpritePause(bool paused)
{
    // Only the panel sprite timer changes; the usage timers are left alone.
    mTimers[kPanelSpriteTimer].SetPaused(paused);
}
