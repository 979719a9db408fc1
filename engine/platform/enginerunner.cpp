#include "engine/platform/enginerunner.h"

#include "engine/data/gamestate.h"
#include "engine/files/assetindex.h"
#include "engine/graphics/renderer.h"
#include "engine/net/portalbridge.h"
#include "engine/os/hostchannel.h"
#include "engine/os/process.h"
#include "engine/os/time.h"
#include "engine/platform/dllgamestate.h"
#include "engine/platform/enginepeers.h"
#include "engine/platform/platform.h"
#include "engine/system/commandline.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"
#include "engine/system/startupmarks.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

constexpr char kModuleSuffix[] = ".qxmod";

bool EndsWith(const TString& text, const char* tail)
{
    TString end(tail);
    return text.Length() >= end.Length() && text.Substr(text.Length() - end.Length()) == end;
}

std::string FolderOf(const std::string& file)
{
    return file.substr(0, file.rfind('/') + 1);
}

// "-wnd=" and "--axtest"; false when the host handle is unusable and the process must end. The
// log is not open yet, so the reason goes to standard error.
bool ApplyEmbedding(TPlatformWin32& platform, const TString& commandLine)
{
    uintptr_t host = 0;
    bool hasHost = GetHostWindowSwitch(commandLine, host);
    std::unique_ptr<os::THostChannel> channel = hasHost ? os::THostChannel::Open(host) : nullptr;
    if (hasHost && !channel) {
        std::fprintf(stderr, "Error: \"-wnd=\" names no host window: %lx is not a connected host channel\n",
                     static_cast<unsigned long>(host));
        return false;
    }
    bool axtest = HasSwitch(commandLine, "--axtest");
    if (hasHost || axtest)
        platform.SetEmbedded(host, axtest);
    if (channel)
        platform.ConnectHost(std::move(channel));
    return true;
}

void ApplyPortalSwitches(const TString& commandLine)
{
    if (HasSwitch(commandLine, "-zuv"))
        EnableZuvMode();
    if (HasSwitch(commandLine, "-quarv"))
        EnableQuarvMode();
}

void StoreFolderSettings(const TPlatformWin32& platform)
{
    std::string program = platform.GetProgramFolder();
    if (program.empty() || program.back() != '/')
        program += '/';
    SetSetting("installkey", program.c_str());
    SetSetting("startupdir", platform.GetStartFolder().c_str());
}

void ApplyCommandLineSettings(const TString& commandLine)
{
    TString code;
    if (GetCheatCodeSwitch(commandLine, code))
        SetSetting("cheatcode", code);
    ApplyCommandLineOptions(commandLine);
}

// Modules load only from the program's own assets: the index also covers the user and common
// folders, which anyone who can write there could use to run code in the game.
void LoadGameStateModules(const TPlatformWin32& platform)
{
    const TString own = TString(platform.GetProgramFolder().c_str()) + "assets/";
    TString name;
    while (AssetIndexFind("", &name, true)) {
        if (!EndsWith(name, kModuleSuffix))
            continue;
        TString path = AssetIndexLookup(name);
        if (path.Substr(0, 7) != "assets/")
            continue;
        auto* module = new TDllGameState();
        if (module->LoadModule(own + path.Substr(7)))
            AddGameStateHandler(module);
        else
            delete module;
    }
}

void StoreStartValues(const TPlatformWin32& platform, const TString& commandLine)
{
    TGameState* store = GetGameState();
    if (!store)
        return;
    store->SetState("cmdline", commandLine);
    store->SetState("commondatadir", platform.GetCommonFolder().c_str());
    store->SetState("userdatadir", platform.GetUserFolder().c_str());
}

} // namespace

TPlatformWin32* CreatePlatformWin32(const TString& commandLine, uint8_t allowMultiple,
                                    TPlatformWin32Config config)
{
    std::srand((os::GetMilliseconds() * 8627u) % 104729u);
    return new (std::nothrow) TPlatformWin32(commandLine, allowMultiple != 0, std::move(config));
}

void RunEngine(TString commandLine, TGameMain gameMain, uint8_t allowMultiple, TPlatformWin32Config config)
{
    os::KeepFreedMemory();
    std::string programFile = config.programFile.empty() ? os::GetProgramFile() : config.programFile;
    LoadTestHarness(commandLine, FolderOf(programFile));
    if (HasSwitch(commandLine, "-wnd=") || HasSwitch(commandLine, "--multiple"))
        allowMultiple = 1;
    if (!config.peers)
        config.peers = std::make_unique<TEnginePeers>();
    auto exitProcess = config.exitProcess ? config.exitProcess : [](int code) { std::exit(code); };
    TPlatformWin32* platformWin32 = CreatePlatformWin32(commandLine, allowMultiple, std::move(config));
    if (!platformWin32)
        return;
    if (!ApplyEmbedding(*platformWin32, commandLine)) {
        delete platformWin32;
        exitProcess(-1);
        return;
    }
    ApplyPortalSwitches(commandLine);
    platformWin32->InitDataFolders(platformWin32->GetAppName());
    // An embedded instance outside a portal keeps no log, nor does a run without a data folder.
    const std::string& userFolder = platformWin32->GetUserFolder();
    bool logged = (!platformWin32->IsEmbedded() || IsHostedMode()) && !userFolder.empty();
    LogInit(logged ? userFolder.c_str() : nullptr);
    platformWin32->LogFolderNotes();

    auto* platform = new TPlatform(platformWin32);
    if (!platform->CreateMainWindow()) {
        // Nothing could show the game (the reason is logged and on stderr): it ends.
        delete platform;
        exitProcess(1);
        return;
    }
    platformWin32->TellDataFolderProblem();
    platform->CreateSoundManager();
    TRenderer::Instance();
    platform->ConnectDisplay();
    StoreFolderSettings(*platformWin32);
    ApplyCommandLineSettings(commandLine);
    if (IsHostedMode())
        EnableZuvMode();
    LoadGameStateModules(*platformWin32);
    StoreStartValues(*platformWin32, commandLine);

    MarkStartup("engine");
    gameMain(platform, commandLine);

    NotifyTestHarnessQuit();
    delete platform;
}
