/*
 * Builds and tears down the engine object and forwards most of its requests to the platform object
 * it owns. The full constructor works in a fixed order: the memory settings, the asset manager and
 * its loaders, the string table, the window manager and its script, then the settings file, the
 * random seed, the file folders, the asset index and the string tables. Each later step reads what
 * an earlier one set up. A global pointer lets the timer, the master volume and GetPlatform find
 * the engine object, and the destructor clears it only after the cursor and sound threads have
 * ended.
 */
#include "engine/platform/platform.h"

#include "engine/base/computerid.h"
#include "engine/base/math.h"
#include "engine/data/gamestate.h"
#include "engine/data/stringtable.h"
#include "engine/files/assetindex.h"
#include "engine/files/assetmanager.h"
#include "engine/files/configfile.h"
#include "engine/files/file.h"
#include "engine/files/xmlnode.h"
#include "engine/graphics/directx.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/fontcache.h"
#include "engine/graphics/qxminivecdraw.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/texturedata.h"
#include "engine/net/portalbridge.h"
#include "engine/os/time.h"
#include "engine/platform/assetloaders.h"
#include "engine/platform/engineportalhost.h"
#include "engine/platform/platformdisplayhost.h"
#include "engine/platform/platformwin32.h"
#include "engine/sound/soundmanager.h"
#include "engine/system/commandline.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"
#include "engine/system/timer.h"
#include "engine/ui/screenwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/uiscript/windowscript.h"

#include <atomic>
#include <cstdlib>

namespace {

// Atomic, for the cursor thread reads the timer too.
std::atomic<TPlatform*> gPlatform{nullptr};
// Taken by the constructor; GetTimer subtracts it, so each engine object's timer starts near zero.
std::atomic<uint32_t> gTimerStart{0};

// Given as text to both memory-limit settings.
constexpr char kMemoryMax[] = "100000000";

// The master volume that the state "mute" switches: the engine's sound manager's, while there is
// one.
class TEngineMasterVolume : public TMasterVolume
{
public:
    // Without a sound manager the volume reads as 1, so a caller that asks before sound starts
    // sees full volume.
    float GetMasterVolume() override
    {
        TSoundManager* sound = Sound();
        return sound ? sound->GetVolume(-1) : 1.0f;
    }
    // Without a sound manager the volume is dropped; it is not kept for a manager made later.
    void SetMasterVolume(float volume) override
    {
        if (TSoundManager* sound = Sound())
            sound->SetMasterVolume(volume);
    }

private:
    // The global is read once into a local, so the null check and the call use the same pointer
    // even if another thread clears the global in between.
    static TSoundManager* Sound()
    {
        TPlatform* platform = gPlatform;
        return platform ? platform->GetSoundManager() : nullptr;
    }
};

TEngineMasterVolume gMasterVolume;

} // namespace

// Always returns the same object; CreateSoundManager hands its address to the game-state store.
TMasterVolume& GetEngineMasterVolume() { return gMasterVolume; }

// What the lower layers are given of the engine object while it exists.
void TPlatform::Register(TPlatform* platform)
{
    // Called with this on construction and with null on destruction, so the lower layers hold the
    // engine object only while it exists, and game state is allowed only while one is registered.
    TAnimationHost::SetCurrent(platform);
    TTextDrawing::SetCurrent(platform);
    TMovieHost::SetCurrent(platform);
    AllowGameState(platform != nullptr);
}

// Both constructors run this, so fonts and vector drawing exist even in a bare engine object. The
// start time is taken before SetEngineTimer, so the first reading is near zero.
TPlatform::TPlatform() : mFontCache(std::make_unique<TFontCache>()), mVecDraw(std::make_unique<TQxMiniVecDraw>())
{
    gPlatform = this;
    gTimerStart = os::GetMilliseconds();
    SetEngineTimer(&TPlatform::GetTimer);
    GetPortalBridge().SetHost(std::make_unique<TEnginePortalHost>());
    Register(this);
}

// From here the platform object is owned by mPlatform and also kept raw in mPlatformWin32, which
// the task-list and random getters read.
TPlatform::TPlatform(TPlatformWin32* platform) : TPlatform()
{
    SetSetting("memorymax", kMemoryMax);
    SetSetting("texturememorymax", kMemoryMax);
    SetSetting("utf8modeinit", GetConfig("utf8mode"));
    mPlatform.reset(platform);
    mPlatformWin32 = platform;
    mAssetManager = std::make_unique<TAssetManager>();
    TAssetManager::SetCurrent(mAssetManager.get());
    RegisterAssetLoaders();
    mStringTable = std::make_unique<TStringTable>();
    mWindowManager = std::make_unique<TWindowManager>(this);
    mWindowScript = std::make_unique<TWindowScript>();
    mWindowManager->SetScript(mWindowScript.get());
    SetSetting("computerid", GetComputerId());
    // A missing or refused settings file leaves the settings as they are.
    ReadSettingsFile();
    SeedRandom();
    SetFileFolders(TString(platform->GetUserFolder().c_str()), TString(platform->GetCommonFolder().c_str()),
                   TString(platform->GetDesktopFolder().c_str()));
    // The index is built after SetFileFolders. LoadStringTables needs it, because
    // LoadMoreStringFiles walks it for user: and common: names.
    BuildAssetIndex();
    LoadStringTables();
    platform->SetBuildTag();
    Log("%s, version %s.", platform->GetAppName().CStr(), platform->GetVersion().CStr());
    SetSetting("gamename", platform->GetAppName());
    SetSetting("version", platform->GetVersion());
}

TPlatform::~TPlatform()
{
    // A bare engine object owns none of the subsystems, so it only clears the global and the
    // registrations.
    if (!mPlatform) {
        gPlatform = nullptr;
        Register(nullptr);
        return;
    }
    // The cursor thread reads the window manager and the display: it ends before either goes.
    mPlatform->StopCursorThread();
    mWindowManager.reset();
    // The script is taken out of the task list before it is freed, so the list keeps no pointer to
    // it.
    mPlatform->GetTaskList().Remove(mWindowScript.get());
    mWindowScript.reset();
    mPlatform->GetTaskList().Clear();
    mVecDraw.reset();
    mFontCache.reset();
    // The sound thread is joined before the renderer goes.
    mSoundManager.reset();
    // The renderer goes before mDisplayHost, the host that ConnectDisplay gave to its display
    // handler.
    TRenderer::DestroyInstance();
    mDisplayHost.reset();
    // Cleared only now, after the cursor and sound threads that read it have ended; from here
    // GetTimer returns raw system time.
    gPlatform = nullptr;
    Register(nullptr);
    // The game state is destroyed after Register(nullptr) has disallowed it.
    DestroyGameState();
    mStringTable.reset();
    // The asset manager stops being current before it is freed.
    TAssetManager::SetCurrent(nullptr);
    mAssetManager.reset();
    // The platform object goes last of the owned parts, after everything that reached it through
    // mPlatform.
    mPlatform.reset();
    // Settings and the asset index are emptied, so a later engine object starts from nothing.
    ClearSettings();
    AssetIndexReset();
    mRestoreTasks.Clear();
}

// The clock seeds the generators; a "randomseed" in the settings file seeds them instead, so
// that a recorded game (a test's scripted run) plays the same every time.
void TPlatform::SeedRandom()
{
    // Without randomseed, srand is not called here, and rand goes on from the seed the runner
    // already set from the system timer.
    const TString fixed = GetConfig("randomseed");
    if (!fixed.IsEmpty())
        std::srand(static_cast<unsigned>(fixed.ToInt()));
    uint32_t words[4];
    for (uint32_t& word : words) {
        int32_t r1 = std::rand(), r2 = std::rand(), r3 = std::rand();
        // The sum wraps, as the generator's seed words always have.
        word = uint32_t(r1) * 8u * uint32_t(r2) + uint32_t(r3 >> 3);
    }
    // A fixed seed gives the same four words, and so the same generator state, on every run.
    mPlatform->GetRandom().SeedByArray(words, 4);
}

// A settings file cut short is refused whole, and the game tells the player (ReadConfigFile).
void TPlatform::ReadSettingsFile()
{
    // Null means the file is missing or refused; either case, or a document with no settings
    // child, leaves the settings untouched.
    std::unique_ptr<TXmlNode> document = ReadConfigFile("::assets/settings.xml");
    TXmlNode* settings = document ? document->FindChild("settings") : nullptr;
    if (!settings)
        return;
    settings->ResetChildIterator();
    TString name;
    TXmlNode* child = nullptr;
    while (settings->NextChild(name, child))
        SetSetting(name, child->GetText());
}

void TPlatform::SetStringTable(std::unique_ptr<TStringTable> table)
{
    mStringTable = std::move(table);
}

// A string file cut short is refused whole, as a settings file is.
void TPlatform::LoadStringTables()
{
    // The table goes to the window script only when strings.xml checks and loads. The extra user:
    // and common: files are added to the table either way.
    if (CheckConfigFile("strings.xml") && mStringTable->Load("strings.xml"))
        mWindowScript->SetStringTable(mStringTable.get());
    LoadMoreStringFiles("user:");
    LoadMoreStringFiles("common:");
}

void TPlatform::LoadMoreStringFiles(const char* folder)
{
    TString prefix(folder);
    TString name;
    // Loops for as long as AssetIndexFind yields another name under the prefix.
    while (AssetIndexFind(prefix, &name, true)) {
        TString file = name.Substr(prefix.Length());
        // The name must start with "string" after the prefix: "user:strings_extra.xml" loads,
        // while "user:mystrings.xml" does not.
        if (file.Substr(0, 6) == "string" && file.Find(".xml") >= 0 && CheckConfigFile(name))
            mStringTable->LoadMore(name);
    }
}

uint32_t TPlatform::GetTimer()
{
    uint32_t now = os::GetMilliseconds();
    TPlatform* platform = gPlatform;
    if (!platform)
        return now;
    // The paused time counts a pause under way, so the timer stands still while a portal pauses:
    // up to the same reading of the time, or a tick between two readings would move it back.
    uint32_t paused = platform->mPlatform ? platform->mPlatform->GetPeers().GetPortalPausedTime(now) : 0;
    // Worked example: created at 10000 ms, read at 25000 ms, with 3000 ms paused, gives 25000 -
    // 10000 - 3000 = 12000.
    return now - gTimerStart - paused;
}

bool TPlatform::CreateMainWindow() { return mPlatform->CreateMainWindow(); }
bool TPlatform::CreateSoundManager()
{
    // Later calls reuse the manager but run Init again and hook the store again.
    if (!mSoundManager)
        mSoundManager = std::make_unique<TSoundManager>();
    // A game-state module or a script setting "mute" is heard through the store's link.
    if (TGameState* store = GetGameState())
        store->SetMasterVolume(&gMasterVolume);
    return mSoundManager->Init();
}

bool TPlatform::SetFullScreen(bool on) { return mPlatform->SetFullScreen(on); }
bool TPlatform::IsFullScreen() { return mPlatform->IsFullScreen(); }
void TPlatform::GetNextEvent(TInputEvent* event) { mPlatform->GetNextEvent(event); }
void TPlatform::Sleep(int ms) { os::SleepMs(ms); }
bool TPlatform::OpenURL(const TString& url) { return mPlatform->OpenURL(url); }
void TPlatform::PostQuit(int exitCode) { mPlatform->GetMessageSource().PostQuitMessage(exitCode); }
void TPlatform::AddTask(TTask* task)
{
    if (TTaskList* list = GetTaskList())
        list->Add(task);
}

void TPlatform::RemoveTask(TTask* task)
{
    if (TTaskList* list = GetTaskList())
        list->Remove(task);
}

std::unique_ptr<TTextureData> TPlatform::GetDefaultTextureData() { return TDisplayHandler::CreateTextureData(); }
void TPlatform::AddOwnTask(TTask* task) { mRestoreTasks.Add(task); }
// Read through mPlatformWin32 rather than mPlatform, so a bare engine object with a borrowed
// platform object has a task list too.
TTaskList* TPlatform::GetTaskList() { return mPlatformWin32 ? &mPlatformWin32->GetTaskList() : nullptr; }
bool TPlatform::StringToClipboard(const TString& text) { return mPlatform->StringToClipboard(text); }
TString TPlatform::GetClipboardText() { return mPlatform->GetClipboardText(); }
void TPlatform::SetCursorVisible(bool on) { mPlatform->SetCursorVisible(on); }
// Without a platform object the cursor counts as visible.
bool TPlatform::IsCursorVisible() const { return !mPlatformWin32 || mPlatformWin32->IsCursorVisible(); }
uint32_t TPlatform::GetRandom() { return mPlatformWin32 ? mPlatformWin32->GetRandom().Next() : 0; }
void TPlatform::SetWindowTitle(const TString& title) { mPlatform->SetWindowTitle(title); }

void TPlatform::SetCursor(const std::shared_ptr<TTexture>& texture, int hotX, int hotY, bool now)
{
    mPlatform->SetCursor(texture, hotX, hotY, now);
}

void TPlatform::ReportOutOfVideoMemory()
{
    if (TDisplayHandler* display = GetDisplayHandler())
        display->OnOutOfVideoMemory();
}

bool TPlatform::IsPresentDone() const
{
    TDisplayHandler* display = GetDisplayHandler();
    // False without a display handler or device, so "done" needs a display that can flip.
    if (!display || !display->GetData().device)
        return false;
    return display->GetContext()->GetDisplay().GetFlipStatus() != gfx::Result::StillDrawing;
}

void TPlatform::SetWindowSize(int width, int height, bool fullScreen)
{
    // The screen is made, and given this size, only on the first call; later calls resize only the
    // display and the clip.
    if (!mWindowManager->GetScreen()) {
        auto* screen = new TScreen();
        mWindowManager->SetScreen(screen);
        screen->SetSize(width, height);
    }
    mPlatform->SetDisplaySize(width, height, fullScreen);
    if (TRenderer* renderer = TRenderer::Instance()) {
        // The outermost clip rectangle is popped and pushed again at the new full size.
        renderer->PopClipRect();
        renderer->PushClipRect(TRect{0, 0, width, height});
    }
}

void TPlatform::ConnectDisplay()
{
    // mRestoreTasks, which AddOwnTask fills, goes to the host, and the host runs them through
    // RunRestoreTasks.
    mDisplayHost = std::make_unique<TPlatformDisplayHost>(*mPlatform, mRestoreTasks);
    if (TDisplayHandler* display = GetDisplayHandler())
        display->SetHost(mDisplayHost.get());
}

bool TPlatform::IsForeground() const { return mPlatform->IsForeground(); }
bool TPlatform::IsHostedOrEmbedded() const { return mPlatform->IsEmbedded() || IsHostedMode(); }
bool TPlatform::IsDeviceValid() const { return mPlatform->IsDeviceValid(); }
void TPlatform::RunRenderTasks() { mPlatform->GetTaskList().RunAll(1); }

bool TPlatform::HasPrimarySurface() const
{
    TDisplayHandler* display = GetDisplayHandler();
    return display && display->GetData().device;
}

// Ready means the same here as having a device.
bool TPlatform::IsDisplayReady() const { return HasPrimarySurface(); }

TPlatform* GetPlatform()
{
    return gPlatform;
}
