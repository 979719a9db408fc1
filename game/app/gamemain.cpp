#include "game/app/gamemain.h"

#include "engine/data/stringtable.h"
#include "engine/files/archive.h"
#include "engine/files/configfile.h"
#include "engine/graphics/renderer.h"
#include "engine/os/messages.h"
#include "engine/os/window.h"
#include "engine/platform/platform.h"
#include "engine/platform/platformwin32.h"
#include "engine/system/log.h"
#include "engine/system/startupmarks.h"
#include "engine/ui/buttonbase.h"
#include "engine/ui/inputevent.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/uiscript/windowscript.h"
#include "game/app/audiomanager.h"
#include "game/app/notices.h"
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

int gExitCode = 0;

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

void ReportDamagedData(TPlatform& platform, const TString& missing);
TString FileOfScriptError(const TString& error);

// False, the damaged file named, when the game cannot start: a configuration file was refused
// (the engine's settings and strings, the game's preloaded files), or the first script failed.
bool SetUp(TPlatform& platform, TScreenMode& screen)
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
    std::vector<TString> refused = RefusedConfigFiles();
    if (!refused.empty()) {
        ReportDamagedData(platform, refused.front());
        return false;
    }
    MarkStartup("script");
    if (platform.GetWindowScript()->RunScript(kMainLoopScript))
        return true;
    Log("Error: \"%s\" is missing or failed; no screen opens", kMainLoopScript);
    ReportDamagedData(platform, FileOfScriptError(platform.GetWindowScript()->GetLastError()));
    return false;
}

// The script file a script error names: the error begins with it ("assets/scripts/menu.lua:12:
// ...", "cannot read assets/scripts/menu.lua: ..."). The first script when no file is named.
TString FileOfScriptError(const TString& error)
{
    int end = error.Find(".lua");
    if (end < 0)
        return kMainLoopScript;
    int begin = end;
    while (begin > 0 && error.At(begin - 1) != ' ')
        --begin;
    return error.Substr(begin, end + 4 - begin);
}

// No working screen is left: the damaged file is named in a box over the window (only in the log
// where no box can show) and the game ends with a failure code.
void ReportDamagedData(TPlatform& platform, const TString& missing)
{
    // A file that an archive's directory named but could not place is the archive's damage.
    TString file = MissingFileSource(missing);
    TString text = platform.GetStringTable()->Lookup("damageddata", file);
    if (text.Find(file.CStr()) < 0)  // the texts themselves may be what is damaged
        text = "The game's data is damaged: " + file + ". Please reinstall.";
    Log("Error: %s The game ends.", text.CStr());
    os::TWindow* window = platform.GetPlatformWin32()->GetMainWindow();
    if (!window || !window->ShowErrorBox(window->GetTitle(), text.CStr()))
        Log("No message box can be shown here; the log line above is all the player gets.");
    gExitCode = 1;
}

// The screens run in the window script's coroutine, which waits for input between events; once
// an error has ended it, nothing answers the player any more.
bool ScreensAnswer(TPlatform& platform)
{
    TWindowScript* script = platform.GetWindowScript();
    if (script->IsSuspended() || script->GetLastError().IsEmpty())
        return true;
    ReportDamagedData(platform, FileOfScriptError(script->GetLastError()));
    return false;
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
    ClearNotices();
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
    gExitCode = 0;
    TPlatformScreenMode screen(*platform);
    bool started = SetUp(*platform, screen);
    bool windowActive = true;
    TInputEvent event;
    while (started && ScreensAnswer(*platform)) {
        platform->GetNextEvent(&event);
        if (!HandleGameEvent(*platform, event, windowActive))
            break;
        ShowPendingNotice(*platform);
    }
    ShutDown();
}

int GameExitCode()
{
    return gExitCode;
}
