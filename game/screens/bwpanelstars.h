#pragma once

#include <memory>

#include "engine/ui/window.h"
#include "game/screens/panelslide.h"

class TAnimatedSprite;
class TSprite;

// The endless modes' stars: one for each customer that may still be lost. It comes in
// downwards at the start of an endless game.
class TBWPanelStars : public TWindow {
public:
    TBWPanelStars();
    ~TBWPanelStars() override;

    static TWindow* Create() { return new TBWPanelStars(); }
    static TWindowCreator ClassId() { return &TBWPanelStars::Create; }
    const char* GetClassName() const override { return "TBWPanelStars"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
    void Init(const TWindowStyle& style) override;
    void Draw() override {}
    void PostDraw() override;
    bool Animate() override;

    void SlideIn() { mSlide.SlideIn(); }
    void SlideOut() { mSlide.SlideOut(); }

    const TPanelSlide& GetSlide() const { return mSlide; }
    const std::shared_ptr<TAnimatedSprite>& GetStars() const { return mStars; }

private:
    TPanelSlide mSlide{1};
    std::shared_ptr<TSprite> mRoot;
    std::shared_ptr<TAnimatedSprite> mStars;
};
