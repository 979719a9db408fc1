#include "engine/graphics/sprite.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/graphics/directx.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/texture.h"
#include "engine/os/gfx/types.h"
#include "engine/system/settings.h"

namespace {

int sLiveSprites = 0;
// The render-target hit test's 4 x 4 texture, kept while any sprite lives.
std::shared_ptr<TTexture> sHitTexture;

void PublishSpriteCount() { SetSetting("current_sprite_count", TString::Format("%d", sLiveSprites)); }

// The mask pass's blending of one drawn texel's alpha into the coverage below it, per blend mode
// (the display's mask-pass blend table with its default options).
int BlendCoverage(int mode, int texel, int below)
{
    switch (mode) {
    case 1:
    case 3: return texel;
    case 4: {
        const int t = below * texel + 128;
        return (t + (t >> 8)) >> 8;
    }
    default: return std::min(255, texel + below);
    }
}

// The alpha the device's bilinear filter reads at texel coordinates (u, v) with clamped addressing.
int SampleAlpha(const TAlphaMap& map, float u, float v)
{
    const float fu = u - 0.5f, fv = v - 0.5f;
    const float bu = std::floor(fu), bv = std::floor(fv);
    const int i = static_cast<int>(bu), j = static_cast<int>(bv);
    const int wx = static_cast<int>((fu - bu) * 256.0f), wy = static_cast<int>((fv - bv) * 256.0f);
    auto cx = [&](int x) { return std::clamp(x, 0, map.width - 1); };
    auto cy = [&](int y) { return std::clamp(y, 0, map.height - 1); };
    const int top = (map.At(cx(i), cy(j)) * (256 - wx) + map.At(cx(i + 1), cy(j)) * wx) >> 8;
    const int bottom = (map.At(cx(i), cy(j + 1)) * (256 - wx) + map.At(cx(i + 1), cy(j + 1)) * wx) >> 8;
    return (top * (256 - wy) + bottom * wy) >> 8;
}

}  // namespace

// What the mask pass has drawn so far at the tested pixel, and the blend mode it draws with.
struct TSprite::Coverage
{
    int alpha = 0;
    int blendMode = 0;
    bool complete = true;  // false once something was met that only the device can draw
};

const void* TSprite::ClassId()
{
    static const char token = 0;
    return &token;
}

TSprite::TSprite(int layer) : mLayer(layer)
{
    ++sLiveSprites;
    PublishSpriteCount();
}

TSprite::~TSprite()
{
    RemoveAllChildren();
    if (--sLiveSprites == 0)
        sHitTexture.reset();
    PublishSpriteCount();
}

std::shared_ptr<TSprite> TSprite::Create(int layer, std::shared_ptr<TTexture> texture)
{
    std::shared_ptr<TSprite> sprite(new TSprite(layer));
    if (texture)
        sprite->SetTexture(std::move(texture));
    return sprite;
}

int TSprite::GetLiveCount() { return sLiveSprites; }

// ---- the tree ---------------------------------------------------------------------------------

void TSprite::AddChild(const std::shared_ptr<TSprite>& child)
{
    if (!child || child->mParent == this)
        return;
    if (child->mParent)
        child->mParent->RemoveChild(child);
    mChildren.push_back(child);
    SortChildren();
    child->mParent = this;
}

bool TSprite::RemoveChild(const std::shared_ptr<TSprite>& child)
{
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end())
        return false;
    child->mParent = nullptr;
    mChildren.erase(it);
    return true;
}

void TSprite::RemoveAllChildren()
{
    for (const std::shared_ptr<TSprite>& child : mChildren)
        child->mParent = nullptr;
    mChildren.Clear();
}

void TSprite::SetLayer(int layer)
{
    if (layer == mLayer)
        return;
    mLayer = layer;
    if (mParent)
        mParent->SortChildren();
}

void TSprite::SetTexture(std::shared_ptr<TTexture> texture)
{
    mTexture = std::move(texture);
}

void TSprite::SortChildren()
{
    std::stable_sort(mChildren.begin(), mChildren.end(),
                     [](const std::shared_ptr<TSprite>& a, const std::shared_ptr<TSprite>& b) {
                         return a->mLayer < b->mLayer;
                     });
}

// ---- drawing and bounds -----------------------------------------------------------------------

void TSprite::Draw(const TDrawParams& parent, int depth)
{
    if (!mVisible)
        return;
    const TDrawParams own = params.Compose(parent);
    size_t i = 0;
    if (depth != 0)
        for (; i < mChildren.size() && mChildren[i]->mLayer < 0; ++i)
            mChildren[i]->Draw(own, depth - 1);
    if (mTexture)
        mTexture->Draw(own);
    if (depth != 0)
        for (; i < mChildren.size(); ++i)
            mChildren[i]->Draw(own, depth - 1);
}

TRect TSprite::GetBounds(const TDrawParams& parent, int depth)
{
    const TDrawParams own = params.Compose(parent);
    TRect bounds(10000000, 10000000, -10000000, -10000000);
    if (mTexture) {
        TRect source;
        TVec2 corners[4];
        GetTextureQuad(own, mTexture->GetWidth(), mTexture->GetHeight(), source, corners);
        TVec2 low = corners[0] * own.transform, high = low;
        for (int i = 1; i < 4; ++i) {
            const TVec2 c = corners[i] * own.transform;
            low = TVec2(std::min(low.x, c.x), std::min(low.y, c.y));
            high = TVec2(std::max(high.x, c.x), std::max(high.y, c.y));
        }
        bounds = TRect(static_cast<int>(low.x), static_cast<int>(low.y), static_cast<int>(high.x),
                       static_cast<int>(high.y));
    }
    if (depth != 0)
        for (const std::shared_ptr<TSprite>& child : mChildren)
            bounds = TRect::Union(bounds, child->GetBounds(own, depth - 1));
    return bounds;
}

// ---- hit tests --------------------------------------------------------------------------------

bool TSprite::HitTest(const TPoint& point, int threshold, const TDrawParams& parent, int depth)
{
    if (!mTexture || !mVisible)
        return false;
    const TRect bounds = GetBounds(parent, depth);
    if (point.x < bounds.left || point.x >= bounds.right || point.y < bounds.top || point.y >= bounds.bottom)
        return false;
    if (threshold < 0)
        return true;
    int alpha = 0;
    if (CoverageAt(point, parent, depth, alpha))
        return alpha >= threshold;
    return HitTestRenderTarget(point, threshold, parent, depth);
}

bool TSprite::HitTestRenderTarget(const TPoint& point, int threshold, const TDrawParams& parent, int depth)
{
    TRenderer* renderer = GetDisplayHandler() ? TRenderer::Instance() : nullptr;
    if (!renderer)
        return false;
    if (!sHitTexture)
        sHitTexture = TTexture::Create(4, 4, true);
    // The mask pass starts from transparent black and turns what is drawn into alpha, so only
    // the sprite's own coverage decides; the other modes would make every pixel opaque.
    if (!sHitTexture || !renderer->BeginRenderTarget(sHitTexture, kRenderTargetMask))
        return false;
    renderer->FillRect(TRect(1, 1, 2, 2), TColor(0, 0, 0, 0));
    {
        TBegin2dScope scope;
        TDrawParams moved = parent;
        moved.transform[2].x += static_cast<float>(1 - point.x);
        moved.transform[2].y += static_cast<float>(1 - point.y);
        Draw(moved, depth);
    }
    renderer->EndRenderTarget();
    uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!sHitTexture->Lock(pixels, pitch))
        return false;
    const int alpha = static_cast<int>(pixels[pitch + 1] >> 24);
    sHitTexture->Unlock();
    return alpha >= threshold;
}

// Only trees of plain sprites showing plain loaded textures are drawn exactly as computed here;
// derived sprites and textures (animations) draw what only the device knows.
bool TSprite::IsPlainTree(int depth) const
{
    const TSprite& self = *this;
    if (typeid(self) != typeid(TSprite))
        return false;
    if (mTexture) {
        const TTexture& texture = *mTexture;
        if (typeid(texture) != typeid(TTexture))
            return false;
    }
    if (depth != 0)
        for (const std::shared_ptr<TSprite>& child : mChildren)
            if (!child->IsPlainTree(depth - 1))
                return false;
    return true;
}

// The alpha the render-target pass would read at the point, computed from the alpha kept in
// memory; false when it cannot be computed that way.
bool TSprite::CoverageAt(const TPoint& point, const TDrawParams& parent, int depth, int& alpha)
{
    TDisplayHandler* display = GetDisplayHandler();
    if (!display || !display->GetContext() || !IsPlainTree(depth))
        return false;
    const TPlatformData& data = display->GetData();
    if (data.newRenderBlend || data.newSubtractive)
        return false;
    // The pass samples the centre of one pixel; in drawing coordinates that is the point moved by
    // the display's pixel offset.
    const float offset = display->GetPixelOffset();
    Coverage coverage;
    Cover(TVec2(point.x - offset, point.y - offset), parent, depth, coverage);
    if (!coverage.complete)
        return false;
    // The pass's texture keeps alpha in the display's format.
    const gfx::Format format =
        display->GetContext()->GetDisplay().GetBits() == 16 ? gfx::Format::A4R4G4B4 : gfx::Format::A8R8G8B8;
    const uint32_t stored = gfx::PackArgb(format, static_cast<uint32_t>(coverage.alpha) << 24);
    alpha = static_cast<int>(gfx::UnpackArgb(format, stored) >> 24);
    return true;
}

// Walks the tree in drawing order.
void TSprite::Cover(const TVec2& point, const TDrawParams& parent, int depth, Coverage& coverage)
{
    if (!mVisible)
        return;
    const TDrawParams own = params.Compose(parent);
    size_t i = 0;
    if (depth != 0)
        for (; i < mChildren.size() && mChildren[i]->mLayer < 0; ++i)
            mChildren[i]->Cover(point, own, depth - 1, coverage);
    if (mTexture)
        CoverTexture(point, own, coverage);
    if (depth != 0)
        for (; i < mChildren.size(); ++i)
            mChildren[i]->Cover(point, own, depth - 1, coverage);
}

// One textured quad: whether it lights the pixel (centres on a left or top edge belong to it,
// on a right or bottom edge not) and the alpha its bilinear filter reads there.
void TSprite::CoverTexture(const TVec2& point, const TDrawParams& own, Coverage& coverage)
{
    if (!mTexture->GetDeviceSurface() || mTexture->IsSimple())
        return;
    // Asked each time: the texture reads its pixels again when they have changed.
    const std::shared_ptr<const TAlphaMap> alphaMap = mTexture->GetAlphaMap();
    if (!alphaMap) {
        coverage.complete = false;
        return;
    }
    if (own.blendMode != -1)
        coverage.blendMode = own.blendMode;
    TRect source;
    TVec2 c[4];
    GetTextureQuad(own, mTexture->GetWidth(), mTexture->GetHeight(), source, c);
    for (TVec2& corner : c)
        corner = corner * own.transform;
    // The point as c0 + a (c1 - c0) + b (c3 - c0).
    const TVec2 ea = c[1] - c[0], eb = c[3] - c[0], d = point - c[0];
    const float det = ea.x * eb.y - ea.y * eb.x;
    if (det == 0)
        return;
    const float a = (d.x * eb.y - d.y * eb.x) / det, b = (ea.x * d.y - ea.y * d.x) / det;
    const bool axisAligned = ea.y == 0 && eb.x == 0;
    if (axisAligned) {
        const float left = std::min(c[0].x, c[1].x), right = std::max(c[0].x, c[1].x);
        const float top = std::min(c[0].y, c[3].y), bottom = std::max(c[0].y, c[3].y);
        if (point.x < left || point.x >= right || point.y < top || point.y >= bottom)
            return;
    } else if (a < 0 || a >= 1 || b < 0 || b >= 1) {
        return;
    }
    const TAlphaMap& map = *alphaMap;
    const float u = static_cast<float>(source.left) + a * static_cast<float>(source.right - source.left);
    const float v = static_cast<float>(source.top) + b * static_cast<float>(source.bottom - source.top);
    const int texel = SampleAlpha(map, u, v);
    const int mode = coverage.blendMode;
    if (mode >= 0 && mode <= 4)
        coverage.alpha = BlendCoverage(mode, texel, coverage.alpha);
    else
        coverage.complete = false;
}
