#include "engine/platform/platform.h"

#include "engine/graphics/fontcache.h"
#include "engine/graphics/qxminivecdraw.h"
#include "engine/os/time.h"
#include "engine/platform/platformwin32.h"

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

TTaskList* TPlatform::GetTaskList()
{
    return mPlatformWin32 ? &mPlatformWin32->GetTaskList() : nullptr;
}

void TPlatform::AddTask(TTask* task)
{
    if (TTaskList* list = GetTaskList())
        list->Add(task);
}

bool TPlatform::RemoveTask(TTask* task)
{
    TTaskList* list = GetTaskList();
    return list && list->Remove(task);
}

uint32_t TPlatform::GetRandom()
{
    return mPlatformWin32 ? mPlatformWin32->GetRandom().Next() : 0;
}
