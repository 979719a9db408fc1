#pragma once

#include <string>

#include "engine/os/time.h"
#include "game/app/spriteholder.h"
#include "game/app/utils.h"
#include "tests/game/app/gametest.h"

namespace fxtest {

// The resource manager over the sample assets, the sprite holder and the game timer; frames of
// 50 ms as the level runs them.
class FXTest : public gametest::GameTest {
protected:
    FXTest() : resources(TResourceManager::Create()), holder(TSpriteHolder::Create()), utils(TUtils::Create(nullptr))
    {
    }
    ~FXTest() override
    {
        TUtils::Destroy();
        TSpriteHolder::Destroy();
    }

    void Tick(uint32_t ms = 50)
    {
        os::AdvanceManualTime(ms);
        utils->TickTimers();
    }

    // A curve file of our own in the user folder, cached and loaded as a curve set.
    TString CacheCurves(const std::string& name, const std::string& xml)
    {
        ostrand::test::WriteFileText(dir.Path() / name, xml);
        const TString path = ("user:" + name).c_str();
        resources->LoadXml(path);
        resources->LoadCurveSet(path);
        return path;
    }

    static TVec2 Position(const TSprite& sprite)
    {
        return TVec2(sprite.params.transform[2].x, sprite.params.transform[2].y);
    }

    TResourceManager* resources;
    TSpriteHolder* holder;
    TUtils* utils;
};

}  // namespace fxtest
