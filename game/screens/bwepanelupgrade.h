#pragma once

#include <vector>

#include "engine/base/random.h"
#include "game/screens/bwpanel.h"

class TText;

// The upgrade an endless game offers each time the score passes the goal: up to three upgrades
// as buttons, drawn from what the active record can still take, "chair" first while places can
// still be added. The offer outlives the panel, so "upgradelater" and a new opening show the same
// upgrades; taking one, or leaving the level, makes the next opening draw again.
class TBWEPanelUpgrade : public TBWPanel {
public:
    static constexpr int kOfferSize = 3;

    TBWEPanelUpgrade();

    static TWindow* Create() { return new TBWEPanelUpgrade(); }
    static TWindowCreator ClassId() { return &TBWEPanelUpgrade::Create; }
    const char* GetClassName() const override { return "TBWEPanelUpgrade"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
    void PostInit(const TWindowStyle& style) override;
    bool Animate() override;

    void HideEndlessUpgradePanel(bool newOffer);

    // The next opening draws a new offer.
    static void RequestNewOffer();
    static const int* GetOffer();
    // The upgrade indexes the active record can still take, in the order they are offered.
    static std::vector<int> CollectCandidates();
    // The string table label describing the upgrade in the restaurant; empty for none.
    static TString GetDescriptionLabel(int upgrade, int restaurant);

    int GetOfferCount() const { return mOfferCount; }
    TWindow* GetUpgradeButton(int i) const { return mButtons[i]; }

protected:
    void OnLeft() override;

private:
    void DrawOffer(std::vector<int> candidates);
    void MakeButton(int i);
    void UpdateDescription();

    int mOfferCount = 0;
    TWindow* mButtons[kOfferSize] = {};
    TText* mDescription = nullptr;
    TRandom mGenerator;
};
