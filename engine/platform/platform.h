#pragma once

#include <cstdint>
#include <memory>

class TFontCache;
class TQxMiniVecDraw;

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

protected:
    TPlatform();
    virtual ~TPlatform();

private:
    static uint32_t sTimerStart;
    std::unique_ptr<TFontCache> mFontCache;
    std::unique_ptr<TQxMiniVecDraw> mVecDraw;
};

// The engine object, or null before it is created and after it is destroyed.
TPlatform* GetPlatform();
