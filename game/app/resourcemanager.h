#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/base/string.h"
#include "engine/files/assetmap.h"
#include "game/app/gamesingleton.h"

class TBezierFunctionSet;
class TTexture;
class TXmlNode;

// The game's one cache of loaded data: the parsed configuration documents and level packs, the
// curve sets, and the textures and animations of the screen being shown. Screen assets load in
// batches: a preload queues the names the next screen needs and swaps the two screen maps, and
// the loading window works the queue off a few names per frame. The previous screen's map keeps
// its assets alive until the new preload is queued, so shared assets never reload.
class TResourceManager : public TGameSingleton<TResourceManager> {
public:
    static constexpr int kStepLoads = 20;
    enum { kTextureKind = 0, kAnimationKind = 1 };

    // Deletes an existing instance, then loads the configuration, the level packs and the curves.
    static TResourceManager* Create();

    virtual ~TResourceManager();
    TResourceManager(const TResourceManager&) = delete;
    TResourceManager& operator=(const TResourceManager&) = delete;

    // The cached document (configuration first, then level packs); null on a miss, never loads.
    TXmlNode* GetXml(const TString& name);
    // A missing file is cached as an empty document, a file cut short as none (it is refused, see
    // ReadConfigFile); a name already cached keeps its document.
    void LoadXml(const TString& name);
    void LoadLevelPack(const TString& name);
    void ClearXmlCache();

    void LoadCurveSet(const TString& name);
    TBezierFunctionSet* GetCurveSet(const TString& name);
    void ReloadCurveSets();

    void LoadTexture(const TString& name, bool deferred);
    void LoadAnimation(const TString& name, bool deferred);
    std::shared_ptr<TTexture> GetTexture(const TString& name);
    std::shared_ptr<TTexture> GetTextureCopy(const TString& name);
    std::shared_ptr<TTexture> GetPermanentTexture(const TString& name);
    void LoadCursors();
    void ReleasePreviousAssets();

    void PreloadConfigFiles();
    void PreloadCurveSets();
    void PreloadLevelPacks();
    void PreloadGameTextures();
    void PreloadMenuTextures();
    void LoadStep();
    void BuildCustomerTypeList();

    const std::map<TString, int>& GetPendingLoads() const { return mPending; }
    const std::vector<int>& GetCustomerTypes() const { return mCustomerTypes; }

private:
    using TDocuments = std::map<TString, std::unique_ptr<TXmlNode>>;

    TResourceManager();
    static void LoadInto(TDocuments& cache, const TString& name);
    void BeginPreload();
    void Queue(const char* folder, std::initializer_list<const char*> names, int kind, int number = 0);
    void QueueGameFixed(int r);
    void QueueGameAnimations(int r);
    void QueueGameByRestaurant(int r, int s);
    void QueueCustomers();
    void ReportProgress(int percent);
    void LoadPending(const TString& name, int kind);

    std::map<TString, int> mPending;
    float mTotal = 0;
    TAssetMap mMapA;
    TAssetMap mMapB;
    TAssetMap* mPrevious = &mMapB;
    TAssetMap* mCurrent = &mMapA;
    TDocuments mConfig;
    TDocuments mLevelPacks;
    std::map<TString, std::unique_ptr<TBezierFunctionSet>> mCurveSets;
    std::vector<int> mCustomerTypes;
    TAssetMap mPermanent;
};

// The document's root element when it bears the name (the document itself when it does).
TXmlNode* FindRoot(TXmlNode* document, const char* name);
// The named child of the document's root element, whatever the root is called.
TXmlNode* FindRootChild(TXmlNode* document, const char* name);
