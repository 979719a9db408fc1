#pragma once

#include <cstdint>
#include <memory>

#include "engine/ui/window.h"
#include "game/app/gamescript.h"

class TButton;
class TSHButtonsPanel;
class TSHLevel;
class TSHPanelTutorial;
class TSHUpgradesList;
class TSprite;
class TText;

// The shop between two story levels: the restaurant as a dimmed scene, the strip of upgrades on
// offer, the hovered upgrade's description, the cash, and the ways on to the level or back to the
// menu. It fades in from black, runs the shop tutorial on its first visit, announces new offers,
// and fades to black before it leaves or rebuilds.
class TSHShopLoop : public TWindow {
public:
    enum { kExitRebuild = 0, kExitToGame = 1, kExitToMenu = 2 };

    TSHShopLoop();
    ~TSHShopLoop() override;

    static TWindow* Create() { return new TSHShopLoop(); }
    static TWindowCreator ClassId() { return &TSHShopLoop::Create; }
    const char* GetClassName() const override { return "TSHShopLoop"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }

    void Init(const TWindowStyle& style) override;
    void PostInit(const TWindowStyle& style) override;
    void Draw() override;
    void PostDraw() override;
    bool Animate() override;
    bool OnKeyDown(uint8_t key, int modifiers) override;

    void ToMenu();
    void ToGame();
    void RollLeft();
    void RollRight();
    void Upgrade();

    TSHLevel* GetScene() const { return mScene; }
    TSHUpgradesList* GetUpgradesList() const { return mList; }
    bool IsFadingIn() const { return mFadingIn; }
    bool IsFadingOut() const { return mFadingOut; }
    float GetFadeValue() const { return mFadeValue; }

private:
    void Build();
    void StartTutorial();
    void UpdateShopping(float dt);
    void UpdateArrows();
    void EndFadeIn();
    void EndFadeOut();
    void Leave();
    void StartFadeOut(int exitAction);
    void ShowLeaveButtons(bool show);
    void RunScript(const char* text);

    TSHLevel* mScene = nullptr;
    TSHUpgradesList* mList = nullptr;
    TSHButtonsPanel* mButtonsPanel = nullptr;
    TSHPanelTutorial* mTutorialPanel = nullptr;
    TButton* mLeftArrow = nullptr;
    TButton* mRightArrow = nullptr;
    TButton* mToMenu = nullptr;
    TButton* mContinue = nullptr;
    TText* mDescription = nullptr;
    TText* mCash = nullptr;
    int32_t mExitAction = kExitRebuild;
    bool mFadingIn = false;
    bool mFadingOut = false;
    float mFadeSpeed = 2.0f;
    float mFadeValue = 1.0f;
    std::shared_ptr<TSprite> mOverlay;
    TGameScriptFunctions mScriptFunctions;
};
