#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/gamestate.h"
#include "engine/data/prefs.h"
#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/files/xmlnode.h"
#include "engine/os/messagesource.h"
#include "engine/os/time.h"
#include "engine/platform/platform.h"
#include "engine/platform/platformwin32.h"
#include "engine/script/luastack.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"
#include "engine/ui/windowmanager.h"
#include "engine/uiscript/windowscript.h"
#include "game/app/gamesettings.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"
#include "game/app/userprofilemanager.h"
#include "tests/support/testenv.h"

namespace gametest {

class TestPlatform : public TPlatform {};

// A platform object, lent to the bare engine object for its task list and random generator; the
// borrower hands it back (SetPlatformWin32(nullptr)) before it goes.
inline std::unique_ptr<TPlatformWin32> LendPlatformObject(TPlatform& platform, const ostrand::test::TempDir& dir)
{
    TPlatformWin32Config config;
    config.source = std::make_shared<os::TInjectedMessageSource>();
    config.programFile = dir / "bin/brasswick";
    config.keepCurrentDirectory = true;
    auto win32 = std::make_unique<TPlatformWin32>("", true, std::move(config));
    platform.SetPlatformWin32(win32.get());
    return win32;
}

// The paths the sample sound table (config/sounds.xml) lists, in its order; the resource manager
// is made.
inline std::vector<std::string> SoundTablePaths()
{
    std::vector<std::string> paths;
    TXmlNode* list = FindRootChild(TResourceManager::Get()->GetXml("config/sounds.xml"), "sounds");
    TString name;
    TXmlNode* element = nullptr;
    for (list->ResetChildIterator(); list->NextChild(name, element);)
        paths.push_back(element->GetAttribute("path").CStr());
    return paths;
}

// The engine timer counts from the engine object's creation, so the manual clock is on before it.
struct ManualClock {
    ManualClock()
    {
        os::UseManualClock(true);
        os::SetManualTime(100000);
    }
    ~ManualClock() { os::UseManualClock(false); }
};

// The game's data layer over the sample assets: a user folder of its own (the preference file
// lands there), the game's settings, a window script for the script functions and a manual clock.
class GameTest : public ::testing::Test {
protected:
    GameTest()
    {
        AssetIndexReset();
        SetFileFolders(dir.Path().c_str(), "", "");
        ClearSettings();
        RegisterGameSettings();
        SetSetting("installkey", "GameTest");
        LogInit(dir.Path().c_str());
        ScanAssetFolder(OSTRAND_SOURCE_DIR "/assets", ".");
        manager.SetScript(&script);
    }
    ~GameTest() override
    {
        TUserProfileManager::Destroy();
        TResourceManager::Destroy();
        DestroyGameState();
        LogInit(nullptr);
        ClearSettings();
        SetFileFolders("", "", "");
        AssetIndexReset();
    }

    // The value of a script expression as text.
    std::string Eval(const std::string& expression)
    {
        lua_State* state = script.GetState();
        LuaStackGuard guard(state);
        if (!script.DoLuaString(TString(("return tostring(" + expression + ")").c_str()), -1, 1))
            return "<error>";
        return LuaToEngineString(state, -1).CStr();
    }
    bool Run(const std::string& text) { return script.DoLuaString(TString(text.c_str())); }

    std::string LogText() const { return ostrand::test::ReadFileText(dir.Path() / "logfile.txt"); }
    bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }

    // The preference file as a fresh store reads it from disk.
    int StoredInt(const char* key, int user, int otherwise = -999)
    {
        TPrefs prefs(false);
        return prefs.GetInt(key, otherwise, user);
    }

    ostrand::test::TempDir dir;
    ManualClock clock;
    TestPlatform platform;  // lets the game-state store exist
    TWindowScript script;   // outlives the manager
    TWindowManager manager;
};

}  // namespace gametest
