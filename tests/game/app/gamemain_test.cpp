#include "game/app/gamemain.h"

#include "tests/engine/platform/enginefixture.h"

#include "engine/data/prefs.h"
#include "engine/files/assetindex.h"
#include "engine/os/messages.h"
#include "engine/os/window.h"
#include "engine/platform/platformwin32.h"
#include "engine/script/binding.h"
#include "engine/ui/buttonbase.h"
#include "engine/ui/inputevent.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/uiscript/windowscript.h"
#include "game/app/audiomanager.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/userprofilemanager.h"
#include "game/app/utils.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ostrand::test;

namespace {

std::vector<std::string> gJournal;

void Note(TString what)
{
    gJournal.push_back(what.CStr());
}

void AddScript(const char* name, const char* text)
{
    AssetIndexAdd(name, text, static_cast<int>(std::strlen(text)));
}

// The scripts the loop runs, each leaving a note.
void AddLoopScripts(TPlatform& platform)
{
    BindFunction(platform.GetWindowScript()->GetState(), "Note", &Note);
    AddScript("scripts/pause.lua", "Note('pause')");
    AddScript("scripts/quitwindow.lua", "Note('quit')");
}

TInputEvent Event(int kind, int key = 0)
{
    TInputEvent event;
    event.kind = kind;
    event.key = key;
    return event;
}

struct ResumeButton : TButtonBase
{
    bool Press() override { return false; }
    bool DoAction() override { gJournal.push_back("resume"); return true; }
    bool IsDefaultButton() const override { return false; }
    bool IsCancelButton() const override { return false; }
    void SetAction(std::unique_ptr<TButtonAction>) override {}
    TString GetLabel() const override { return TString(); }
    void SetLabel(const TString&) override {}
    bool IsToggled() const override { return false; }
    void SetToggled(bool) override {}
};

struct KeyRecorder : TModalWindow
{
    bool OnKeyDown(uint8_t key, int) override
    {
        gJournal.push_back("key " + std::to_string(key));
        return true;
    }
};

// A pause panel on top of the stack, with a "resume" button.
void PushPausePanel(TPlatform& platform)
{
    auto* panel = new KeyRecorder();
    panel->SetName("panel_pause");
    auto* resume = new ResumeButton();
    resume->SetName("resume");
    panel->AddChild(resume, false);
    platform.GetWindowManager()->PushModal(panel);
}

class GameMainTest : public ::testing::Test {
protected:
    void SetUp() override { gJournal.clear(); }
    void TearDown() override { TUtils::Destroy(); }

    // Runs `events` through the loop's handler with the two flags set as given.
    std::vector<std::string> Handle(const std::vector<TInputEvent>& events, bool pauseMenu, bool confirmExit,
                                    bool pausePanel = false)
    {
        gJournal.clear();
        run.Run([&](TPlatform& platform) {
            AddLoopScripts(platform);
            TUtils* utils = TUtils::Create(platform.GetWindowScript()->GetState());
            utils->mPauseMenuCanShow = pauseMenu;
            utils->mConfirmExitCanShow = confirmExit;
            if (pausePanel)
                PushPausePanel(platform);
            bool active = true;
            for (const TInputEvent& event : events) {
                bool goOn = HandleGameEvent(platform, event, active);
                gJournal.push_back(goOn ? "on" : "end");
            }
            gJournal.push_back(utils->mTimers[TUtils::kPanelSpriteTimer].IsPaused() ? "panels paused" : "panels run");
        }, "--multiple");
        return gJournal;
    }

    EngineRun run;
};

} // namespace

TEST_F(GameMainTest, CloseRequestAsksOnlyWhenExitMayBeConfirmed)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Handle({Event(kEventClose)}, true, false), (V{"on", "panels run"}));
    EXPECT_EQ(Handle({Event(kEventClose)}, false, true), (V{"quit", "on", "panels run"}));
    EXPECT_EQ(Handle({Event(kEventQuit), Event(kEventClose)}, false, true), (V{"end", "quit", "on", "panels run"}));
}

TEST_F(GameMainTest, LosingTheFocusPausesThePanelsAndOpensThePauseWindowOnlyWithBothFlags)
{
    using V = std::vector<std::string>;
    const std::vector<TInputEvent> lost = {Event(kEventActivation, 0)};
    EXPECT_EQ(Handle(lost, false, true), (V{"on", "panels paused"}));
    EXPECT_EQ(Handle(lost, true, false), (V{"on", "panels paused"}));
    // Once on the activation and once more after handing the event on, while inactive.
    EXPECT_EQ(Handle(lost, true, true), (V{"pause", "pause", "on", "panels paused"}));
    EXPECT_EQ(Handle({Event(kEventActivation, 0), Event(kEventActivation, 1), Event(kEventIdle)}, true, true),
              (V{"pause", "pause", "on", "on", "on", "panels run"}));
}

TEST_F(GameMainTest, EscapePausesOrPressesResumeOnThePausePanel)
{
    using V = std::vector<std::string>;
    const std::vector<TInputEvent> escape = {Event(kEventKeyDown, os::kVkEscape)};
    // The pause window opens on top of the panel and takes the key.
    EXPECT_EQ(Handle(escape, true, true, true), (V{"pause", "on", "panels run"}));
    EXPECT_EQ(Handle(escape, false, true, true), (V{"resume", "key 27", "on", "panels run"}));
    EXPECT_EQ(Handle(escape, false, false, false), (V{"on", "panels run"}));
    EXPECT_EQ(Handle({Event(kEventKeyDown, 'A')}, true, true, true), (V{"key 65", "on", "panels run"}));
}

// Alt+Enter switches the window and the loop stores the mode; the next start opens in it, so a
// second Alt+Enter there goes back to full screen.
TEST_F(GameMainTest, AltEnterIsStoredAndTheNextStartOpensInThatMode)
{
    run.Write("assets/scripts/mainloop.lua", "return function() end");
    for (bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen);
        run.source->PostMessage(os::TMessage{0, os::kMsgSysKeyDown, os::kVkReturn, os::kKeyAltContextBit});
        run.source->PostQuitMessage(0);
        run.Run([fullScreen](TPlatform& platform) {
            GameMain(&platform, "");
            EXPECT_EQ(platform.IsFullScreen(), fullScreen);
            TPrefs prefs(false);
            EXPECT_EQ(prefs.GetInt("fullscreen", -1, -1), fullScreen ? 1 : 0);
        }, "--multiple");
    }
}

TEST_F(GameMainTest, MainRoutineSetsTheTitleOpensTheFirstScreenAndEndsOnQuit)
{
    run.Write("assets/strings.xml", R"(<Workbook><Worksheet><Table><Row><Cell><Data>windowtitle</Data></Cell>)"
                                    R"(<Cell><Data>Test Kitchen</Data></Cell></Row></Table></Worksheet></Workbook>)");
    run.Write("assets/scripts/mainloop.lua", "return function() DoModal('scripts/first.lua') end");
    // The profiles' script functions exist by the time the first screen is built.
    run.Write("assets/scripts/first.lua", "MakeDialog{ Window{ name = 'players' .. GetNumUsers(), w = 10, h = 10 } }");
    run.source->PostQuitMessage(0);
    run.Run([](TPlatform& platform) {
        GameMain(&platform, "");
        EXPECT_EQ(platform.GetPlatformWin32()->GetMainWindow()->GetTitle(), "Test Kitchen");
        EXPECT_NE(platform.GetWindowManager()->GetTopModal()->FindChild("players0"), nullptr);
        EXPECT_EQ(TSpriteHolder::Get(), nullptr);
        EXPECT_EQ(TUtils::Get(), nullptr);
        EXPECT_EQ(TUserProfileManager::Get(), nullptr);
        EXPECT_EQ(TAudioManager::Get(), nullptr);
        EXPECT_EQ(TResourceManager::Get(), nullptr);
    }, "--multiple");
    std::string log = ReadFileText(run.dir.Path() / "data/brasswick/logfile.txt");
    EXPECT_EQ(log.find("mainloop.lua"), std::string::npos) << log;
}

TEST_F(GameMainTest, AMissingMainLoopScriptIsLogged)
{
    run.source->PostQuitMessage(0);
    run.Run([](TPlatform& platform) { GameMain(&platform, ""); }, "--multiple");
    std::string log = ReadFileText(run.dir.Path() / "data/brasswick/logfile.txt");
    EXPECT_NE(log.find("\"scripts/mainloop.lua\" is missing or failed"), std::string::npos) << log;
}

// A script failing so that no working screen is left (the first script, the first screen, or a
// screen opened later) ends the game with a failure code, naming the file: in the log, as no
// message box can show under the dummy video driver. Before that, the game used to run on with
// nothing on the screen, and only the quit that follows here ended it.
// The first script's directory entry in the pack points outside it: the entry is skipped, and the
// player and the log are told that the pack is damaged, not that a script is missing.
TEST_F(GameMainTest, AScriptLostToADamagedPackIsReportedUnderThePacksName)
{
    std::string name = "scripts/mainloop.lua";
    std::string pack = std::string("QXPK\x01\0\0\0", 8) + static_cast<char>(name.size()) + name;
    pack += std::string("\xff\xff\xff\xff\x10\0\0\0", 8);  // offset -1, length 16
    EngineRun engine;
    engine.Write("assets/data.qxp", pack);
    engine.source->Inject({0, os::kMsgQuit, 0, 0});
    engine.Run([](TPlatform& platform) { GameMain(&platform, ""); }, "--multiple");
    EXPECT_EQ(GameExitCode(), 1);
    std::string log = ReadFileText(engine.dir.Path() / "data/brasswick/logfile.txt");
    EXPECT_NE(log.find("The game's data is damaged: assets/data.qxp. Please reinstall."), std::string::npos) << log;
    EXPECT_NE(log.find("entry scripts/mainloop.lua (offset -1, length 16) does not lie inside"), std::string::npos);
}

TEST_F(GameMainTest, AFailingScriptThatLeavesNoScreenEndsTheGameNamingTheFile)
{
    struct Case {
        const char* what;
        const char* mainloop;  // null: none
        const char* named;
    } cases[] = {
        {"no first script", nullptr, "scripts/mainloop.lua"},
        {"a syntax error in the first script", "return function( end", "scripts/mainloop.lua"},
        {"a syntax error in the first screen", "return function() DoModal('scripts/broken.lua') end",
         "assets/scripts/broken.lua"},
        {"a runtime error in a screen opened later",
         "SetConfirmExitCanShow(true) return function() DoModal('scripts/first.lua') end",
         "assets/scripts/quitwindow.lua"},
    };
    for (const Case& c : cases) {
        EngineRun engine;
        if (c.mainloop)
            engine.Write("assets/scripts/mainloop.lua", c.mainloop);
        engine.Write("assets/scripts/first.lua", "MakeDialog{ Window{ name = 'first', w = 10, h = 10 } }");
        engine.Write("assets/scripts/broken.lua", "MakeDialog{ Window{ name = 'x' ");
        engine.Write("assets/scripts/quitwindow.lua", "local t = nil\nt.open = true");
        engine.source->Inject({0, os::kMsgClose, 0, 0});
        engine.source->Inject({0, os::kMsgQuit, 0, 0});
        engine.Run([](TPlatform& platform) { GameMain(&platform, ""); }, "--multiple");
        EXPECT_EQ(GameExitCode(), 1) << c.what;
        std::string log = ReadFileText(engine.dir.Path() / "data/brasswick/logfile.txt");
        EXPECT_NE(log.find(std::string("The game's data is damaged: ") + c.named + ". Please reinstall."),
                  std::string::npos) << c.what << "\n" << log;
        EXPECT_NE(log.find("No message box can be shown here"), std::string::npos) << c.what;
    }
}
