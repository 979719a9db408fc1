// The real window manager fed by the real event pump over an injected message queue, as the
// game's main loop drives it: a fixture for tests that run windows headless.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/os/messagesource.h"
#include "engine/os/time.h"
#include "engine/platform/platformpeers.h"
#include "engine/platform/platformwin32.h"
#include "engine/system/commandline.h"
#include "engine/system/tasklist.h"
#include "engine/ui/screenwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowmanagerplatform.h"
#include "tests/support/testenv.h"

namespace uitest {

// The display's cursor is wherever the test put the mouse last.
struct CursorPeers : TPlatformPeers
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

// What the window manager asks of the platform, answered by the platform object itself.
class PlatformSeam : public TWindowManagerPlatform
{
public:
    explicit PlatformSeam(TPlatformWin32& platform) : mPlatform(platform) {}
    bool IsForeground() const override { return mPlatform.IsForeground(); }
    bool IsHostedOrEmbedded() const override { return mPlatform.IsEmbedded() || IsHostedMode(); }
    bool HasPrimarySurface() const override { return true; }
    bool IsDisplayReady() const override { return true; }
    bool IsDeviceValid() const override { return mPlatform.IsDeviceValid(); }
    void RunRenderTasks() override
    {
        ++renderPasses;
        mPlatform.GetTaskList().RunAll(1);
    }
    void AddTask(TTask* task) override { mPlatform.GetTaskList().Add(task); }
    void PostQuit(int exitCode) override { mPlatform.GetMessageSource().PostQuitMessage(exitCode); }

    int renderPasses = 0;

private:
    TPlatformWin32& mPlatform;
};

class HeadlessWindows : public ::testing::Test
{
protected:
    HeadlessWindows()
    {
        os::UseManualClock(true);
        os::SetManualTime(100000);
        ostrand::test::UseHeadlessEnvironment(dir.Path());
        source = std::make_shared<os::TInjectedMessageSource>();
        auto fakePeers = std::make_unique<CursorPeers>();
        peers = fakePeers.get();
        TPlatformWin32Config config;
        config.source = source;
        config.peers = std::move(fakePeers);
        config.programFile = dir / "bin/brasswick";
        config.keepCurrentDirectory = true;
        platform = std::make_unique<TPlatformWin32>("", true, std::move(config));
        seam = std::make_unique<PlatformSeam>(*platform);
        manager = std::make_unique<TWindowManager>(seam.get());
        screen = new TScreen();
        manager->SetScreen(screen);
        screen->SetSize(800, 600);
        RunUntilIdle();
    }
    ~HeadlessWindows() override
    {
        manager.reset();
        platform.reset();
        os::UseManualClock(false);
    }

    // One pass of the game's main loop per event, until the queue is empty (the frame event
    // ends the burst). False when the pump reported quit.
    bool RunUntilIdle()
    {
        for (;;) {
            TInputEvent event;
            platform->GetNextEvent(&event);
            if (event.kind == kEventQuit)
                return false;
            manager->HandleEvent(event);
            if (event.kind == kEventIdle)
                return true;
        }
    }

    void Inject(uint32_t id, uint64_t wParam = 0, int64_t lParam = 0)
    {
        os::TMessage message;
        message.message = id;
        message.wParam = wParam;
        message.lParam = lParam;
        source->Inject(message);
    }
    void MouseTo(int x, int y)
    {
        peers->x = x;
        peers->y = y;
        Inject(os::kMsgMouseMove, 0, os::PackPoint(x, y));
    }
    void Click(int x, int y)
    {
        MouseTo(x, y);
        Inject(os::kMsgLeftButtonDown, os::kMouseKeyLeft, os::PackPoint(x, y));
        Inject(os::kMsgLeftButtonUp, 0, os::PackPoint(x, y));
    }
    ostrand::test::TempDir dir;
    std::shared_ptr<os::TInjectedMessageSource> source;
    CursorPeers* peers = nullptr;
    std::unique_ptr<TPlatformWin32> platform;
    std::unique_ptr<PlatformSeam> seam;
    std::unique_ptr<TWindowManager> manager;
    TScreen* screen = nullptr;
};

}  // namespace uitest
