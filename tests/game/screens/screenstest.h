#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "game/app/audiomanager.h"
#include "game/app/extendedsound.h"
#include "game/app/soundplayer.h"
#include "game/app/userdata.h"
#include "game/app/utils.h"
#include "game/screens/statistics.h"
#include "tests/game/app/gametest.h"

namespace screenstest {

using Writes = std::vector<std::pair<std::string, std::string>>;

// Play requests of a sound effect so far: those started (the first of the waiting ones has
// started too) and those waiting for the delay. On a hand-stepped mixer a started one stays.
inline size_t Plays(const char* path)
{
    TAudioManager* audio = TAudioManager::Get();
    auto effect = audio ? audio->GetSoundPlayer()->Find(path) : nullptr;
    if (!effect)
        return 0;
    int waiting = effect->GetPending() > 0 ? effect->GetPending() - 1 : 0;
    return effect->GetInstances().size() + static_cast<size_t>(waiting);
}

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
