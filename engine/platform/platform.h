#pragma once

#include <cstdint>
#include <memory>

class TFontCache;
class TPlatformWin32;
class TQxMiniVecDraw;
class TTask;
class TTaskList;

// The engine object, reached from everywhere through GetPlatform().
class TPlatform {
public:
    TPlatform(const TPlatform&) = delete;
    TPlatform& operator=(const TPlatform&) = delete;

    // Milliseconds since the engine object was created (the raw system time while none exists).
    static uint32_t GetTimer();

    // The fonts text is drawn with and the rasteriser that draws them, for the engine's lifetime.
    TFontCache& GetFontCache() { return *mFontCache; }
    TQxMiniVecDraw& GetVecDraw() { return *mVecDraw; }
    // The Win32 side holds the platform task list and the random generator; without it there is
    // no task list (null) and the generator reads 0.
    void SetPlatformWin32(TPlatformWin32* platform) { mPlatformWin32 = platform; }
    TTaskList* GetTaskList();
    void AddTask(TTask* task);
    bool RemoveTask(TTask* task);
    uint32_t GetRandom();

protected:
    TPlatform();
    virtual ~TPlatform();

private:
    static uint32_t sTimerStart;
    std::unique_ptr<TFontCache> mFontCache;
    std::unique_ptr<TQxMiniVecDraw> mVecDraw;
    TPlatformWin32* mPlatformWin32 = nullptr;
};

// The engine object, or null before it is created and after it is destroyed.
TPlatform* GetPlatform();
