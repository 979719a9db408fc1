#pragma once

#include <memory>

#include "engine/graphics/animationdata.h"
#include "engine/graphics/texture.h"

// A texture made of frames: one image (with an optional mask for alpha) holds every frame as a
// rectangle, and each frame has a registration point, an optional transform, an alpha and named
// anchors. Read from an ".xml" or a chunked ".anm" file, which also carries the animation script
// that animated sprites run. Cached like other textures; the current frame lives here, shared by
// every sprite that shows the animation, so a sprite sets it just before drawing.
class TAnimatedTexture : public TTexture
{
public:
    TAnimatedTexture() = default;

    const char* GetClassName() const override { return "TAnimatedTexture"; }
    bool IsKindOf(TAssetClassId id) const override { return id == ClassId() || TTexture::IsKindOf(id); }
    static TAssetClassId ClassId();

    void Draw(const TDrawParams& params) override;
    int GetWidth() const override;
    int GetHeight() const override;

    // A non-empty image or mask replaces the one the file names.
    static std::shared_ptr<TAnimatedTexture> Get(const TString& name, const TString& image, const TString& mask);
    static TString MakeAssetKey(const TString& name, const TString& image, const TString& mask);

    bool Load(const TString& name, const TString& image, const TString& mask);
    bool LoadImage();

    int GetFrameCount() const { return mAnimation.GetFrameCount(); }
    int GetCurrentFrame() const { return mAnimation.currentFrame; }
    // -1 hides the texture; anything outside -1 .. frame count - 1 is ignored.
    void SetCurrentFrame(int index);
    bool GetAnchor(int frame, const TString& name, int* x, int* y) const;
    TPoint GetRegistrationPoint(int frame) const;
    const TString& GetScript() const { return mAnimation.script; }
    const TAnimationData& GetAnimation() const { return mAnimation; }

private:
    const TAnimationFrame* CurrentFrame() const;

    TAnimationData mAnimation;
};

// The pivot that puts a frame's registration point at the origin, mirrored with the frame.
TVec2 FramePivot(const TAnimationFrame& frame, int flags);
