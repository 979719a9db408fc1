#pragma once

// Levels played through the game-loop window and its panels on the real engine: its window
// manager, event pump and clock, the sample assets and the level screen's and panels' scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/os/audio/audiodevice.h"
#include "engine/os/time.h"
#include "engine/platform/platform.h"
#include "engine/system/settings.h"
#include "engine/ui/buttonbase.h"
#include "engine/ui/inputevent.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/uiscript/windowscript.h"
#include "game/app/audiomanager.h"
#include "game/app/gamemain.h"
#include "game/app/gamesettings.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/userdata.h"
#include "game/app/userprofilemanager.h"
#include "game/app/utils.h"
#include "game/screens/statistics.h"
#include "game/screens/tutorial.h"
#include "game/sim/bwgameloop.h"
#include "tests/engine/platform/enginefixture.h"
#include "tests/game/screens/screenstest.h"
#include "tests/game/sim/simtest.h"

namespace panelrun {

using screenstest::Writes;

class PanelRunTest : public ::testing::Test {
protected:
    PanelRunTest()
    {
        os::UseManualClock(true);
        os::SetManualTime(100000);
        // The mixer runs only when stepped, so an effect started stays to be counted.
        os::UseManualAudio(true);
        std::filesystem::copy(OSTRAND_SOURCE_DIR "/assets", run.dir.Path() / "bin/assets",
                              std::filesystem::copy_options::recursive);
        RegisterGameSettings();
        // The start script's helpers that the level screen and its panels use, then the level screen.
        run.Write("assets/scripts/mainloop.lua",
                  "ReadFile('scripts/host.lua') return function() DoModal('scripts/bw_game_loop.lua') end");
    }
    ~PanelRunTest() override
    {
        ClearSettings();
        os::UseManualAudio(false);
        os::UseManualClock(false);
    }

    // The game's singletons as its main routine makes them, with a new player in the given mode
    // (0 story, 1 to 3 endless) on level 1 and a recorder of the game states.
    void SetUpGame(TPlatform& platform, int mode, const std::function<void()>& beforeScript = {})
    {
        platform.SetWindowSize(800, 600, false);
        TResourceManager* resources = TResourceManager::Create();
        TUserProfileManager::Create()->CreateNewUser("Ann");
        TAudioManager::Create();
        TUtils::Create(platform.GetWindowScript()->GetState());
        TSpriteHolder::Create();
        RegisterGameWindowTypes(*platform.GetWindowManager());
        resources->LoadCursors();
        // What the loader loads before the level screen.
        resources->PreloadGameTextures();
        for (int i = 0; i < 10000 && !resources->GetPendingLoads().empty(); ++i)
            resources->LoadStep();
        TUserProfileManager::Get()->SetCurrentGameMode(mode);
        TUserData::Get()->SetCurrLevelNum(1);
        simtest::GrantCheats();
        AddGameStateHandler(new screenstest::Recorder(writes));
        if (beforeScript)
            beforeScript();
        ASSERT_TRUE(platform.GetWindowScript()->RunScript("scripts/mainloop.lua"));
    }
    static void ShutDown()
    {
        TSpriteHolder::Destroy();
        TUserProfileManager::Destroy();
        TUtils::Destroy();
        TAudioManager::Destroy();
        TResourceManager::Destroy();
        TStatistics::Destroy();
    }

    // One frame of the game's main loop, 20 ms after the last: the events up to the idle event.
    static void Frame(TPlatform& platform)
    {
        bool active = true;
        os::AdvanceManualTime(20);
        for (;;) {
            TInputEvent event;
            platform.GetNextEvent(&event);
            HandleGameEvent(platform, event, active);
            if (event.kind == kEventIdle)
                break;
        }
    }
    static void Frames(TPlatform& platform, int count)
    {
        for (int i = 0; i < count; ++i)
            Frame(platform);
    }
    // Frames until the condition holds, at most `most`; false when it never did.
    static bool FramesUntil(TPlatform& platform, const std::function<bool()>& condition, int most = 500)
    {
        for (int i = 0; i < most; ++i) {
            if (condition())
                return true;
            Frame(platform);
        }
        return condition();
    }

    static TWindow* TopChild(TPlatform& platform, const char* name)
    {
        return platform.GetWindowManager()->GetTopModal()->FindChild(name);
    }
    // The topmost panel's window of the class, or null.
    template <class T>
    static T* TopPanel(TPlatform& platform)
    {
        TModalWindow* top = platform.GetWindowManager()->GetTopModal();
        for (TWindow* child : top->GetChildren())
            if (child->IsKindOf(T::ClassId()))
                return static_cast<T*>(child);
        return nullptr;
    }
    static bool Shown(TPlatform& platform, const char* name)
    {
        TWindow* child = TopChild(platform, name);
        return child && (child->GetFlags() & kWindowShown);
    }
    static void Press(TPlatform& platform, const char* name)
    {
        TWindow* button = TopChild(platform, name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->IsKindOf(TButtonBase::ClassId()));
        static_cast<TButtonBase*>(button)->DoAction();
    }
    // A click of the mouse in the middle of the rectangle, as the pointer gives it.
    static void Click(TPlatform& platform, const TRect& rect)
    {
        TInputEvent event;
        event.x = (rect.left + rect.right) / 2;
        event.y = (rect.top + rect.bottom) / 2;
        for (int kind : {kEventMouseMove, kEventLeftDown, kEventLeftUp}) {
            event.kind = kind;
            platform.GetWindowManager()->HandleEvent(event);
        }
    }
    static bool GamePaused() { return TUtils::Get()->mTimers[TUtils::kGameTimer].IsPaused(); }

    bool Wrote(const std::string& name, const std::string& value) const
    {
        return std::find(writes.begin(), writes.end(), std::make_pair(name, value)) != writes.end();
    }
    // The values of the last level report written, from its begin to its end.
    Writes LastReport(const std::string& name) const
    {
        auto begin = std::find(writes.rbegin(), writes.rend(), std::make_pair(std::string("begin-status"), name));
        if (begin == writes.rend())
            return {};
        auto end = std::find(begin.base() - 1, writes.end(), std::make_pair(std::string("end-status"), name));
        return Writes(begin.base() - 1, end == writes.end() ? end : end + 1);
    }

    ostrand::test::EngineRun run;
    Writes writes;
};

// Reads a tutorial's frames one after another without its step machine.
struct FrameReader : TTutorial {
    void Step() override {}
    void Show(int frame) { mFrame = frame; }
};

}  // namespace panelrun
