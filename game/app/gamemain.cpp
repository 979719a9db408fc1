#include "game/app/gamemain.h"

#include "engine/base/stringtable.h"
#include "engine/graphics/renderer.h"
#include "engine/os/messages.h"
#include "engine/platform/inputevent.h"
#include "engine/platform/log.h"
#include "engine/platform/platform.h"
#include "engine/platform/startupmarks.h"
#include "engine/script/windowscript.h"
#include "engine/ui/buttonbase.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "game/app/audiomanager.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/userprofilemanager.h"
#include "game/app/utils.h"
#include "game/screens/bwepanelfinish.h"
#include "game/screens/bwepanelstart.h"
#include "game/screens/bwepanelupgrade.h"
#include "game/screens/bwpanelfail.h"
#include "game/screens/bwpanelstars.h"
#include "game/screens/bwpanelstart.h"
#include "game/screens/bwpanelstatus.h"
#include "game/screens/bwpaneltutorial.h"
#include "game/screens/bwpanelwin.h"
#include "game/screens/bwpanelwinfp.h"
#include "game/screens/chooseplayer.h"
#include "game/screens/credits.h"
#include "game/screens/customtextedit.h"
#include "game/screens/help4.h"
#include "game/screens/hiscore.h"
#include "game/screens/loader.h"
#include "game/screens/mainmenu.h"
#include "game/screens/map.h"
#include "game/screens/medal.h"
#include "game/screens/metrics.h"
#include "game/screens/options.h"
#include "game/screens/shbuttonspanel.h"
#include "game/screens/shpanelbuy.h"
#include "game/screens/shpaneltutorial.h"
#include "game/screens/shshoploop.h"
#include "game/screens/startloader.h"
#include "game/screens/statistics.h"
#include "game/sim/bwgameloop.h"

namespace {

constexpr char kMainLoopScript[] = "scripts/mainloop.lua";
constexpr char kPauseScript[] = "DoModal( 'scripts/pause.lua' );";
constexpr char kQuitScript[] = "DoModal('scripts/quitwindow.lua')";

// The profiles switch the game window through the engine object.
class TPlatformScreenMode : public TScreenMode {
public:
    explicit TPlatformScreenMode(TPlatform& platform) : mPlatform(platform) {}
    bool IsFullScreen() override { return mPlatform.IsFullScreen(); }
    bool SetFullScreen(bool on) override { return mPlatform.SetFullScreen(on); }
    void SetWindowSize(int width, int height, bool fullScreen) override
    {
        mPlatform.SetWindowSize(width, height, fullScreen);
    }

private:
    TPlatform& mPlatform;
};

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

void SetUp(TPlatform& platform, TScreenMode& screen)
{
    if (TRenderer* renderer = TRenderer::Instance())
        renderer->SetOption("texture_rectangle", "1");
    ReportDefinitions();
    platform.SetWindowTitle(platform.GetStringTable()->Lookup("windowtitle"));
    TResourceManager* resources = TResourceManager::Create();
    MarkStartup("preload");
    TUserProfileManager::Create(&screen)->ApplyFullScreenSetting();
    TAudioManager::Create();
    TUtils::Create(platform.GetWindowScript()->GetState());
    TSpriteHolder::Create();
    RegisterGameWindowTypes(*platform.GetWindowManager());
    resources->LoadCursors();
    if (auto arrow = resources->GetPermanentTexture("cursor/arrow"))
        platform.SetCursor(arrow, 1, 1, false);
    MarkStartup("script");
    if (!platform.GetWindowScript()->RunScript(kMainLoopScript))
        Log("Error: \"%s\" is missing or failed; no screen opens", kMainLoopScript);
}

// The game's singletons go in this order whatever the game was doing.
void ShutDown()
{
    TSpriteHolder::Destroy();
    TUserProfileManager::Destroy();
    TUtils::Destroy();
    TAudioManager::Destroy();
    TResourceManager::Destroy();
    TStatistics::Destroy();
}

} // namespace

// The game's own window types, by the names the screen scripts create them under.
void RegisterGameWindowTypes(TWindowManager& manager)
{
    manager.RegisterWindowType("BWGameLoop", TBWGameLoop::GetFactory());
    manager.RegisterWindowType("BWPanelStatus", TBWPanelStatus::ClassId());
    manager.RegisterWindowType("BWPanelStars", TBWPanelStars::ClassId());
    manager.RegisterWindowType("BWPanelTutorial", TBWPanelTutorial::ClassId());
    manager.RegisterWindowType("SHPanelTutorial", TSHPanelTutorial::ClassId());
    manager.RegisterWindowType("BWPanelStart", TBWPanelStart::ClassId());
    manager.RegisterWindowType("BWEPanelStart", TBWEPanelStart::ClassId());
    manager.RegisterWindowType("BWPanelWin", TBWPanelWin::ClassId());
    manager.RegisterWindowType("BWPanelWinFP", TBWPanelWinFP::ClassId());
    manager.RegisterWindowType("BWPanelFail", TBWPanelFail::ClassId());
    manager.RegisterWindowType("BWEPanelFail", TBWEPanelFinish::ClassId());
    manager.RegisterWindowType("BWEPanelUpgrade", TBWEPanelUpgrade::ClassId());
    manager.RegisterWindowType("SHShopLoop", TSHShopLoop::ClassId());
    manager.RegisterWindowType("SHButtonsPanel", TSHButtonsPanel::ClassId());
    manager.RegisterWindowType("SHPanelBuy", TSHPanelBuy::ClassId());
    manager.RegisterWindowType("StartLoader", TStartLoader::ClassId());
    manager.RegisterWindowType("Loader", TLoader::ClassId());
    manager.RegisterWindowType("MainMenu", TMainMenu::ClassId());
    manager.RegisterWindowType("OptionsWindow", TOptions::ClassId());
    manager.RegisterWindowType("ChoosePlayerWindow", TChoosePlayer::ClassId());
    manager.RegisterWindowType("CreditsWindow", TCredits::ClassId());
    manager.RegisterWindowType("Map", TMap::ClassId());
    manager.RegisterWindowType("TextEdit", TCustomTextEdit::ClassId());
    manager.RegisterWindowType("MedalsWindow", TMedal::ClassId());
    manager.RegisterWindowType("BWPanelHelp4", THelp4::ClassId());
    manager.RegisterWindowType("HiscoreWindow", THiscore::ClassId());
}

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
    case kEventFullScreen:
        if (TUserProfileManager* profiles = TUserProfileManager::Get())
            profiles->StoreFullScreenState();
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
    TPlatformScreenMode screen(*platform);
    SetUp(*platform, screen);
    bool windowActive = true;
    TInputEvent event;
    do
        platform->GetNextEvent(&event);
    while (HandleGameEvent(*platform, event, windowActive));
    ShutDown();
}
