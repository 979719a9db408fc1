#pragma once

#include <memory>
#include <vector>

#include "engine/base/math.h"
#include "engine/graphics/drawparams.h"

class TSprite;
class TTexture;
struct TAlphaMap;

// A list of shared sprite pointers, as sprites keep their children and the sprite holder its roots.
class SpriteList : public std::vector<std::shared_ptr<TSprite>>
{
public:
    void Clear() { clear(); }
};

// A node of the drawable tree: an optional texture drawn with the sprite's own draw parameters
// composed with its parent's, a layer, a visible flag and children kept in ascending layer order
// (children on negative layers are drawn behind the sprite's texture). Always held by shared
// pointers; the parent link is a plain pointer kept valid by AddChild and RemoveChild.
class TSprite : public std::enable_shared_from_this<TSprite>
{
public:
    static std::shared_ptr<TSprite> Create(int layer, std::shared_ptr<TTexture> texture = nullptr);
    virtual ~TSprite();
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;

    virtual const char* GetClassName() const { return "TSprite"; }
    virtual bool IsKindOf(const void* classId) const { return classId == ClassId(); }
    static const void* ClassId();

    // Depth 0 handles the sprite alone, each level down one less; a negative depth the whole tree.
    virtual void Draw(const TDrawParams& parent, int depth);
    virtual bool RemoveChild(const std::shared_ptr<TSprite>& child);
    virtual TRect GetBounds(const TDrawParams& parent, int depth);
    // Inside the bounds and, unless the threshold is negative, over a pixel whose drawn alpha
    // reaches the threshold.
    virtual bool HitTest(const TPoint& point, int threshold, const TDrawParams& parent, int depth);
    virtual void SetTexture(std::shared_ptr<TTexture> texture);
    virtual void SortChildren();

    void AddChild(const std::shared_ptr<TSprite>& child);
    void RemoveAllChildren();
    void SetVisible(bool visible) { mVisible = visible; }
    bool IsVisible() const { return mVisible; }
    void SetLayer(int layer);
    int GetLayer() const { return mLayer; }
    TSprite* GetParent() const { return mParent; }
    const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
    const SpriteList& GetChildren() const { return mChildren; }

    // The hit test as a render-target pass: the sprite drawn so that the point lands on one pixel
    // of a small texture, whose alpha is read back. HitTest gets the same answer from the alpha
    // kept in memory whenever it can.
    bool HitTestRenderTarget(const TPoint& point, int threshold, const TDrawParams& parent, int depth);

    static int GetLiveCount();

    // Written directly by the game: position, tint, alpha, transform, pivot, flags, source
    // rectangle and blend mode.
    TDrawParams params;

protected:
    explicit TSprite(int layer);

private:
    struct Coverage;
    bool IsPlainTree(int depth) const;
    void Cover(const TVec2& point, const TDrawParams& parent, int depth, Coverage& coverage);
    void CoverTexture(const TVec2& point, const TDrawParams& params, Coverage& coverage);
    bool CoverageAt(const TPoint& point, const TDrawParams& parent, int depth, int& alpha);

    TSprite* mParent = nullptr;
    bool mVisible = true;
    int mLayer;
    std::shared_ptr<TTexture> mTexture;
    SpriteList mChildren;
};
