/*
 * Provides test doubles for the platform layer: FakePeers answers each peer call from a public
 * field and counts or records the calls that change something, and PumpFixture builds a
 * TPlatformWin32 over an injected message source and a FakePeers, rooted in a temporary folder. A
 * test pushes OS-style messages with Inject, pulls input events with Next, then reads the fake's
 * fields to see what the platform asked for. The fixture keeps a raw pointer to the FakePeers it
 * handed over in the config, so tests can read and steer it after construction.
 */
#pragma once

#include "engine/os/messagesource.h"
#include "engine/platform/platformpeers.h"
#include "engine/platform/platformwin32.h"
#include "engine/system/settings.h"
#include "tests/support/testenv.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>

namespace ostrand::test {

// Records what the platform asks of its peers; answers are set by the test.
struct FakePeers : TPlatformPeers
{
    // Answer for IsDeviceValid; RestoreDisplay sets it back to true, so after a test sets it false
    // the fake reports one restore and then a valid device.
    bool deviceValid = true;
    bool fullScreen = false;
    bool pause = false;
    bool mouseSuspended = false;
    // Nonzero so a position taken from the fake can be told from an untouched zero.
    int mouseX = 11, mouseY = 22;
    // Each counter is bumped by its override and never reset.
    int restores = 0, overlayToggles = 0, soundUpdates = 0, workingResets = 0, scriptUpdates = 0;
    bool vsync = false;
    // Keyed by the name's C string; a repeated name keeps only the last value.
    std::map<std::string, int> states;
    // Textures are only passed along here, so any distinct address will do. The aliasing form owns
    // nothing and never looks at the object, as taking ownership of a whole TTexture would.
    inline static int sSystemCursorToken = 0;
    std::shared_ptr<TTexture> systemCursor =
        std::shared_ptr<TTexture>(std::shared_ptr<void>(), reinterpret_cast<TTexture*>(&sSystemCursorToken));
    std::shared_ptr<TTexture> cursorImage;
    // Every LoadSystemCursorTexture call returns the same systemCursor pointer, so a test can
    // count loads and compare what SetCursorImage received.
    int cursorSets = 0, systemCursorLoads = 0;
    bool cursorShown = true;
    // Last arguments of SetDisplay; the height is not kept.
    int displayWidth = 0;
    bool displayFull = false, displayHosted = false;

    bool IsDeviceValid() override { return deviceValid; }
    void RestoreDisplay() override { ++restores; deviceValid = true; }
    void ResetWorkingCount() override { ++workingResets; }
    bool HasDisplay() override { return true; }
    bool IsDisplayFullScreen() override { return fullScreen; }
    bool SetDisplayFullScreen(bool on) override { fullScreen = on; return true; }
    void SetVSync(bool on) override { vsync = on; }
    bool SetDisplay(int width, int height, bool full, bool hostWindow) override
    {
        displayWidth = width;
        displayFull = full;
        displayHosted = hostWindow;
        return true;
    }
    void GetMousePosition(int& x, int& y) override { x = mouseX; y = mouseY; }
    void ToggleDebugOverlay() override { ++overlayToggles; }
    bool HasWindowManager() override { return true; }
    // Starts dirty with no presents; tests change these to steer the pump.
    bool screenDirty = true;
    uint32_t presents = 0;
    uint32_t GetPresentCount() override { return presents; }
    bool IsScreenDirty() override { return screenDirty; }
    bool IsMouseInputSuspended() override { return mouseSuspended; }
    void UpdateWindowScript() override { ++scriptUpdates; }
    void UpdateSound() override { ++soundUpdates; }
    void SetStateInt(const TString& name, int value) override { states[name.CStr()] = value; }
    bool QueryPauseGame() override { return pause; }
    std::shared_ptr<TTexture> LoadSystemCursorTexture() override
    {
        ++systemCursorLoads;
        return systemCursor;
    }
    void SetCursorImage(const std::shared_ptr<TTexture>& texture, int, int) override
    {
        ++cursorSets;
        cursorImage = texture;
    }
    void ShowMouseCursor(bool on) override { cursorShown = on; }
};

// A platform over an injected queue and fake peers, never touching the real program folder.
struct PumpFixture
{
    explicit PumpFixture(const char* commandLine = "", bool utf8 = false)
    {
        // The headless environment and utf8mode are set before the platform is built, so it starts
        // with the temp folder and the chosen text mode.
        UseHeadlessEnvironment(dir.Path());
        SetSetting("utf8mode", utf8 ? "1" : "0");
        source = std::make_shared<os::TInjectedMessageSource>();
        auto fake = std::make_unique<FakePeers>();
        // The pointer is taken before the move, since fake is empty afterwards.
        peers = fake.get();
        TPlatformWin32Config config;
        config.source = source;
        config.peers = std::move(fake);
        config.programFile = dir / "bin/brasswick";
        config.keepCurrentDirectory = true;
        platform = std::make_unique<TPlatformWin32>(commandLine, true, std::move(config));
    }
    ~PumpFixture()
    {
        // The explicit reset destroys the platform before utf8mode is set back to 0, rather than
        // after the destructor body as member destruction would.
        platform.reset();
        SetSetting("utf8mode", "0");
    }

    void Inject(uint32_t id, uint64_t wParam = 0, int64_t lParam = 0,
                os::TMessageOrigin origin = os::TMessageOrigin::System)
    {
        os::TMessage message;
        message.message = id;
        message.wParam = wParam;
        message.lParam = lParam;
        source->Inject(message, origin);
    }

    TInputEvent Next()
    {
        TInputEvent event;
        platform->GetNextEvent(&event);
        return event;
    }


    // Declared first, so the folder exists before the constructor body uses it and is removed
    // after the other members.
    TempDir dir;
    std::shared_ptr<os::TInjectedMessageSource> source;
    FakePeers* peers = nullptr;
    std::unique_ptr<TPlatformWin32> platform;
};

} // namespace ostrand::test
