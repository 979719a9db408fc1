#pragma once

#include "game/screens/bwpanelintro.h"

// The introduction of a story level; its exit starts the story play timer. The wink stands still
// while the panel sprites are paused.
class TBWPanelStart : public TBWPanelIntro {
public:
    TBWPanelStart();

    static TWindow* Create() { return new TBWPanelStart(); }
    static TWindowCreator ClassId() { return &TBWPanelStart::Create; }
    const char* GetClassName() const override { return "TBWPanelStart"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }

protected:
    TClock* GetWinkClock() override;
    void OnLeft() override;
};
