#include "game/app/spriteholder.h"

#include <algorithm>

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
    if (it != mSprites.end())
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
    // A sprite's draw may release another; the copy keeps every one alive through the pass.
    const SpriteList sprites = mSprites;
    for (const auto& sprite : sprites)
        sprite->Draw(identity, -1);
}
