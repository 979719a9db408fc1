#pragma once

#include <memory>

#include "engine/ui/window.h"

class TAnimatedSprite;

// The help page of the ten customer kinds (window type "BWPanelHelp4"): each kind's happy standing
// animation with its colour mask on top, at the positions the page's style gives.
class THelp4 : public TWindow {
public:
    static constexpr int kKinds = 10;

    ~THelp4() override;

    static TWindow* Create() { return new THelp4(); }
    static TWindowCreator ClassId() { return &THelp4::Create; }

    const char* GetClassName() const override { return "THelp4"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
    void Init(const TWindowStyle& style) override;
    void PostInit(const TWindowStyle& style) override;
    void PostDraw() override;
    bool Animate() override;

    const std::shared_ptr<TAnimatedSprite>& GetBody(int kind) const { return mBodies[kind - 1]; }
    const std::shared_ptr<TAnimatedSprite>& GetMask(int kind) const { return mMasks[kind - 1]; }

private:
    THelp4() = default;

    std::shared_ptr<TAnimatedSprite> mBodies[kKinds];
    std::shared_ptr<TAnimatedSprite> mMasks[kKinds];
};
