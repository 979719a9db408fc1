#pragma once

#include "engine/ui/window.h"
#include "game/app/gamescript.h"
#include "game/app/userdata.h"

class TSHUpgradesList;

// Stand-in for the shop's tutorial panel, under its own window type, so that the shop runs before
// the tutorials exist. It records the tutorial asked for and never shows, so the shop's leave
// buttons come up at once; skipping records the skip as the real panel does.
class TSHPanelTutorial : public TWindow {
public:
    TSHPanelTutorial() { mScriptFunctions.Bind("SkipSHTutorial", this, &TSHPanelTutorial::SkipSHTutorial); }

    static TWindow* Create() { return new TSHPanelTutorial(); }
    static TWindowCreator ClassId() { return &TSHPanelTutorial::Create; }
    const char* GetClassName() const override { return "TSHPanelTutorial"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }

    void StartTutorial(const TString& key, TSHUpgradesList* list)
    {
        mKey = key;
        mList = list;
    }
    void HoldArrowSprites() {}
    bool IsShown() const { return false; }
    void SkipSHTutorial()
    {
        if (TUserData* data = TUserData::Get())
            data->mTutorial = 1;
    }

    const TString& GetKey() const { return mKey; }
    TSHUpgradesList* GetList() const { return mList; }

private:
    TString mKey;
    TSHUpgradesList* mList = nullptr;
    TGameScriptFunctions mScriptFunctions;
};
