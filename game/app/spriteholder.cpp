#include "game/app/spriteholder.h"

#include <algorithm>
#include <iterator>

TSpriteHolder* TSpriteHolder::Create()
{
    Destroy();
    return Install(new TSpriteHolder());
}

void TSpriteHolder::AddSprite(const std::shared_ptr<TSprite>& sprite)
{
    // A root has no parent whose blend mode it could take.
    if (sprite->params.blendMode == -1)
        sprite->params.blendMode = 0;
    mSprites.push_back(sprite);
}

void TSpriteHolder::RemoveSprite(const std::shared_ptr<TSprite>& sprite)
{
    auto it = std::find(mSprites.begin(), mSprites.end(), sprite);
    if (it == mSprites.end())
        return;
    if (mDrawing)
        mReleased.push_back(std::move(*it));
    mSprites.erase(it);
}

void TSpriteHolder::AddObject(TAnimationSync* object)
{
    mObjects.push_back(object);
}

void TSpriteHolder::RemoveObject(TAnimationSync* object)
{
    auto it = std::find(mObjects.begin(), mObjects.end(), object);
    if (it != mObjects.end())
        mObjects.erase(it);
}

void TSpriteHolder::Clear()
{
    if (mDrawing)
        std::move(mSprites.begin(), mSprites.end(), std::back_inserter(mReleased));
    mSprites.Clear();
    mObjects.clear();
}

void TSpriteHolder::Draw()
{
    if (mNeedsSort) {
        std::stable_sort(mSprites.begin(), mSprites.end(),
                         [](const auto& a, const auto& b) { return a->GetLayer() < b->GetLayer(); });
        mNeedsSort = false;
    }
    for (TAnimationSync* object : mObjects)
        object->SyncAnimation();
    const TDrawParams identity(TVec2(0, 0), 1.0f, 1.0f, 0);
    // A sprite's draw may release another: the pass goes on over the sprites held when it began,
    // those released keeping alive to its end (without a reference taken on each sprite a frame).
    mPass.clear();
    for (const auto& sprite : mSprites)
        mPass.push_back(sprite.get());
    mDrawing = true;
    for (TSprite* sprite : mPass)
        sprite->Draw(identity, -1);
    mDrawing = false;
    mReleased.Clear();
}
