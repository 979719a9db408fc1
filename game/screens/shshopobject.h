#pragma once

#include <cstdint>
#include <memory>

#include "engine/base/math.h"
#include "engine/base/string.h"

class TSprite;
class TTexture;
class TXmlNode;

// One upgrade's picture in the shop scene, in three looks: not bought (greyed), previewed while
// its button is hovered, and bought. The restaurant's shop file places and layers it.
class TSHShopObject {
public:
    enum { kStateOld = 0, kStatePreview = 1, kStateBought = 2, kStateNone = 3 };

    explicit TSHShopObject(int upgradeIndex);
    virtual ~TSHShopObject();
    TSHShopObject(const TSHShopObject&) = delete;
    TSHShopObject& operator=(const TSHShopObject&) = delete;

    virtual void Update(float dt);
    virtual void SetLayer(int layer);
    virtual void SetPosition(const TVec2* position);
    virtual void SetState(int state);
    virtual void Load();
    virtual void SetColor(float r, float g, float b, float a);
    virtual void Animate(float) {}

    int GetUpgradeIndex() const { return mUpgradeIndex; }
    int GetState() const { return mState; }
    int GetCost() const { return mCost; }
    const std::shared_ptr<TSprite>& GetSprite() const { return mSprite; }

protected:
    // This upgrade's element of the current restaurant's shop file; null when absent.
    TXmlNode* FindElement() const;
    // Position, layer and cost from the element, applied through the virtual setters.
    void LoadPlacement(TXmlNode* element);

    int32_t mUpgradeIndex;
    int32_t mState = kStateNone;
    std::shared_ptr<TTexture> mTextures[3];
    int32_t mCost = 0;
    std::shared_ptr<TSprite> mSprite;
};

// The restaurant's current shop file, "shop" root element; null when it is not cached.
TXmlNode* ShopFileRoot();
// The texture of a path whose "%d" stands for the current restaurant.
std::shared_ptr<TTexture> ShopTexture(const TString& path);
float ShopFloat(TXmlNode* element, const char* name);
int ShopInt(TXmlNode* element, const char* name);
