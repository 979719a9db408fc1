#pragma once

#include <memory>
#include <vector>

#include "game/sim/bwgameobject.h"

class TSprite;

// The fixed furniture of the restaurant behind the shop's upgrade pictures: what no upgrade
// changes, placed from the restaurant's interior file as in a level, and dimmed with the scene.
// Restaurants 2 and 4 add their top background, restaurant 5 its television, which the dimming
// leaves lit.
class TSHRoom : public TBWGameObject {
public:
    ~TSHRoom() override = default;

    int GetType() override { return 5; }
    void Init() override;
    void SetTint(float r, float g, float b, float a) override;

    const std::vector<std::shared_ptr<TSprite>>& GetSprites() const { return mSprites; }

protected:
    // `extraPart` names the texture and element of a part drawn before the fixed ones (none when
    // null); `extraTinted` says whether dimming reaches it.
    TSHRoom(const char* extraPart, bool extraTinted);

private:
    void AddPart(TXmlNode* interior, const char* name);

    const char* mExtraPart;
    bool mExtraTinted;
    std::vector<std::shared_ptr<TSprite>> mSprites;  // in registration order
};

class TSHRoom01 : public TSHRoom {
public:
    TSHRoom01();
};

class TSHRoom02 : public TSHRoom {
public:
    TSHRoom02();
};

class TSHRoom05 : public TSHRoom {
public:
    TSHRoom05();
};
