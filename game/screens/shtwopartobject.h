#pragma once

#include "game/screens/shshopobject.h"

// A shop object drawn in two pieces that change look together. Each piece has its own textures
// in place of the upgrade tables'; the second piece keeps its own place and layer from the shop
// file whatever the first is given.
class TSHTwoPartObject : public TSHShopObject {
public:
    // Paths with "%d" for the restaurant: each piece's picture before and after buying.
    struct TPictures {
        const char* first[2];
        const char* second[2];
    };

    TSHTwoPartObject(int upgradeIndex, const TPictures& pictures);
    ~TSHTwoPartObject() override;

    void Update(float dt) override { TSHShopObject::Update(dt); }
    void SetLayer(int layer) override;
    void SetPosition(const TVec2* position) override;
    void SetState(int state) override;
    void Load() override;
    void SetColor(float r, float g, float b, float a) override;
    void Animate(float dt) override { TSHShopObject::Animate(dt); }

    const std::shared_ptr<TSprite>& GetSecondSprite() const { return mSprite2; }

private:
    const TPictures& mPictures;
    std::shared_ptr<TTexture> mTextures2[3];
    std::shared_ptr<TSprite> mSprite2;
    TVec2 mPosition2{0, 0};
    int32_t mLayer2 = 0;
};

// The two counters of every restaurant.
class TSHCounters : public TSHTwoPartObject {
public:
    explicit TSHCounters(int upgradeIndex);
};

// Restaurant 2's trees and their shadows.
class TSHTrees : public TSHTwoPartObject {
public:
    explicit TSHTrees(int upgradeIndex);
};
