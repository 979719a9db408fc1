/*
 * Adapts the shared tutorial panel to the level screen: the constructor hands the base its skip
 * call name and "hint", and StartTutorial passes the base a null third argument.
 */
#pragma once

#include "game/screens/tutorialpanel.h"

// The level screen's tutorial panel; its skip button calls "SkipTutorial".
class TBWPanelTutorial : public TTutorialPanel {
public:
    TBWPanelTutorial() : TTutorialPanel("SkipTutorial", "hint") {}

    static TWindow* Create() { return new TBWPanelTutorial(); }
    static TWindowCreator ClassId() { return &TBWPanelTutorial::Create; }
    const char* GetClassName() const override { return "TBWPanelTutorial"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TTutorialPanel::IsKindOf(token); }

    void StartTutorial(const TString& key, TBWLevel* level) { TTutorialPanel::StartTutorial(key, level, nullptr); }
    void SkipTutorial() { Skip(); }
};
