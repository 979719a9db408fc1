#pragma once

// The shop's list of upgrades on offer. Buying records the upgrade in the player's active record.
class TSHUpgradesList {
public:
    // Applies a purchase to the active upgrade record (story: the working record, else the
    // endless record); an index outside 0 to 22 changes nothing.
    static void ApplyPurchase(int upgradeIndex);

    // The shop tutorial keeps the buttons locked until it lets the player buy.
    void SetButtonsEnabled(bool enable) { mButtonsEnabled = enable; }
    bool AreButtonsEnabled() const { return mButtonsEnabled; }

    bool mBought = false;  // set by every purchase; the shop tutorial waits for it

private:
    bool mButtonsEnabled = true;
};
