/*
 * Owns one step machine per tutorial kind and hands out the one a key names. The constructor fills
 * mTutorials in the same order as kTutorialKeys, so index i of both must name the same kind. Find
 * binds the machine to its element before returning it, which restarts the machine at frame 0 on
 * every run.
 */
#include "game/screens/tutorialcollection.h"

#include <cstring>

#include "engine/files/xmlnode.h"
#include "game/app/resourcemanager.h"
#include "game/screens/tutorialblender.h"
#include "game/screens/tutorialdessert.h"
#include "game/screens/tutorialflames.h"
#include "game/screens/tutorialgeneral.h"
#include "game/screens/tutorialshop.h"
#include "game/screens/tutorialyoghurt.h"

namespace {

// In the order of the collection's machines.
const char* const kTutorialKeys[] = {"general", "yoghurt", "blender", "shop", "super_flame_both", "super_flame_left",
    "super_flame_right", "dessert"};

}  // namespace

TTutorialCollection::TTutorialCollection()
{
    mTutorials[0] = std::make_unique<TTutorial_General>();
    mTutorials[1] = std::make_unique<TTutorial_Yoghurt>();
    mTutorials[2] = std::make_unique<TTutorial_Blender>();
    mTutorials[3] = std::make_unique<TTutorial_Shop>();
    mTutorials[4] = std::make_unique<TTutorial_Flames>();
    mTutorials[5] = std::make_unique<TTutorial_FlameLeft>();
    mTutorials[6] = std::make_unique<TTutorial_FlameRight>();
    mTutorials[7] = std::make_unique<TTutorial_Dessert>();
}

TTutorialCollection::~TTutorialCollection() = default;

TTutorial* TTutorialCollection::Find(const TString& key)
{
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* root = FindRoot(resources ? resources->GetXml("config/levels/tutorial.xml") : nullptr, "tutorials");
    TXmlNode* element = root && !key.IsEmpty() ? root->FindChild(key.CStr()) : nullptr;
    // The element test ends the loop at once when the file, its root or the key's child is absent,
    // or when the key is empty.
    for (int i = 0; i < kCount && element; ++i) {
        if (std::strcmp(key.CStr(), kTutorialKeys[i]) == 0) {
            mTutorials[i]->Bind(element);
            return mTutorials[i].get();
        }
    }
    return nullptr;
}
