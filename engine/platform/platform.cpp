#include "engine/platform/platform.h"

#include "engine/graphics/fontcache.h"
#include "engine/graphics/qxminivecdraw.h"
#include "engine/os/time.h"

namespace {

TPlatform* gPlatform = nullptr;

} // namespace

uint32_t TPlatform::sTimerStart = 0;

TPlatform::TPlatform() : mFontCache(std::make_unique<TFontCache>()), mVecDraw(std::make_unique<TQxMiniVecDraw>())
{
    sTimerStart = os::GetMilliseconds();
    gPlatform = this;
}

TPlatform::~TPlatform()
{
    gPlatform = nullptr;
    sTimerStart = 0;
}

uint32_t TPlatform::GetTimer()
{
    return os::GetMilliseconds() - sTimerStart;
}

TPlatform* GetPlatform()
{
    return gPlatform;
}
