#include "game/app/utils.h"

#include "engine/script/binding.h"

namespace {

TUtils* gUtils = nullptr;

} // namespace

TUtils* TUtils::Create(lua_State* script)
{
    Destroy();
    gUtils = new TUtils();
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

void TUtils::SetGamePause(bool paused)
{
    mTimers[kGameTimer].SetPaused(paused);
}

void TUtils::SetPanelSpritePause(bool paused)
{
    mTimers[kPanelSpriteTimer].SetPaused(paused);
}
