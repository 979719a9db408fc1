/*
 * Decides when the shop starts whether its tutorial runs, reading the tutorial key from the
 * tutorial config.
 */
#include "game/screens/shpaneltutorial.h"

#include "engine/files/xmlnode.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"

namespace {

constexpr int kShopTutorialLevel = 3;

}  // namespace

bool TSHPanelTutorial::StartShopTutorial(TSHUpgradesList* list)
{
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* tutorials = FindRoot(resources ? resources->GetXml("config/levels/tutorial.xml") : nullptr, "tutorials");
    TXmlNode* levels = tutorials ? tutorials->FindChild("levels") : nullptr;
    TString key = levels ? levels->GetAttribute("shop") : TString();
    TUserData& data = *TUserData::Get();
    // Set to -1 first so every early return leaves it there; it becomes 0 only when the tutorial
    // starts.
    data.mTutorial = -1;
    // Runs only with a key present, in game mode 0, on level 3.
    if (key.IsEmpty() || data.GetCurrGameMode() != 0 || data.GetCurrLevelNum() != kShopTutorialLevel)
        return false;
    data.mTutorial = 0;
    StartTutorial(key, list);
    HoldArrowSprites();
    return true;
}
