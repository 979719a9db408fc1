#include "engine/platform/assetloaders.h"

#include "engine/files/assetmap.h"
#include "engine/graphics/animatedtexture.h"
#include "engine/graphics/model.h"
#include "engine/graphics/texture.h"
#include "engine/script/scriptcode.h"
#include "engine/sound/sound.h"

namespace {

std::shared_ptr<TAsset> LoadTexture(const TString& name) { return TTexture::Get(name, 0); }
TString TextureKey(const TString& key) { return TTexture::MakeCacheKey(key, false, false, false); }

std::shared_ptr<TAsset> LoadAnimation(const TString& name) { return TAnimatedTexture::Get(name, "", ""); }
TString AnimationKey(const TString& key) { return TAnimatedTexture::MakeAssetKey(key, "", ""); }

// Preloaded; -1 leaves the group to the name's "group=" option.
std::shared_ptr<TAsset> LoadSound(const TString& name) { return TSound::Get(name, true, -1); }

std::shared_ptr<TAsset> LoadScript(const TString& name) { return TScriptCode::Load(name, "", nullptr); }
std::shared_ptr<TAsset> LoadModel(const TString& name) { return TModel::Get(name); }

}  // namespace

void RegisterAssetLoaders()
{
    TAssetMap::SetLoader("jpg", LoadTexture, TextureKey);
    TAssetMap::SetLoader("png", LoadTexture, TextureKey);
    TAssetMap::SetLoader("xml", LoadAnimation, AnimationKey);
    TAssetMap::SetLoader("anm", LoadAnimation, AnimationKey);
    TAssetMap::SetLoader("ogg", LoadSound, nullptr);
    TAssetMap::SetLoader("lua", LoadScript, nullptr);
    TAssetMap::SetLoader("mesh", LoadModel, nullptr);
}
