#pragma once

#include <memory>
#include <vector>

#include "engine/graphics/sprite.h"
#include "game/app/gamesingleton.h"

// A game object whose sprites must agree on their animation frame before each draw (the customer
// copies its body frame to its mask).
class TAnimationSync {
public:
    virtual void SyncAnimation() = 0;

protected:
    ~TAnimationSync() = default;
};

// Keeps the game's root sprites alive and draws them every frame in layer order. The restaurant
// objects, effects and panels register their sprites here rather than in a window tree.
class TSpriteHolder : public TGameSingleton<TSpriteHolder> {
public:
    // Deletes an existing instance first.
    static TSpriteHolder* Create();

    virtual ~TSpriteHolder() = default;
    TSpriteHolder(const TSpriteHolder&) = delete;
    TSpriteHolder& operator=(const TSpriteHolder&) = delete;

    void AddSprite(const std::shared_ptr<TSprite>& sprite);
    void RemoveSprite(const std::shared_ptr<TSprite>& sprite);
    void AddObject(TAnimationSync* object);
    void RemoveObject(TAnimationSync* object);
    void Clear();
    void Draw();

    const SpriteList& GetSprites() const { return mSprites; }

    // Whoever changes the layer of a held sprite sets it; Draw sorts and clears it.
    bool mNeedsSort = true;

private:
    TSpriteHolder() = default;

    SpriteList mSprites;
    std::vector<TAnimationSync*> mObjects;
    // While Draw runs: the sprites it draws, and those released meanwhile, kept alive to its end.
    bool mDrawing = false;
    std::vector<TSprite*> mPass;
    SpriteList mReleased;
};
