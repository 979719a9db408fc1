#include "game/app/gamemain.h"

#include "engine/base/stringtable.h"
#include "engine/graphics/renderer.h"
#include "engine/os/messages.h"
#include "engine/platform/inputevent.h"
#include "engine/platform/log.h"
#include "engine/platform/platform.h"
#include "engine/script/windowscript.h"
#include "engine/ui/buttonbase.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "game/app/utils.h"

namespace {

constexpr int kGameWidth = 800;
constexpr int kGameHeight = 600;
constexpr char kMainLoopScript[] = "scripts/mainloop.lua";
constexpr char kPauseScript[] = "DoModal( 'scripts/pause.lua' );";
constexpr char kQuitScript[] = "DoModal('scripts/quitwindow.lua')";

bool PauseWindowMayOpen()
{
    TUtils* utils = TUtils::Get();
    return utils && utils->mPauseMenuCanShow && utils->mConfirmExitCanShow;
}

void OpenPauseWindow(TPlatform& platform)
{
    platform.GetWindowScript()->DoLuaString(kPauseScript);
}

void SetPanelSpritePause(bool paused)
{
    if (TUtils* utils = TUtils::Get())
        utils->SetPanelSpritePause(paused);
}

void OnCloseRequest(TPlatform& platform)
{
    TUtils* utils = TUtils::Get();
    if (utils && utils->mConfirmExitCanShow)
        platform.GetWindowManager()->RunLuaInWindow(platform.GetWindowManager()->GetTopModal(), kQuitScript);
}

void OnActivation(TPlatform& platform, bool active, bool& windowActive)
{
    windowActive = active;
    SetPanelSpritePause(!active);
    if (!active && PauseWindowMayOpen())
        OpenPauseWindow(platform);
}

// Escape opens the pause window, or on the pause panel itself presses its "resume" button.
void OnEscape(TPlatform& platform)
{
    if (PauseWindowMayOpen()) {
        OpenPauseWindow(platform);
        return;
    }
    TModalWindow* top = platform.GetWindowManager()->GetTopModal();
    if (!top || top->GetName() != "panel_pause")
        return;
    TWindow* resume = top->FindChild("resume");
    if (resume && resume->IsKindOf(TButtonBase::ClassId()))
        static_cast<TButtonBase*>(resume)->DoAction();
}

void SetUp(TPlatform& platform)
{
    if (TRenderer* renderer = TRenderer::Instance())
        renderer->SetOption("texture_rectangle", "1");
    platform.SetWindowTitle(platform.GetStringTable()->Lookup("windowtitle"));
    // The player's stored full-screen choice applies here once the profiles keep it.
    platform.SetWindowSize(kGameWidth, kGameHeight, false);
    TUtils::Create(platform.GetWindowScript()->GetState());
    if (!platform.GetWindowScript()->RunScript(kMainLoopScript))
        Log("Error: \"%s\" is missing or failed; no screen opens", kMainLoopScript);
}

} // namespace

bool HandleGameEvent(TPlatform& platform, const TInputEvent& event, bool& windowActive)
{
    switch (event.kind) {
    case kEventClose:
        OnCloseRequest(platform);
        break;
    case kEventQuit:
        return false;
    case kEventActivation:
        OnActivation(platform, event.key == 1, windowActive);
        break;
    case kEventKeyDown:
        if (event.key == os::kVkEscape)
            OnEscape(platform);
        break;
    default:
        break;
    }
    platform.GetWindowManager()->HandleEvent(event);
    if (!windowActive && PauseWindowMayOpen())
        OpenPauseWindow(platform);
    return true;
}

void GameMain(TPlatform* platform, const TString&)
{
    SetUp(*platform);
    bool windowActive = true;
    TInputEvent event;
    do
        platform->GetNextEvent(&event);
    while (HandleGameEvent(*platform, event, windowActive));
    TUtils::Destroy();
}
