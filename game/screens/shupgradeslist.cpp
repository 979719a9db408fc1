#include "game/screens/shupgradeslist.h"

#include "game/app/userdata.h"
#include "game/screens/shopupgrades.h"

void TSHUpgradesList::ApplyPurchase(int upgradeIndex)
{
    if (TUserData* data = TUserData::Get())
        ApplyShopUpgrade(upgradeIndex, data->GetWorkingRecord());
}
