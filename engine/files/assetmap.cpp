#include "engine/files/assetmap.h"

#include <string>

#include "engine/files/assetmanager.h"
#include "engine/files/file.h"
#include "engine/system/log.h"

namespace {

struct TAssetLoader {
    TAssetLoadFn load = nullptr;
    TAssetKeyFn key = nullptr;
};

std::map<std::string, TAssetLoader>& Loaders()
{
    static std::map<std::string, TAssetLoader> loaders;
    return loaders;
}

// Animation descriptions come before pictures, so a bare name finds an animation first.
const char* const kStandardExtensions[] = {".xml", ".anm", ".jpg", ".png", ".ogg", ".mesh", ".lua"};

TString Slashed(TString name)
{
    name.Replace("\\", "/", TString::kAll);
    return name;
}

int GroupNumber(const TString& options)
{
    int at = options.Find("group=");
    return at < 0 ? 0 : options.Substr(at + 6).ToInt();
}

// The manager key of a loaded asset: sounds carry their group, scripts and models their name;
// pictures and animations use the key their class gives.
TString ManagerKey(const std::string& extension, const TAssetLoader& loader, const TString& key,
    const TString& options)
{
    if (extension == "ogg")
        return TString::Format("%s;%d;%d", key.CStr(), 0, GroupNumber(options));
    return loader.key ? loader.key(key) : key;
}

}  // namespace

TAssetMap::~TAssetMap()
{
    Clear();
}

void TAssetMap::SetLoader(const char* extension, TAssetLoadFn load, TAssetKeyFn key)
{
    Loaders()[extension] = TAssetLoader{load, key};
}

void TAssetMap::AddAsset(TString name, std::shared_ptr<TAsset> asset)
{
    TString key = Slashed(name);
    if (asset) {
        mAssets[key] = asset;
        return;
    }
    int question = key.FindChar('?');
    TString options = question < 0 ? TString() : key.Substr(question);
    TString file = question < 0 ? key : key.Substr(0, question);
    if (!FileExists(file)) {
        TString found;
        for (const char* extension : kStandardExtensions) {
            if (FileExists(file + extension)) {
                found = file + extension;
                break;
            }
        }
        if (found.IsEmpty()) {
            Log("TAssetMap::AddAsset: Failed to find asset %s with any standard extension (jpg/png/anm/xml/ogg/mesh)",
                key.CStr());
            return;
        }
        file = found;
    }
    int dot = file.FindChar('.', TString::kReverse);
    std::string extension = dot < 0 ? std::string() : file.Substr(dot + 1).CStr();
    TString fullName = file + options;
    auto loader = Loaders().find(extension);
    std::shared_ptr<TAsset> loaded;
    if (loader != Loaders().end() && loader->second.load)
        loaded = loader->second.load(fullName);
    if (!loaded) {
        Log("TAssetMap::AddAsset: Error loading %s", fullName.CStr());
        return;
    }
    if (TAssetManager* manager = TAssetManager::Current())
        manager->Register(ManagerKey(extension, loader->second, key, options), loaded);
    mAssets[key] = loaded;
}

std::shared_ptr<TAsset> TAssetMap::GetEntry(TString name, TEntryKind kind)
{
    name = Slashed(name);
    std::shared_ptr<TAsset> asset = mAssets[name];
    if (asset)
        return asset;
    if (mAutoLoad) {
        AddAsset(name, nullptr);
        asset = mAssets[name];
        if (asset)
            return asset;
    }
    if (kind == kTextureEntry)
        Log("Texture asset not found: %s (auto load set to %s)", name.CStr(), mAutoLoad ? "true" : "false");
    else
        Log("Sound asset not found: %s", name.CStr());
    return nullptr;
}

void TAssetMap::Clear()
{
    mAssets.clear();
}
