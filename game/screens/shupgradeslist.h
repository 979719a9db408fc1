#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/math.h"

class TLevelData;
class TSHButtonsPanel;
class TSHShopButton;
class TSHShopObject;

// The shop's offer. Built with the shop: it works out what the player owns and may still buy, the
// cash left from the restaurant's earlier levels, one scene object per upgrade and one button per
// upgrade on offer, laid out as a strip that rolls. Purchases go into the active upgrade record.
class TSHUpgradesList {
public:
    static constexpr int kNotSold = 99999;

    explicit TSHUpgradesList(TSHButtonsPanel* panel);
    virtual ~TSHUpgradesList();
    TSHUpgradesList(const TSHUpgradesList&) = delete;
    TSHUpgradesList& operator=(const TSHUpgradesList&) = delete;

    void Update(float dt);
    // Places the strip and disables the buttons the cash cannot pay; never enables one.
    void Layout();
    void RollLeft();
    void RollRight();
    // Buys the upgrade of the shop selection.
    void Upgrade();
    // Disables every button, then with `enable` brings back those whose cost is below the cash.
    void SetButtonsEnabled(bool enable);
    // Applies a purchase to the active upgrade record (story: the working record, else the
    // endless record); an index outside 0 to 22 changes nothing.
    static void ApplyPurchase(int upgradeIndex);
    // Stores the visit's purchases in the current level's record and saves the profile.
    static void CommitPurchases();

    int GetCash() const { return mCash; }
    bool HasNewUpgrades() const { return mNewUpgrades; }
    int GetMaxButtons() const { return mMaxButtons; }
    int GetButtonCount() const { return static_cast<int>(mButtons.size()); }
    const std::vector<TSHShopButton*>& GetButtons() const { return mButtons; }
    TSHShopObject* GetObject(int index) const { return mObjects[index]; }
    bool IsBought() const { return mBought; }
    // What the shop tutorial last asked of the buttons.
    bool AreButtonsEnabled() const { return mButtonsEnabled; }

    bool mBought = false;  // set by every purchase; the shop tutorial waits for it

private:
    void Build();
    void ReadStrip();
    void CreateObjects();
    void DecideUpgrades(const TLevelData& working, const TLevelData& reference);
    void Decide(int index, const TLevelData& working, const TLevelData& reference);
    void DecidePair(int first, int second, int field, const TLevelData& working, const TLevelData& reference);
    void DecideSmoothie(const TLevelData& working, const TLevelData& reference);
    void DecideFlame(int index, int station, const TLevelData& working, const TLevelData& reference);
    void Charge(int index, bool referenceOwns);
    void DeleteObject(int index);
    void AddButton(int index, bool isNew);
    bool IsNewOffer(int field) const;
    void DropUnsold();
    void RemoveButton(TSHShopButton* button);

    int32_t mCash = 0;
    bool mNewUpgrades = false;
    int32_t mMaxButtons = 6;
    TVec2 mFirstButtonPosition{0, 0};
    TVec2 mButtonOffset{0, 0};
    float mRollSpeed = 0;
    TSHButtonsPanel* mPanel;
    TSHShopObject* mObjects[23] = {};
    std::vector<TSHShopButton*> mButtons;  // owned, in strip order
    bool mButtonsEnabled = true;
};
