// A dialog script run through the real window manager, fed by the platform's event pump over an
// injected message queue, as the game's main loop drives it.
#include <gtest/gtest.h>

#include <cstring>

#include <memory>
#include <string>
#include <vector>

#include "engine/files/assetindex.h"
#include "engine/os/messagesource.h"
#include "engine/os/time.h"
#include "engine/platform/platformpeers.h"
#include "engine/platform/platformwin32.h"
#include "engine/platform/tasklist.h"
#include "engine/script/windowscript.h"
#include "engine/ui/screenwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowmanagerplatform.h"
#include "tests/engine/script/binding/scripttest.h"
#include "tests/engine/script/binding/testbutton.h"

using scripttest::Global;

namespace {

struct MousePeers : TPlatformPeers
{
    int x = 0;
    int y = 0;
    void GetMousePosition(int& px, int& py) override
    {
        px = x;
        py = y;
    }
    bool HasWindowManager() override { return true; }
};

// The platform's task list and quit request, as the engine object hands them over.
class PlatformLink : public TWindowManagerPlatform
{
public:
    explicit PlatformLink(TPlatformWin32& platform) : mPlatform(platform) {}
    bool IsForeground() const override { return true; }
    bool IsHostedOrEmbedded() const override { return false; }
    bool HasPrimarySurface() const override { return false; }
    bool IsDisplayReady() const override { return false; }
    bool IsDeviceValid() const override { return true; }
    void RunRenderTasks() override { mPlatform.GetTaskList().RunAll(1); }
    void AddTask(TTask* task) override { mPlatform.GetTaskList().Add(task); }
    void PostQuit(int exitCode) override { mPlatform.GetMessageSource().PostQuitMessage(exitCode); }

private:
    TPlatformWin32& mPlatform;
};

const char* const kDialog = R"lua(
MakeDialog{
  SetStyle{ h = 30 },
  AppendStyle{ sound = 'click' },
  Window{ name = 'panel', x = 100, y = 100, w = 300, h = 200,
    TestButton{ name = 'ok', x = 10, y = 10, w = 80, label = 'OK',
      command = function() CloseWindow( 'okay' ) end },
  },
}
)lua";

class Dialog : public ::testing::Test
{
protected:
    Dialog()
    {
        os::UseManualClock(true);
        os::SetManualTime(100000);
        ostrand::test::UseHeadlessEnvironment(dir.Path());
        source = std::make_shared<os::TInjectedMessageSource>();
        auto fakePeers = std::make_unique<MousePeers>();
        peers = fakePeers.get();
        TPlatformWin32Config config;
        config.source = source;
        config.peers = std::move(fakePeers);
        config.programFile = dir / "bin/brasswick";
        config.keepCurrentDirectory = true;
        platform = std::make_unique<TPlatformWin32>("", true, std::move(config));
        link = std::make_unique<PlatformLink>(*platform);
        script = std::make_unique<TWindowScript>();
        manager = std::make_unique<TWindowManager>(link.get());
        screen = new TScreen();
        manager->SetScreen(screen);
        screen->SetSize(800, 600);
        manager->SetScript(script.get());
        manager->RegisterWindowType("TestButton", scripttest::TestButton::ClassId());
        AssetIndexAdd("scripts/dialog.lua", kDialog, static_cast<int>(std::strlen(kDialog)));
        RunUntilIdle();
    }
    ~Dialog() override
    {
        manager.reset();
        // The script is a task of the platform's list but belongs to the engine object.
        platform->GetTaskList().Remove(script.get());
        script.reset();
        platform.reset();
        AssetIndexReset();
        os::UseManualClock(false);
    }

    // One pass of the main loop per event, until the frame event ends the burst.
    void RunUntilIdle()
    {
        for (;;) {
            TInputEvent event;
            platform->GetNextEvent(&event);
            manager->HandleEvent(event);
            if (event.kind == kEventIdle || event.kind == kEventQuit)
                return;
        }
    }
    void Click(int x, int y)
    {
        peers->x = x;
        peers->y = y;
        Inject(os::kMsgMouseMove, 0, os::PackPoint(x, y));
        Inject(os::kMsgLeftButtonDown, os::kMouseKeyLeft, os::PackPoint(x, y));
        Inject(os::kMsgLeftButtonUp, 0, os::PackPoint(x, y));
    }
    void Inject(uint32_t id, uint64_t wParam, int64_t lParam)
    {
        os::TMessage message;
        message.message = id;
        message.wParam = wParam;
        message.lParam = lParam;
        source->Inject(message);
    }

    ostrand::test::TempDir dir;
    std::shared_ptr<os::TInjectedMessageSource> source;
    MousePeers* peers = nullptr;
    std::unique_ptr<TPlatformWin32> platform;
    std::unique_ptr<PlatformLink> link;
    std::unique_ptr<TWindowScript> script;
    std::unique_ptr<TWindowManager> manager;
    TScreen* screen = nullptr;
};

TEST_F(Dialog, AButtonPressClosesTheDialogAndItsValueComesBackFromDoModal)
{
    ASSERT_TRUE(script->DoLuaString(
        "return function()"
        "  gAnswer = DoModal( 'scripts/dialog.lua' )"
        "  gPing = CreateNamedMessage( kUserMessageBase, 'ping' ); PostMessage( gPing )"
        "  local m = WaitForMessage(); gEcho = ( m == gPing ) and m.name"
        "  gLate = WaitForMessage( 250 )"
        "  gDone = 'yes'"
        "end"));
    ASSERT_EQ(manager->GetModalCount(), 2);
    TWindow* button = manager->GetTopModal()->FindChild("ok", -1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetScreenRect(), TRect(110, 110, 190, 140));  // height from the style chain
    EXPECT_TRUE(script->IsSuspended());

    RunUntilIdle();
    EXPECT_EQ(Global(*script, "gAnswer"), "nil");  // still waiting
    Click(150, 125);
    RunUntilIdle();
    RunUntilIdle();
    EXPECT_EQ(Global(*script, "gAnswer"), "okay");
    EXPECT_EQ(manager->GetTopModal(), screen);
    // The posted message went round the window manager's queue back to the script.
    EXPECT_EQ(Global(*script, "gEcho"), "ping");
    // The last wait ends on its time-out, run by the platform's task list.
    EXPECT_EQ(Global(*script, "gDone"), "nil");
    os::AdvanceManualTime(250);
    RunUntilIdle();
    EXPECT_EQ(Global(*script, "gDone"), "yes");
    EXPECT_EQ(Global(*script, "gLate"), "nil");
    EXPECT_FALSE(script->IsSuspended());
}

}  // namespace
