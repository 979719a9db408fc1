#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/math.h"
#include "engine/base/string.h"
#include "engine/files/asset.h"
#include "engine/graphics/devicetexture.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/texturedata.h"

// Bits of the flags of TTexture::Get.
enum TTextureLoadFlag : unsigned
{
    kTextureLoadMipmap = 1,
    kTextureLoadAlpha = 2,
    kTextureLoadOpaque = 4,
};

// The alpha channel of a texture's surface, kept in memory for pixel hit tests.
struct TAlphaMap
{
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;  // row by row, width bytes a row
    // The pixels it was read from: the copy is current while these still match.
    const gfx::Surface* surface = nullptr;
    uint64_t version = 0;

    uint8_t At(int x, int y) const { return alpha[static_cast<size_t>(y) * width + x]; }
};

// A named, shared picture in a device surface: loaded from a PNG or JPEG file and cached by name
// and load flags, or made blank. Drawn as a transformed quad, or copied unscaled to the screen or
// into another texture. The asset registry holds textures weakly: a texture lives as long as a
// user holds it.
class TTexture : public TAsset, public TDeviceTexture
{
public:
    TTexture();
    ~TTexture() override;

    const char* GetClassName() const override { return "TTexture"; }
    bool IsKindOf(TAssetClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
    static TAssetClassId ClassId();

    void ReleaseData() override;
    void RestoreData() override;
    virtual void Draw(const TDrawParams& params);
    virtual void DrawScaled(float x, float y, float alpha, float scale, float rotation, int flags);
    virtual void Blit(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& target);
    virtual int GetWidth() const;
    virtual int GetHeight() const;

    static std::shared_ptr<TTexture> Get(const TString& name, unsigned flags = 0);
    static std::shared_ptr<TTexture> GetMasked(const TString& name, const TString& mask, unsigned flags = 0);
    static std::shared_ptr<TTexture> GetSimple(const TString& name);
    static std::shared_ptr<TTexture> Create(int width, int height, bool alpha);

    static TString MakeCacheKey(const TString& name, bool alpha, bool mipmap, bool simple);
    static TString MakeMaskedCacheKey(const TString& name, const TString& mask, bool mipmap, bool simple);

    TPoint GetImageSize() const;
    bool IsSimple() const override;
    bool HasAlpha() const override;
    bool Lock(uint32_t*& pixels, int& pitch);
    void Unlock();

    gfx::Surface* GetDeviceSurface() const override;
    TTextureData* GetData() const { return mData.get(); }

    // The alpha of the image, made on first use and shared by every sprite showing this texture;
    // read again once the pixels have changed (a lock, a blit or fill into it, drawing into it as a
    // render target). Null for blank textures (their pixels change as they are drawn into) and when
    // the surface cannot be read.
    std::shared_ptr<const TAlphaMap> GetAlphaMap();

private:
    // The quad of Draw in the params' own space, before the transform: corners and texture
    // coordinates.
    void BuildQuad(const TDrawParams& params, TVec2 corners[4], TVec2 uv[2]) const;

    std::unique_ptr<TTextureData> mData;
    TString mUnnamedKey;
    std::shared_ptr<const TAlphaMap> mAlphaMap;
};

// The quad a texture of this size is drawn as: the source rectangle (or the whole image) placed by
// the pivot (or centred), mirrored by the flags. Corners in the params' space, before the transform.
void GetTextureQuad(const TDrawParams& params, int width, int height, TRect& source, TVec2 corners[4]);
