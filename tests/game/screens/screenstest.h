#pragma once

#include <string>
#include <utility>
#include <vector>

#include "game/app/userdata.h"
#include "game/app/utils.h"
#include "game/screens/statistics.h"
#include "tests/game/app/gametest.h"

namespace screenstest {

using Writes = std::vector<std::pair<std::string, std::string>>;

// A listener of the game-state store that keeps every write in order, as a game-state module
// would hear them.
class Recorder : public TGameStateHandler {
public:
    explicit Recorder(Writes& writes) : mWrites(writes) {}
    bool OnSetState(const TString& name, const TString& value) override
    {
        mWrites.emplace_back(name.CStr(), value.CStr());
        return false;
    }

private:
    Writes& mWrites;
};

// The game's data layer with a player, the utilities on the window script and a recording
// listener on the game-state store.
class ScreensTest : public gametest::GameTest {
protected:
    ScreensTest()
    {
        TResourceManager::Create();
        TUserProfileManager::Create()->CreateNewUser("Ann");
        TUtils::Create(script.GetState());
        AddGameStateHandler(new Recorder(writes));
    }
    ~ScreensTest() override
    {
        TUtils::Destroy();
        TStatistics::Destroy();
    }

    TUserData& Data() { return *TUserData::Get(); }
    std::string State(const char* name) { return GetGameState()->GetState(name).CStr(); }

    Writes writes;
};

}  // namespace screenstest
