#pragma once

#include "game/screens/tutorialpanel.h"

// The shop screen's tutorial panel; its skip button calls "SkipSHTutorial".
class TSHPanelTutorial : public TTutorialPanel {
public:
    TSHPanelTutorial() : TTutorialPanel("SkipSHTutorial", "hintsh") {}

    static TWindow* Create() { return new TSHPanelTutorial(); }
    static TWindowCreator ClassId() { return &TSHPanelTutorial::Create; }
    const char* GetClassName() const override { return "TSHPanelTutorial"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TTutorialPanel::IsKindOf(token); }

    void StartTutorial(const TString& key, TSHUpgradesList* list) { TTutorialPanel::StartTutorial(key, nullptr, list); }
    // What the shop does when it builds its screen: before level 3 of the story, the shop's
    // tutorial starts and keeps its arrows over the shop. Records the player's tutorial state;
    // true when the tutorial started (the shop then hides its leave buttons).
    bool StartShopTutorial(TSHUpgradesList* list);
    void SkipSHTutorial() { Skip(); }
};
