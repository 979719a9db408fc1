#include "engine/graphics/animatedtexture.h"

#include <algorithm>
#include <vector>

#include "engine/files/assetmanager.h"
#include "engine/files/assetmap.h"
#include "engine/files/file.h"
#include "engine/graphics/filebytes.h"

namespace {

bool ReadAnmFile(const TString& path, const TString& name, TAnimationData& data)
{
    std::vector<uint8_t> bytes;
    return ReadFileBytes(path, bytes) && ReadAnimationAnm(bytes.data(), bytes.size(), name, data);
}

// The folder part of a name, up to and including its last separator.
TString FolderOf(const TString& name)
{
    const int slash = std::max(name.FindChar('/', TString::kReverse), name.FindChar('\\', TString::kReverse));
    return slash < 0 ? TString() : name.Substr(0, slash + 1);
}

}  // namespace

TAssetClassId TAnimatedTexture::ClassId()
{
    static const char token = 0;
    return &token;
}

TString TAnimatedTexture::MakeAssetKey(const TString& name, const TString& image, const TString& mask)
{
    return name + ":" + image + ":" + mask;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Get(const TString& name, const TString& image,
                                                        const TString& mask)
{
    const TString key = MakeAssetKey(name, image, mask);
    TAssetManager* manager = TAssetManager::Current();
    if (manager)
        if (auto cached = AssetAs<TAnimatedTexture>(manager->Get(key).get()))
            return cached;
    auto texture = std::make_shared<TAnimatedTexture>();
    if (manager)
        manager->Register(key, texture);
    if (!texture->Load(name, image, mask) || !texture->LoadImage())
        return nullptr;
    return texture;
}

bool TAnimatedTexture::Load(const TString& name, const TString& image, const TString& mask)
{
    TString found = name;
    if (!FileExists(found))
        found = FileExists(name + ".xml") ? name + ".xml" : name + ".anm";
    if (!FileExists(found))
        return false;
    bool read = false;
    if (found.Find(".xml", TString::kNoCase) >= 0)
        read = ReadAnimationXml(found, name, mAnimation);
    else if (found.Find(".anm", TString::kNoCase) >= 0)
        read = ReadAnmFile(found, name, mAnimation);
    if (!read)
        return false;
    mAnimation.fileName = name;
    mAnimation.folder = FolderOf(name);
    if (!image.IsEmpty())
        mAnimation.imageName = image;
    if (!mask.IsEmpty())
        mAnimation.maskName = mask;
    return true;
}

bool TAnimatedTexture::LoadImage()
{
    TTextureData& data = *GetData();
    data.SetFlag(kTextureAlpha, true);
    data.SetFlag(kTextureAlphaFromImage, false);
    const TString& image = mAnimation.imageName;
    const TString& mask = mAnimation.maskName;
    if (mask.IsEmpty())
        return data.Load(mAnimation.folder + image, nullptr) || data.Load(image, nullptr);
    const TString folderMask = mAnimation.folder + mask;
    return data.Load(mAnimation.folder + image, &folderMask) || data.Load(image, &mask);
}

// ---- frames -----------------------------------------------------------------------------------

const TAnimationFrame* TAnimatedTexture::CurrentFrame() const
{
    const int index = mAnimation.currentFrame;
    return index >= 0 && index < GetFrameCount() ? &mAnimation.frames[static_cast<size_t>(index)] : nullptr;
}

void TAnimatedTexture::SetCurrentFrame(int index)
{
    if (index >= -1 && index < GetFrameCount())
        mAnimation.currentFrame = index;
}

int TAnimatedTexture::GetWidth() const
{
    const TAnimationFrame* frame = CurrentFrame();
    return frame ? frame->width : 0;
}

int TAnimatedTexture::GetHeight() const
{
    const TAnimationFrame* frame = CurrentFrame();
    return frame ? frame->height : 0;
}

bool TAnimatedTexture::GetAnchor(int frame, const TString& name, int* x, int* y) const
{
    if (frame < 0 || frame >= GetFrameCount())
        return false;
    for (const TAnimationAnchor& anchor : mAnimation.frames[static_cast<size_t>(frame)].anchors) {
        if (anchor.name == name) {
            if (x)
                *x = anchor.x;
            if (y)
                *y = anchor.y;
            return true;
        }
    }
    return false;
}

TPoint TAnimatedTexture::GetRegistrationPoint(int frame) const
{
    const TAnimationFrame& f = mAnimation.frames[static_cast<size_t>(frame)];
    return TPoint(f.regX, f.regY);
}

// ---- drawing ----------------------------------------------------------------------------------

TVec2 FramePivot(const TAnimationFrame& frame, int flags)
{
    TVec2 pivot(static_cast<float>(frame.regX), static_cast<float>(frame.regY));
    if (flags & kDrawMirrorX)
        pivot.x = static_cast<float>(frame.width - frame.regX);
    if (flags & kDrawMirrorY)
        pivot.y = static_cast<float>(frame.height - frame.regY);
    return pivot;
}

void TAnimatedTexture::Draw(const TDrawParams& params)
{
    const TAnimationFrame* frame = CurrentFrame();
    if (!frame)
        return;
    TDrawParams own = params;
    if (!(own.flags & kDrawPivot)) {
        own.flags |= kDrawPivot;
        own.pivot = FramePivot(*frame, own.flags);
    }
    if (frame->HasTransform()) {
        const float* t = frame->transform;
        own.transform = TMat3(t[0], t[1], 0, t[2], t[3], 0, t[4], t[5], 1) * own.transform;
    }
    if (frame->width == 0)
        return;
    const TRect rect(frame->x, frame->y, frame->x + frame->width, frame->y + frame->height);
    if (own.flags & kDrawSourceRect) {
        const TRect& s = own.sourceRect;
        own.sourceRect = TRect::Intersect(TRect(s.left + frame->x, s.top + frame->y, s.right + frame->x,
                                                s.bottom + frame->y), rect);
    } else {
        own.flags |= kDrawSourceRect;
        own.sourceRect = rect;
    }
    own.alpha *= frame->alpha;
    TTexture::Draw(own);
}
