#pragma once

#include "game/screens/shshopobject.h"

class TSpriteText;

// A shop object that carries the restaurant's name, shown only once the upgrade is previewed or
// bought.
class TSHCCafeNameBadge : public TSHShopObject {
public:
    explicit TSHCCafeNameBadge(int upgradeIndex) : TSHShopObject(upgradeIndex) {}
    ~TSHCCafeNameBadge() override;

    void SetState(int state) override;
    void Load() override;

    const std::shared_ptr<TSpriteText>& GetText() const { return mText; }

private:
    std::shared_ptr<TSpriteText> mText;
};
