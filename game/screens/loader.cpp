/*
 * Loads the assets of the part held in TUtils::mLoadPart, then opens that part. StartLoading picks
 * the game or menu texture set and releases earlier assets. FinishLoading runs the script that
 * opens the main menu, the hiscore screen, or a level through either the shop loop or the game
 * loop. It then resets the load part to -1, so a stale value is not reused.
 */
#include "game/screens/loader.h"

#include "engine/graphics/renderer.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"
#include "game/app/utils.h"

namespace {

enum { kPartMainMenu = 1, kPartGame = 2, kPartHiscores = 3 };

int LoadPart()
{
    TUtils* utils = TUtils::Get();
    // Returns -1 without utilities; -1 matches no part, so loading and opening do nothing
    // part-specific.
    return utils ? utils->mLoadPart : -1;
}

// Story levels from 3 on that are not the first of their restaurant open with the shop.
bool ShopComesFirst()
{
    TUserData* data = TUserData::Get();
    // Example: game mode 0, level 5 and restaurant level 2 give true, and the shop loop opens.
    // Level 2 or restaurant level 1 gives the game loop.
    return data && data->GetCurrGameMode() == 0 && data->mCurrLevel > 2 && data->mRestaurantLevel > 1;
}

}  // namespace

void TLoader::Draw()
{
    TBegin2dScope scope;
    if (TRenderer* renderer = TRenderer::Instance())
        renderer->FillRect(TRect(0, 0, 800, 600), TColor(0, 0, 0, 1));
}

std::shared_ptr<TTexture> TLoader::GetDialTexture()
{
    TResourceManager* resources = TResourceManager::Get();
    return resources ? resources->GetTextureCopy("ui/surfaces/timer") : nullptr;
}

void TLoader::StartLoading()
{
    TResourceManager* resources = TResourceManager::Get();
    if (!resources)
        return;
    int part = LoadPart();
    if (part == kPartGame)
        resources->PreloadGameTextures();
    else if (part == kPartMainMenu || part == kPartHiscores)
        resources->PreloadMenuTextures();
    // Runs for every part, including an unknown one that queued nothing.
    resources->ReleasePreviousAssets();
}

void TLoader::FinishLoading()
{
    switch (LoadPart()) {
    case kPartMainMenu:
        RunScript("QuitToMainMenu()");
        break;
    case kPartHiscores:
        RunScript("SwapToModal('scripts/hiscore.lua')");
        break;
    case kPartGame:
        RunScript(ShopComesFirst() ? "SwapToModal('scripts/sh_shop_loop.lua')" : "SwapToModal('scripts/bw_game_loop.lua')");
        break;
    default:
        break;
    }
    if (TUtils* utils = TUtils::Get())
        utils->SetLoadPart(-1);
}
