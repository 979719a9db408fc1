#pragma once

#include <memory>

#include "engine/ui/window.h"
#include "game/screens/panelslide.h"

class TAnimatedSprite;

// The level screen's head-up display: the time dial, the score against the goal or the expert
// target with its two bars, the "open"/"closed" sign, the level number and, in the endless modes,
// the button that offers an earned upgrade. It comes in upwards at a level start and reads the
// player data every frame.
class TBWPanelStatus : public TWindow {
public:
    TBWPanelStatus();
    ~TBWPanelStatus() override;

    static TWindow* Create() { return new TBWPanelStatus(); }
    static TWindowCreator ClassId() { return &TBWPanelStatus::Create; }
    const char* GetClassName() const override { return "TBWPanelStatus"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
    void Init(const TWindowStyle& style) override;
    void PostInit(const TWindowStyle& style) override;
    void Draw() override;
    void PostDraw() override;
    bool Animate() override;

    void SlideIn();
    void SlideOut();
    void UpdateBars();

    const TPanelSlide& GetSlide() const { return mSlide; }
    const std::shared_ptr<TAnimatedSprite>& GetTimerDial() const { return mTimerDial; }
    // The rows of the goal and expert bars shown.
    int GetGoalFill() const;
    int GetExpertFill() const;

private:
    std::shared_ptr<TAnimatedSprite> MakeBar(int layer, const char* image, bool filled);
    void SetFill(TAnimatedSprite& bar, int fill);
    void UpdateDial();
    void UpdateUpgradeButton();
    void UpdateTexts();
    void HidePause();

    TPanelSlide mSlide{-1};
    int mGoalFillRange = 0;
    int mExpertFillRange = 0;
    int mBarWidth = 0;
    int mBarHeight = 0;
    std::shared_ptr<TAnimatedSprite> mTimerDial;
    std::shared_ptr<TAnimatedSprite> mGoalBar;
    std::shared_ptr<TAnimatedSprite> mExpertBar;
    std::shared_ptr<TAnimatedSprite> mBarBack;
    TWindow* mUpgradeButton = nullptr;
};
