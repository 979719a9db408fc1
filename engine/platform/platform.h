#pragma once

#include "engine/base/string.h"
#include "engine/graphics/animationhost.h"
#include "engine/graphics/textdrawing.h"
#include "engine/net/moviehost.h"
#include "engine/system/tasklist.h"
#include "engine/ui/windowmanagerplatform.h"

#include <cstdint>
#include <memory>

class TAssetManager;
class TMasterVolume;
class TDisplayHost;
class TFontCache;
class TPlatformWin32;
class TQxMiniVecDraw;
class TScreen;
class TSoundManager;
class TStringTable;
class TTexture;
class TTextureData;
class TWindowManager;
class TWindowScript;
struct TInputEvent;

// The engine object, reached by the engine runner and the game through GetPlatform(); the layers
// below reach it only through the interfaces it registers. It owns the window manager,
// the window script, the string table, the asset manager and the platform object, and forwards
// the engine's requests to them.
class TPlatform : public TWindowManagerPlatform, public TAnimationHost, public TTextDrawing,
                  public TMovieHost {
public:
    // Takes the platform object over; reads the settings file, builds the asset index and loads
    // the string tables.
    explicit TPlatform(TPlatformWin32* platform);
    ~TPlatform() override;
    TPlatform(const TPlatform&) = delete;
    TPlatform& operator=(const TPlatform&) = delete;

    // Milliseconds since the engine object was created, less the time a portal kept or keeps the
    // game paused, so it stands still during a portal pause. The raw system time while no engine
    // exists. Safe to call from the cursor thread.
    static uint32_t GetTimer();

    bool CreateMainWindow();
    // Makes the sound manager once and starts it; false when no sound device could be opened (sounds
    // then play silently and still finish).
    bool CreateSoundManager();
    TSoundManager* GetSoundManager() const { return mSoundManager.get(); }
    bool SetFullScreen(bool on);
    bool IsFullScreen();
    void GetNextEvent(TInputEvent* event);
    void Sleep(int ms);
    bool OpenURL(const TString& url) override;
    void PostQuit(int exitCode) override;
    void ReportOutOfVideoMemory();
    void AddTask(TTask* task) override;
    void RemoveTask(TTask* task);
    void AddOwnTask(TTask* task);
    bool StringToClipboard(const TString& text);
    TString GetClipboardText();
    void SetCursorVisible(bool on) override;
    bool IsCursorVisible() const override;
    bool IsPresentDone() const;
    uint32_t GetRandom() override;
    int GetMouseMode() const { return 0; }
    void SetWindowTitle(const TString& title);
    void SetWindowSize(int width, int height, bool fullScreen);
    void SetCursor(const std::shared_ptr<TTexture>& texture, int hotX, int hotY, bool now);
    // A new texture back end of the display, for a texture being made; asked for also while no
    // engine object exists.
    static std::unique_ptr<TTextureData> GetDefaultTextureData();

    TStringTable* GetStringTable() const override { return mStringTable.get(); }
    TWindowManager* GetWindowManager() const { return mWindowManager.get(); }
    TWindowScript* GetWindowScript() const { return mWindowScript.get(); }
    TAssetManager* GetAssetManager() const { return mAssetManager.get(); }
    TTaskList* GetTaskList() override;
    TTaskList& GetRestoreTasks() { return mRestoreTasks; }
    TPlatformWin32* GetPlatformWin32() const { return mPlatformWin32; }
    // A bare engine object borrows a platform object for its task list and random generator;
    // without one there is no task list (null) and the generator reads 0.
    void SetPlatformWin32(TPlatformWin32* platform) { mPlatformWin32 = platform; }
    // A bare engine object may be given the texts its screens look up.
    void SetStringTable(std::unique_ptr<TStringTable> table);

    // The fonts text is drawn with and the rasteriser that draws them, for the engine's lifetime.
    TFontCache& GetFontCache() override { return *mFontCache; }
    TQxMiniVecDraw& GetVecDraw() override { return *mVecDraw; }

    // Gives the display handler its host on the platform object; the runner calls it once the
    // renderer exists.
    void ConnectDisplay();

    // The window manager's view of the platform.
    bool IsForeground() const override;
    bool IsHostedOrEmbedded() const override;
    bool HasPrimarySurface() const override;
    bool IsDisplayReady() const override;
    bool IsDeviceValid() const override;
    void RunRenderTasks() override;

protected:
    // A bare engine object: the global pointer and the timer, nothing else. For code that only
    // needs an engine object to exist.
    TPlatform();

private:
    static void Register(TPlatform* platform);
    void SeedRandom();
    void ReadSettingsFile();
    void LoadStringTables();
    void LoadMoreStringFiles(const char* folder);

    TTaskList mRestoreTasks;
    std::unique_ptr<TPlatformWin32> mPlatform;
    TPlatformWin32* mPlatformWin32 = nullptr;  // mPlatform's, or one a bare engine object borrows
    std::unique_ptr<TFontCache> mFontCache;
    std::unique_ptr<TQxMiniVecDraw> mVecDraw;
    std::unique_ptr<TAssetManager> mAssetManager;
    std::unique_ptr<TStringTable> mStringTable;
    std::unique_ptr<TWindowManager> mWindowManager;
    std::unique_ptr<TWindowScript> mWindowScript;
    std::unique_ptr<TSoundManager> mSoundManager;
    std::unique_ptr<TDisplayHost> mDisplayHost;
};

// The engine object, or null before it is created and after it is destroyed.
TPlatform* GetPlatform();

// The sound manager's master volume, which the state "mute" and a portal's silences switch; it
// does nothing while there is no sound manager.
TMasterVolume& GetEngineMasterVolume();
