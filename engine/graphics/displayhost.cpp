#include "engine/graphics/displayhost.h"

#include <cstdlib>

#include "engine/base/string.h"
#include "engine/files/assetmanager.h"
#include "engine/graphics/screencontent.h"
#include "engine/os/time.h"
#include "engine/system/settings.h"
#include "engine/system/timer.h"

void TDisplayHost::ExitProcess(int code)
{
    std::exit(code);
}

void TDisplayHost::SetDirty()
{
    if (TScreenContent* content = TScreenContent::Current())
        content->SetDirty();
}

bool TDisplayHost::IsMoviePlaying()
{
    TScreenContent* content = TScreenContent::Current();
    return content && content->IsMoviePlaying();
}

void TDisplayHost::ReleaseAssets()
{
    if (TAssetManager* assets = TAssetManager::Current())
        assets->ReleaseAll();
}

void TDisplayHost::RestoreAllAssets()
{
    if (TAssetManager* assets = TAssetManager::Current())
        assets->RestoreAll();
}

void TDisplayHost::SetSetting(const char* name, const char* value)
{
    ::SetSetting(name, value);
}

uint32_t TDisplayHost::GetTimer()
{
    return GetEngineTimer();
}

void TDisplayHost::Sleep(int ms)
{
    os::SleepMs(ms);
}
