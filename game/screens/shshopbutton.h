#pragma once

#include <cstdint>
#include <memory>

#include "engine/base/color.h"
#include "engine/base/math.h"
#include "engine/base/string.h"

class TSHShopObject;
class TSprite;
class TSpriteText;
class TTexture;
struct TDrawParams;

// One offered upgrade in the shop's strip: a frame, the upgrade's icon, its price and an optional
// mark for an upgrade new on offer. Hovering lights it and previews its object in the scene; a
// disabled button still previews but cannot be pressed.
class TSHShopButton {
public:
    enum { kStateNormal = 0, kStateActive = 1, kStatePressed = 2, kStateDisabled = 3, kStateNone = 4 };
    static constexpr uint32_t kTextBoxWidth = 60;
    static constexpr uint32_t kTextBoxHeight = 30;

    TSHShopButton(const std::shared_ptr<TSprite>& parent, int upgradeIndex, bool isNew);
    virtual ~TSHShopButton();
    TSHShopButton(const TSHShopButton&) = delete;
    TSHShopButton& operator=(const TSHShopButton&) = delete;

    void SetState(int state);
    void SetPosition(const TVec2& position);
    void Update(float dt);
    bool UpdateHover(const TPoint& point, const TDrawParams& params);
    bool Press();
    bool Release();

    void SetObject(TSHShopObject* object) { mObject = object; }
    TSHShopObject* GetObject() const { return mObject; }
    int GetUpgradeIndex() const { return mUpgradeIndex; }
    int GetState() const { return mState; }
    bool IsNew() const { return mNew; }
    bool IsDisabled() const { return mDisabled; }
    int GetCost() const { return mCost; }
    const TString& GetDescription() const { return mDescription; }
    const TString& GetIconPath() const { return mIconPath; }
    const TVec2& GetPosition() const { return mPosition; }
    const std::shared_ptr<TSprite>& GetFrameSprite() const { return mFrame; }
    const std::shared_ptr<TSpriteText>& GetCostSprite() const { return mCostText; }

private:
    void Init();
    void SetObjectState(int state);

    TSHShopObject* mObject = nullptr;
    int32_t mUpgradeIndex;
    int32_t mState = kStateNone;
    bool mHovered = false;
    bool mPressed = false;
    bool mDisabled = false;
    bool mNew;
    int32_t mCost = 0;
    TString mDescription;
    TString mIconPath;
    TVec2 mPosition{0, 0};
    TVec2 mIconOffset{0, 0};
    TVec2 mCostOffset{0, 0};
    TVec2 mNewOffset{0, 0};
    std::shared_ptr<TSprite> mFrame;
    std::shared_ptr<TSpriteText> mNewMark;
    std::shared_ptr<TSprite> mIcon;
    std::shared_ptr<TSpriteText> mCostText;
    std::shared_ptr<TTexture> mFrameTextures[4];
    std::shared_ptr<TTexture> mIconTextures[4];
    TColor mCostColours[4];
};

// The price as the strip and the buy panel show it.
TString ShopCostText(int cost);
// The decorations wear a frame of their own.
bool IsShopDecoration(int upgradeIndex);
