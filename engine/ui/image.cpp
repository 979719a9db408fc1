#include "engine/ui/image.h"

#include <cmath>
#include <numbers>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/texture.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowstyle.h"

TImage::TImage()
{
    SetFlags(GetFlags() | kWindowOpaque);
}

TImage::~TImage() = default;

void TImage::Init(const TWindowStyle& style)
{
    TString image = style.GetString("image", TString());
    TString mask = style.GetString("mask", TString());
    float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    unsigned flags = 0;
    if (style.GetBool("alpha", false)) {
        SetFlags(GetFlags() & ~kWindowOpaque);
        flags |= 2;
    }
    if (style.GetBool("mipmap", false))
        flags |= 1;
    mFlip = (style.GetBool("hflip", false) ? kDrawMirrorX : 0) | (style.GetBool("vflip", false) ? kDrawMirrorY : 0);
    mRotate = style.GetBool("rotate", false);
    std::shared_ptr<TTexture> texture;
    if (!image.IsEmpty() && !mask.IsEmpty())
        texture = TTexture::GetMasked(image, mask, flags);
    else if (!image.IsEmpty())
        texture = TTexture::Get(image, flags);
    SetImage(texture, scale);
    TWindow::Init(style);
}

void TImage::SetImage(std::shared_ptr<TTexture> texture, float scale)
{
    mTexture = std::move(texture);
    mScale = scale;
    SizeToTexture();
    MarkScreenDirty();
}

void TImage::SizeToTexture()
{
    if (!mTexture)
        return;
    int width = static_cast<int>(std::floor(mTexture->GetWidth() * mScale + 0.5f));
    int height = static_cast<int>(std::floor(mTexture->GetHeight() * mScale + 0.5f));
    if (mRotate)
        SetSize(height, width);
    else
        SetSize(width, height);
}

void TImage::SetAlpha(float alpha)
{
    mAlpha = alpha;
    bool opaque = alpha == 1.0f && mTexture && !mTexture->HasAlpha();
    SetFlags(opaque ? GetFlags() | kWindowOpaque : GetFlags() & ~kWindowOpaque);
    MarkScreenDirty();
}

void TImage::SetFlip(int bits)
{
    mFlip = bits;
    MarkScreenDirty();
}

void TImage::SetRotate(bool rotate)
{
    if (rotate == mRotate)
        return;
    mRotate = rotate;
    SizeToTexture();
    MarkScreenDirty();
}

void TImage::Draw()
{
    if (!mTexture)
        return;
    TBegin2dScope scope;
    TDrawParams params(TVec2(0, 0), mAlpha, mScale, mFlip | kDrawPivot);
    // The quarter turn swings the picture about its top-left corner to the left of that corner;
    // moving it right by its turned width brings it back into the turned window.
    if (mRotate) {
        params.transform[2] = TVec3(static_cast<float>(mTexture->GetHeight()) * mScale, 0, 1.0f);
        params.transform.Rotate(std::numbers::pi_v<float> / 2);
    }
    mTexture->Draw(params);
}
