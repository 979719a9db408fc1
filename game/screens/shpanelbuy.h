#pragma once

#include <memory>

#include "engine/ui/window.h"
#include "game/app/gamescript.h"

class TBezierFunctionUnion;

// The shop's buy confirmation: shows the hovered upgrade's icon, description and price, slides in
// along one curve and out along another, then closes its modal window. Buying is the shop's own
// "Upgrade", which the panel's script calls.
class TSHPanelBuy : public TWindow {
public:
    TSHPanelBuy();
    ~TSHPanelBuy() override;

    static TWindow* Create() { return new TSHPanelBuy(); }
    static TWindowCreator ClassId() { return &TSHPanelBuy::Create; }
    const char* GetClassName() const override { return "TSHPanelBuy"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }

    void Init(const TWindowStyle& style) override;
    void PostInit(const TWindowStyle& style) override;
    bool Animate() override;

    void HideBuyPanel();

    bool IsEntering() const { return mCurrent && mCurrent == mEnter.get(); }
    bool IsLeaving() const { return mCurrent && mCurrent == mExit.get(); }

private:
    void FillChildren();

    TBezierFunctionUnion* mCurrent = nullptr;
    std::unique_ptr<TBezierFunctionUnion> mEnter;
    std::unique_ptr<TBezierFunctionUnion> mExit;
    TGameScriptFunctions mScriptFunctions;
};
