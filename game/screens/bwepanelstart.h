#pragma once

#include "game/screens/bwpanelintro.h"

// The introduction of an endless game; its exit starts the endless play timer.
class TBWEPanelStart : public TBWPanelIntro {
public:
    TBWEPanelStart();

    static TWindow* Create() { return new TBWEPanelStart(); }
    static TWindowCreator ClassId() { return &TBWEPanelStart::Create; }
    const char* GetClassName() const override { return "TBWEPanelStart"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }

protected:
    void OnLeft() override;
};
