#include "game/screens/startloader.h"

#include "engine/graphics/animatedtexture.h"
#include "game/app/resourcemanager.h"

// Nothing is preloaded yet at start-up, so the dial comes straight from the animation cache.
std::shared_ptr<TTexture> TStartLoader::GetDialTexture()
{
    return TAnimatedTexture::Get("ui/surfaces/timer", "", "");
}

void TStartLoader::StartLoading()
{
    if (TResourceManager* resources = TResourceManager::Get())
        resources->PreloadMenuTextures();
}

void TStartLoader::FinishLoading()
{
    RunScript("CloseWindow()");
}
