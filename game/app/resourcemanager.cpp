/*
 * Caches parsed configuration and level-pack documents by name, along with curve sets and textures
 * held in a permanent asset map and in current and previous maps. Create replaces any earlier
 * instance and preloads documents and curve sets before returning. Textures and animations can be
 * queued instead of loaded at once; LoadStep then loads a few per call and reports the percentage
 * to the window script's SetProgress.
 */
#include "game/app/resourcemanager.h"

#include <algorithm>

#include "engine/files/configfile.h"
#include "engine/files/xmlnode.h"
#include "engine/graphics/animatedtexture.h"
#include "engine/graphics/texture.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowscriptlink.h"
#include "game/sim/bezierfunctionset.h"

TXmlNode* FindRoot(TXmlNode* document, const char* name)
{
    if (!document)
        return nullptr;
    // A document node that itself bears the name is the root; otherwise its direct child of that
    // name is sought.
    return document->GetName() == TString(name) ? document : document->FindChild(name);
}

TXmlNode* FindRootChild(TXmlNode* document, const char* name)
{
    if (!document)
        return nullptr;
    TString childName;
    TXmlNode* root = nullptr;
    // Searches inside the first child only, which is the document's root element; if the name is
    // not there, the document's own children are tried.
    document->ResetChildIterator();
    if (document->NextChild(childName, root)) {
        if (TXmlNode* found = root->FindChild(name))
            return found;
    }
    return document->FindChild(name);
}

TResourceManager* TResourceManager::Create()
{
    // The earlier instance is deleted before the new one is installed, and the preloads run after
    // Install, so Get already returns the new manager while they run.
    Destroy();
    TResourceManager* resources = Install(new TResourceManager());
    resources->PreloadConfigFiles();
    resources->PreloadLevelPacks();
    resources->PreloadCurveSets();
    return resources;
}

TResourceManager::TResourceManager() = default;

TResourceManager::~TResourceManager()
{
    mConfig.clear();
    mLevelPacks.clear();
    mCurveSets.clear();
    mPermanent.Clear();
    mMapA.Clear();
    mMapB.Clear();
}

TXmlNode* TResourceManager::GetXml(const TString& name)
{
    // Configuration documents are searched first, so one of them hides a level pack of the same
    // name.
    auto found = mConfig.find(name);
    if (found != mConfig.end())
        return found->second.get();
    found = mLevelPacks.find(name);
    return found != mLevelPacks.end() ? found->second.get() : nullptr;
}

// A file cut short is refused (its entry stays empty, so GetXml finds nothing): no level or
// screen runs on part of its data, and the game tells the player at start.
void TResourceManager::LoadInto(TDocuments& cache, const TString& name)
{
    // A name already present, even one whose read failed and left an empty entry, is not read
    // again.
    if (cache.count(name))
        return;
    cache[name] = ReadConfigFile(name);
}

void TResourceManager::LoadXml(const TString& name)
{
    LoadInto(mConfig, name);
}

void TResourceManager::LoadLevelPack(const TString& name)
{
    LoadInto(mLevelPacks, name);
}

void TResourceManager::ClearXmlCache()
{
    // Only configuration documents are dropped; level packs stay cached.
    mConfig.clear();
}

void TResourceManager::LoadCurveSet(const TString& name)
{
    // Replaces any set already loaded under the name.
    mCurveSets[name] = std::make_unique<TBezierFunctionSet>(name);
}

TBezierFunctionSet* TResourceManager::GetCurveSet(const TString& name)
{
    auto found = mCurveSets.find(name);
    return found != mCurveSets.end() ? found->second.get() : nullptr;
}

void TResourceManager::ReloadCurveSets()
{
    for (auto& [name, set] : mCurveSets)
        set->Load();
}

void TResourceManager::LoadTexture(const TString& name, bool deferred)
{
    if (deferred) {
        // Kept under its name, so queueing the same name twice leaves one entry with the later
        // kind.
        mPending[name] = kTextureKind;
        return;
    }
    mCurrent->AddAsset(name, TTexture::Get(name, 0));
}

void TResourceManager::LoadAnimation(const TString& name, bool deferred)
{
    if (deferred) {
        mPending[name] = kAnimationKind;
        return;
    }
    mCurrent->AddAsset(name, TAnimatedTexture::Get(name, "", ""));
}

std::shared_ptr<TTexture> TResourceManager::GetTexture(const TString& name)
{
    return mCurrent->GetTexture(name);
}

std::shared_ptr<TTexture> TResourceManager::GetTextureCopy(const TString& name)
{
    return std::shared_ptr<TTexture>(mCurrent->GetTexture(name));
}

std::shared_ptr<TTexture> TResourceManager::GetPermanentTexture(const TString& name)
{
    return mPermanent.GetTexture(name);
}

void TResourceManager::LoadCursors()
{
    for (const char* name : {"cursor/grab", "cursor/open", "cursor/click", "cursor/arrow"})
        mPermanent.AddAsset(name, TTexture::GetSimple(name));
}

void TResourceManager::ReleasePreviousAssets()
{
    mPrevious->Clear();
}

void TResourceManager::ReportProgress(int percent)
{
    TWindowManager* manager = GetWindowManager();
    // Without a window manager or a script, progress goes unreported.
    if (manager && manager->GetScript())
        manager->GetScript()->DoLuaString(TString::Format("SetProgress(%d)", percent));
}

void TResourceManager::LoadPending(const TString& name, int kind)
{
    if (kind == kTextureKind)
        LoadTexture(name, false);
    else if (kind == kAnimationKind)
        LoadAnimation(name, false);
}

void TResourceManager::LoadStep()
{
    // Loads at most kStepLoads queued assets per call, always from the front of the queue.
    for (int i = 0; i < kStepLoads && !mPending.empty(); ++i) {
        auto first = mPending.begin();
        TString name = first->first;
        LoadPending(name, first->second);
        // Counted from the loads done, so N loads report exact multiples of 100 / N.
        double left = static_cast<double>(mPending.size());
        // The entry just loaded is erased only after the report, so left is at least 1 and total
        // is never 0. With mTotal 4 the calls report 0, 25, 50 and 75, and the empty queue then
        // gives 100.
        double total = std::max(static_cast<double>(mTotal), left);
        ReportProgress(static_cast<int>((total - left) * 100.0 / total));
        mPending.erase(name);
    }
    // A call that empties the queue, or finds it already empty, ends on 100.
    if (mPending.empty())
        ReportProgress(100);
}
