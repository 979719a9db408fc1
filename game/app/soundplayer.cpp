/*
 * Builds the effect table once, in the constructor, from the children of the sounds element in
 * config/sounds.xml, then plays or returns effects by name; without the resource manager or that
 * document the table stays empty.
 */
#include "game/app/soundplayer.h"

#include "engine/files/xmlnode.h"
#include "engine/sound/sound.h"
#include "engine/system/log.h"
#include "game/app/extendedsound.h"
#include "game/app/resourcemanager.h"

namespace {

// Every effect is fetched into this one group.
constexpr int kEffectsGroup = 1000;

}  // namespace

TSoundPlayer::TSoundPlayer()
{
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* list = FindRootChild(resources ? resources->GetXml("config/sounds.xml") : nullptr, "sounds");
    if (!list)
        return;
    TString name;
    TXmlNode* element = nullptr;
    list->ResetChildIterator();
    while (list->NextChild(name, element)) {
        TString path = element->GetAttribute("path");
        auto sound = TSound::Get(path, true, kEffectsGroup);
        // Keyed by each element's path attribute, not its element name; a repeated path keeps the
        // later entry.
        mSounds[path] = std::make_shared<TExtendedSound>(element, sound);
    }
}

TSoundPlayer::~TSoundPlayer() = default;

void TSoundPlayer::Play(const TString& name)
{
    if (auto sound = Find(name))
        sound->Play();
    else if (mUnlisted.insert(name).second)
        Log("ERROR: sound \"%s\" is not in config/sounds.xml; it plays nothing", name.CStr());
}

std::shared_ptr<TExtendedSound> TSoundPlayer::Find(const TString& name) const
{
    auto found = mSounds.find(name);
    return found != mSounds.end() ? found->second : nullptr;
}
