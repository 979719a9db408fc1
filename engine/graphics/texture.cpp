/*
 * Loads textures through an asset registry keyed by file name and load flags, makes blank ones
 * under a key built from their address, and draws or copies them through the renderer. Each finder
 * builds a key and returns the texture registered under it if one is live. Otherwise it registers
 * a new texture before its TTextureData loads the file, so a failed load leaves the texture with
 * no strong holder. Drawing runs GetTextureQuad, BuildQuad and BuildSpriteQuad in turn and hands
 * the quad to the renderer. GetAlphaMap keeps a copy of the surface's alpha tied to that surface
 * and its version, and RestoreData discards it.
 */
#include "engine/graphics/texture.h"

#include <algorithm>
#include <cinttypes>
#include <utility>

#include "engine/files/assetmanager.h"
#include "engine/files/assetmap.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/texturedata.h"
#include "engine/os/gfx/surface.h"

namespace {

// The renderer when a display exists; drawing without one does nothing (and must not make one).
TRenderer* ExistingRenderer() { return GetDisplayHandler() ? TRenderer::Instance() : nullptr; }

// The texture's address in hex followed by ":tex:r", distinct for each live texture; Create
// registers under it and the destructor unregisters it.
TString UnnamedKey(const TTexture* texture)
{
    return TString::Format("%" PRIxPTR ":tex:r", reinterpret_cast<uintptr_t>(texture));
}

// Without a current asset manager nothing is found and MakeRegistered registers nothing, so every
// finder call loads afresh.
std::shared_ptr<TTexture> FindCached(const TString& key)
{
    TAssetManager* manager = TAssetManager::Current();
    return manager ? AssetAs<TTexture>(manager->Get(key).get()) : nullptr;
}

// A new texture registered under the key, for a finder to load.
std::shared_ptr<TTexture> MakeRegistered(const TString& key)
{
    auto texture = std::make_shared<TTexture>();
    if (TAssetManager* manager = TAssetManager::Current())
        manager->Register(key, texture);
    return texture;
}

}  // namespace

TAssetClassId TTexture::ClassId()
{
    // The address of this function-local static is unique to the class, so it serves as the class
    // id without any numbering.
    static const char token = 0;
    return &token;
}

TTexture::TTexture() : mData(TDisplayHandler::CreateTextureData()) {}

TTexture::~TTexture()
{
    // An empty file name marks a texture that never finished a load, such as a blank one from
    // Create, whose registry entry is under its address key.
    if (mData->GetFileName().IsEmpty())
        if (TAssetManager* manager = TAssetManager::Current())
            manager->Unregister(UnnamedKey(this));
}

// ---- finders ----------------------------------------------------------------------------------

TString TTexture::MakeCacheKey(const TString& name, bool alpha, bool mipmap, bool simple)
{
    TString key = name;
    // Backslashes become slashes so "ui\btn" and "ui/btn" share one entry; with alpha and mipmap
    // set the key is "ui/btn:a:m:tex".
    key.Replace("\\", "/", TString::kAll);
    if (alpha)
        key += ":a";
    if (mipmap)
        key += ":m";
    if (simple)
        key += ":s";
    key += ":tex";
    return key;
}

TString TTexture::MakeMaskedCacheKey(const TString& name, const TString& mask, bool mipmap, bool simple)
{
    // "a" masked by "b" with mipmaps gives "a:b:m:tex"; there is no alpha suffix because GetMasked
    // always sets alpha, and backslashes are kept as given.
    TString key = name + ":" + mask;
    if (mipmap)
        key += ":m";
    if (simple)
        key += ":s";
    key += ":tex";
    return key;
}

std::shared_ptr<TTexture> TTexture::Get(const TString& name, unsigned flags)
{
    // Only the alpha and mipmap bits reach the key, and simple is false here, so these keys never
    // meet GetSimple's ":s" keys.
    const TString key = MakeCacheKey(name, flags & kTextureLoadAlpha, flags & kTextureLoadMipmap, false);
    if (std::shared_ptr<TTexture> cached = FindCached(key))
        return cached;
    // Registered before loading, so the key already maps to this texture while Load runs; on
    // failure the null return drops the only strong reference.
    std::shared_ptr<TTexture> texture = MakeRegistered(key);
    TTextureData& data = *texture->mData;
    // kTextureLoadAlpha forces an alpha channel; otherwise, unless kTextureLoadOpaque is given,
    // Load gives alpha only to a PNG that carries it.
    if (flags & kTextureLoadAlpha)
        data.SetFlag(kTextureAlpha, true);
    else if (!(flags & kTextureLoadOpaque))
        data.SetFlag(kTextureAlphaFromImage, true);
    data.SetFlag(kTextureMipmap, flags & kTextureLoadMipmap);
    if (!data.Load(name, nullptr))
        return nullptr;
    return texture;
}

std::shared_ptr<TTexture> TTexture::GetMasked(const TString& name, const TString& mask, unsigned flags)
{
    const TString key = MakeMaskedCacheKey(name, mask, flags & kTextureLoadMipmap, false);
    if (std::shared_ptr<TTexture> cached = FindCached(key))
        return cached;
    std::shared_ptr<TTexture> texture = MakeRegistered(key);
    TTextureData& data = *texture->mData;
    // The mask supplies the alpha, so a masked texture always has one.
    data.SetFlag(kTextureAlpha, true);
    data.SetFlag(kTextureMipmap, flags & kTextureLoadMipmap);
    if (!data.Load(name, &mask))
        return nullptr;
    return texture;
}

std::shared_ptr<TTexture> TTexture::GetSimple(const TString& name)
{
    const TString key = MakeCacheKey(name, false, false, true);
    if (std::shared_ptr<TTexture> cached = FindCached(key))
        return cached;
    std::shared_ptr<TTexture> texture = MakeRegistered(key);
    TTextureData& data = *texture->mData;
    // Simple textures are exempt from square surfaces in TTextureData and are skipped by Draw.
    data.SetFlag(kTextureSimple, true);
    data.SetFlag(kTextureAlphaFromImage, true);
    if (!data.Load(name, nullptr))
        return nullptr;
    return texture;
}

std::shared_ptr<TTexture> TTexture::Create(int width, int height, bool alpha)
{
    auto texture = std::make_shared<TTexture>();
    if (TAssetManager* manager = TAssetManager::Current())
        manager->Register(UnnamedKey(texture.get()), texture);
    texture->mData->SetFlag(kTextureAlpha, alpha);
    // Non-positive sizes fail after registration; the null return leaves the new texture without
    // holders.
    if (width <= 0 || height <= 0 ||
        !texture->mData->CreateSurface(static_cast<uint32_t>(width), static_cast<uint32_t>(height), true))
        return nullptr;
    return texture;
}

// ---- device data ------------------------------------------------------------------------------

void TTexture::ReleaseData() { mData->Release(); }

void TTexture::RestoreData()
{
    // The cached alpha was read from the old pixels, so it is dropped before they are restored.
    mAlphaMap.reset();
    mData->Restore();
}

gfx::Surface* TTexture::GetDeviceSurface() const { return mData->GetSurface(); }
bool TTexture::IsSimple() const { return mData->HasFlag(kTextureSimple); }
bool TTexture::HasAlpha() const { return mData->HasFlag(kTextureAlpha); }
int TTexture::GetWidth() const { return static_cast<int>(mData->GetImageWidth()); }
int TTexture::GetHeight() const { return static_cast<int>(mData->GetImageHeight()); }
bool TTexture::Lock(uint32_t*& pixels, int& pitch) { return mData->Lock(pixels, pitch); }
void TTexture::Unlock() { mData->Unlock(); }

TPoint TTexture::GetImageSize() const
{
    // Image plus both margins, rounded up to even: width 101 with margin 13 gives 127, and 128 &
    // ~1 stays 128; width 100 with margin 14 gives 128, and 129 & ~1 is 128 again.
    const int w = GetWidth() + 2 * static_cast<int>(mData->GetMarginX()) + 1;
    const int h = GetHeight() + 2 * static_cast<int>(mData->GetMarginY()) + 1;
    return TPoint(w & ~1, h & ~1);
}

std::shared_ptr<const TAlphaMap> TTexture::GetAlphaMap()
{
    gfx::Surface* surface = GetDeviceSurface();
    // Textures without a file name, or without a surface, get whatever map is already held and are
    // never read.
    if (mData->GetFileName().IsEmpty() || !surface)
        return mAlphaMap;
    // The same surface at the same version means no pixel has changed since the last read.
    if (mAlphaMap && mAlphaMap->surface == surface && mAlphaMap->version == surface->Version())
        return mAlphaMap;
    uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!Lock(pixels, pitch))
        return nullptr;
    auto map = std::make_shared<TAlphaMap>();
    map->width = static_cast<int>(mData->GetSurfaceWidth());
    map->height = static_cast<int>(mData->GetSurfaceHeight());
    map->alpha.resize(static_cast<size_t>(map->width) * map->height);
    // The top byte of each 32-bit pixel is taken as alpha, across the whole surface including its
    // margins.
    for (int y = 0; y < map->height; ++y)
        for (int x = 0; x < map->width; ++x)
            map->alpha[static_cast<size_t>(y) * map->width + x] = static_cast<uint8_t>(pixels[y * pitch + x] >> 24);
    Unlock();
    // Read after the unlock, which itself moves the version on.
    map->surface = surface;
    map->version = surface->Version();
    mAlphaMap = std::move(map);
    return mAlphaMap;
}

// ---- drawing ----------------------------------------------------------------------------------

void GetTextureQuad(const TDrawParams& params, int width, int height, TRect& source, TVec2 corners[4])
{
    // Without kDrawSourceRect the whole image is used; a 64×32 image with no pivot gets origin
    // (-32, -16) and corners (-32, -16), (32, -16), (32, 16), (-32, 16).
    source = (params.flags & kDrawSourceRect) ? params.sourceRect : TRect(0, 0, width, height);
    const float w = static_cast<float>(source.right - source.left);
    const float h = static_cast<float>(source.bottom - source.top);
    const TVec2 origin = (params.flags & kDrawPivot) ? -params.pivot : TVec2(-w / 2, -h / 2);
    corners[0] = origin;
    corners[1] = origin + TVec2(w, 0);
    corners[2] = origin + TVec2(w, h);
    corners[3] = origin + TVec2(0, h);
    // Swapping y between opposite corners flips the quad top to bottom while keeping the corner
    // order the fan needs.
    if (params.flags & kDrawMirrorY) {
        std::swap(corners[0].y, corners[2].y);
        std::swap(corners[1].y, corners[3].y);
    }
    if (params.flags & kDrawMirrorX) {
        std::swap(corners[0].x, corners[1].x);
        std::swap(corners[2].x, corners[3].x);
    }
}

void TTexture::BuildQuad(const TDrawParams& params, TVec2 corners[4], TVec2 uv[2]) const
{
    TRect source;
    GetTextureQuad(params, GetWidth(), GetHeight(), source, corners);
    const float sw = static_cast<float>(mData->GetSurfaceWidth()), sh = static_cast<float>(mData->GetSurfaceHeight());
    // Divided by the surface size, not the image size: a full 300-pixel-wide image on a 512-wide
    // surface spans u from 0 to about 0.586.
    uv[0] = TVec2(source.left / sw, source.top / sh);
    uv[1] = TVec2(source.right / sw, source.bottom / sh);
}

void TTexture::Draw(const TDrawParams& params)
{
    TRenderer* renderer = ExistingRenderer();
    // The lock fails unless a shared_ptr owns the texture, and such a texture is not drawn; nor is
    // one outside 2D mode or a simple one.
    std::shared_ptr<TAsset> self = weak_from_this().lock();
    if (!renderer || !self || !GetDeviceSurface() || !renderer->IsIn2d() || IsSimple())
        return;
    TVec2 corners[4], uv[2];
    BuildQuad(params, corners, uv);
    TLitVertex quad[4];
    BuildSpriteQuad(TVec2(0, 0), quad, corners, uv, params.transform, params.alpha, params.color);
    // Handed over, not copied: every count taken on a shared texture is an atomic operation.
    renderer->SetTexture(std::static_pointer_cast<TTexture>(std::move(self)));
    // -1 keeps whatever blend mode the renderer already has.
    if (params.blendMode != -1)
        renderer->SetBlendMode(params.blendMode);
    renderer->DrawVertices(kPrimitiveTriangleFan, TVertexArray(quad, 4));
}

void TTexture::DrawScaled(float x, float y, float alpha, float scale, float rotation, int flags)
{
    TRenderer* renderer = ExistingRenderer();
    // The same checks run again in Draw; here they avoid building the params at all.
    if (!renderer || !GetDeviceSurface() || !renderer->IsIn2d())
        return;
    TDrawParams params(TVec2(x, y), alpha, scale, flags);
    params.transform.Rotate(rotation);
    Draw(params);
}

void TTexture::Blit(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& target)
{
    TRenderer* renderer = ExistingRenderer();
    // Copies are refused while the renderer is in the middle of drawing.
    if (!renderer || !GetDeviceSurface() || renderer->IsDrawing())
        return;
    if (!source) {
        mData->Blit(x, y, nullptr, target.get());
        return;
    }
    // The source is clamped to the image: (-5, 0, 400, 50) on a 300-wide image becomes (0, 0, 300,
    // 50).
    const TRect clipped(std::max(source->left, 0), std::max(source->top, 0), std::min(source->right, GetWidth()),
                        std::min(source->bottom, GetHeight()));
    mData->Blit(x, y, &clipped, target.get());
}
