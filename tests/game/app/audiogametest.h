#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/files/assetmanager.h"
#include "engine/os/audio/audiodevice.h"
#include "engine/platform/platformwin32.h"
#include "engine/sound/soundmanager.h"
#include "engine/system/tasklist.h"
#include "game/app/audiomanager.h"
#include "tests/game/app/gametest.h"

namespace gametest {

// The game's audio for a new player over the sample sound table, on the hand-stepped mixer, with
// the sounds' delays on the platform's task list. Stand-ins (a sample path and the file that
// answers for it) are named before the sounds are loaded.
class AudioGameTest : public GameTest {
protected:
    explicit AudioGameTest(const std::vector<std::pair<std::string, std::string>>& standIns = {})
    {
        win32 = LendPlatformObject(platform, dir);
        os::UseManualAudio(true);
        TAssetManager::SetCurrent(&assets);
        for (const auto& [path, file] : standIns)
            AssetIndexSet(path.c_str(), file.c_str());
        sound.Init();
        TResourceManager::Create();
        TUserProfileManager::Create()->CreateNewUser("Ann");
        audio = TAudioManager::Create();
    }
    ~AudioGameTest() override
    {
        TAudioManager::Destroy();
        win32->GetTaskList().Clear();
        TUserProfileManager::Destroy();
        sound.Update();
        TAssetManager::SetCurrent(nullptr);
        os::UseManualAudio(false);
        platform.SetPlatformWin32(nullptr);
    }

    std::unique_ptr<TPlatformWin32> win32;
    TAssetManager assets;
    TSoundManager sound;
    TAudioManager* audio = nullptr;
};

}  // namespace gametest
