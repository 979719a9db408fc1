/*
 * Drives the platform's event pump through PumpFixture, which injects window messages and returns
 * the next TInputEvent, and checks how messages become events: key modifiers, Alt chords,
 * characters, mouse buttons and the wheel, the click guard after an activation, pending flags, a
 * lost device, pause and host messages. The fake peers count the side effects the pump causes,
 * such as waits, restores, sound updates and game-state values, so each test checks those next to
 * the events. The last tests check that the cursor thread stops before the peers it reads are
 * destroyed, and that the setting hook lives only as long as its platform.
 */
#include "tests/engine/platform/platform_fakes.h"

#include "engine/os/time.h"
#include "engine/os/window.h"
#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ostrand::test;

namespace {

// Fields left out stay zero, so a comparison also checks that unused fields of the real event are
// zero.
TInputEvent Event(int kind, int key = 0, int x = 0, int y = 0, int modifiers = 0)
{
    TInputEvent event;
    event.kind = kind;
    event.key = key;
    event.x = x;
    event.y = y;
    event.modifiers = modifiers;
    return event;
}

// Compared field by field, so a failure shows which field differs.
void ExpectEvent(const TInputEvent& want, const TInputEvent& got)
{
    EXPECT_EQ(want.kind, got.kind);
    EXPECT_EQ(want.key, got.key);
    EXPECT_EQ(want.x, got.x);
    EXPECT_EQ(want.y, got.y);
    EXPECT_EQ(want.modifiers, got.modifiers);
}

struct ManualClock
{
    // A fixed starting time lets the guard spans be stepped exactly, including one millisecond
    // back.
    ManualClock() { os::UseManualClock(true); os::SetManualTime(100000); }
    ~ManualClock() { os::UseManualClock(false); }
};

// The platform object is not the engine object; the click guard runs on the engine's timer,
// which needs one to exist.
struct EngineObject : TPlatform
{
};

} // namespace

TEST(EventPump, BurstIsDrainedBeforeTheNextFrame)
{
    PumpFixture f;
    for (int i = 0; i < 3; ++i)
        f.Inject(os::kMsgKeyUp, os::kVkA + i);
    for (int i = 0; i < 3; ++i)
        ExpectEvent(Event(kEventKeyUp, os::kVkA + i), f.Next());
    // Queued messages are handed out without any wait; only once the queue is empty does the pump
    // wait a millisecond, report idle and update sound once.
    EXPECT_EQ(0u, f.source->WaitedMilliseconds());
    ExpectEvent(Event(kEventIdle), f.Next());
    EXPECT_EQ(1u, f.source->WaitedMilliseconds());
    EXPECT_EQ(1, f.peers->soundUpdates);
    EXPECT_EQ(0, f.peers->states.at("sessionready"));
}

// A frame waits a millisecond while the screen waits to be drawn; a still screen waits for input
// a frame's length, and four once it has stayed still for twenty waits, until it changes again.
TEST(EventPump, AStillScreenWaitsLongerForInput)
{
    PumpFixture f;
    struct Spell { bool dirty; int steps; uint32_t eachWait; };
    // Rows give the dirty mark, how many idle frames, and the wait each adds. A dirty screen waits
    // 1 ms; a clean one waits 12 ms for twenty frames, then 48 ms. A dirty frame resets the count,
    // so the next clean wait is 12 again. After two rows the total is 1 + 20 * 12 = 241.
    const Spell spells[] = {{true, 1, 1}, {false, 20, 12}, {false, 2, 48}, {true, 1, 1}, {false, 1, 12}};
    uint32_t total = 0;
    for (const Spell& spell : spells) {
        f.peers->screenDirty = spell.dirty;
        for (int i = 0; i < spell.steps; ++i) {
            ExpectEvent(Event(kEventIdle), f.Next());
            total += spell.eachWait;
            EXPECT_EQ(total, f.source->WaitedMilliseconds()) << "dirty " << spell.dirty << ", step " << i;
        }
    }
}

// Each frame event's update and render run after its step: a screen that moves has shown a frame
// since the last step, which cleared its dirty mark. Such a screen is not still, whatever the mark
// says when the step looks: it keeps the millisecond wait and so the display's frame rate.
TEST(EventPump, AScreenShowingFramesKeepsTheFrameRate)
{
    PumpFixture f;
    // The dirty mark stays false all through; only the present count tells the pump that a frame
    // was shown.
    f.peers->screenDirty = false;
    struct Spell { bool shows; int steps; uint32_t eachWait; };
    // Forty frames shown keep the 1 ms wait despite the clean mark; after that the same 12 ms and
    // 48 ms steps follow as for a still screen.
    const Spell spells[] = {{true, 40, 1}, {false, 20, 12}, {false, 2, 48}, {true, 1, 1}, {false, 1, 12}};
    uint32_t total = 0;
    for (const Spell& spell : spells) {
        for (int i = 0; i < spell.steps; ++i) {
            if (spell.shows)
                ++f.peers->presents;
            ExpectEvent(Event(kEventIdle), f.Next());
            total += spell.eachWait;
            EXPECT_EQ(total, f.source->WaitedMilliseconds()) << "shows " << spell.shows << ", step " << i;
        }
    }
}

TEST(EventPump, InsertTypesOnlyWithShiftAlone)
{
    struct Case { bool shift, ctrl; int64_t extended; int kind; };
    // Insert, with or without the extended bit, becomes a key-down only when Shift is held without
    // Ctrl; otherwise it makes no event.
    const Case cases[] = {
        {true, false, os::kKeyExtendedBit, kEventKeyDown},
        {true, false, 0, kEventKeyDown},
        {false, false, os::kKeyExtendedBit, kEventNothing},
        {false, true, os::kKeyExtendedBit, kEventNothing},
        {true, true, os::kKeyExtendedBit, kEventNothing},
    };
    for (const Case& c : cases) {
        PumpFixture f;
        if (c.shift)
            f.Inject(os::kMsgKeyDown, os::kVkShift);
        if (c.ctrl)
            f.Inject(os::kMsgKeyDown, os::kVkControl);
        f.Inject(os::kMsgKeyDown, os::kVkInsert, c.extended);
        // Takes the events of the modifier key-downs first, so the next event is the Insert's.
        for (int i = c.shift + c.ctrl; i > 0; --i)
            f.Next();
        TInputEvent event = f.Next();
        EXPECT_EQ(c.kind, event.kind) << "shift " << c.shift << " ctrl " << c.ctrl;
        if (c.kind == kEventKeyDown) {
            EXPECT_EQ(int(os::kVkInsert), event.key);
            // Shift, plus Extended when the message carried the extended bit.
            EXPECT_EQ(kModShift | (c.extended ? kModExtended : 0), event.modifiers);
        }
    }
}

TEST(EventPump, KeyModifiersFollowTheKeysAlreadyRemoved)
{
    PumpFixture f;
    f.Inject(os::kMsgKeyDown, os::kVkControl);
    f.Inject(os::kMsgKeyDown, 'C');
    f.Inject(os::kMsgKeyUp, os::kVkControl);
    f.Inject(os::kMsgKeyDown, 'C');
    // Modifiers follow the key state as each message is removed, so the second C, which comes
    // after the Ctrl release, has none.
    ExpectEvent(Event(kEventKeyDown, os::kVkControl, 0, 0, kModCtrl), f.Next());
    ExpectEvent(Event(kEventKeyDown, 'C', 0, 0, kModCtrl), f.Next());
    ExpectEvent(Event(kEventKeyUp, os::kVkControl), f.Next());
    ExpectEvent(Event(kEventKeyDown, 'C'), f.Next());
}

TEST(EventPump, AltChords)
{
    PumpFixture f;
    // Alt+Enter toggles full screen, first to 1 and back to 0; Alt+F1 toggles an overlay and makes
    // no event; another Alt key passes as a key-down with Alt and Extended. A system key-down
    // without the Alt bit is an ordinary key.
    const int64_t alt = os::kKeyAltContextBit;
    f.Inject(os::kMsgSysKeyDown, os::kVkReturn, alt);
    f.Inject(os::kMsgSysKeyDown, os::kVkReturn, alt);
    f.Inject(os::kMsgSysKeyDown, os::kVkF1, alt);
    f.Inject(os::kMsgSysKeyDown, 'X', alt | os::kKeyExtendedBit);
    f.Inject(os::kMsgSysKeyDown, os::kVkF1 + 9); // no Alt: an ordinary key
    ExpectEvent(Event(kEventFullScreen, 1), f.Next());
    EXPECT_TRUE(f.peers->fullScreen);
    ExpectEvent(Event(kEventFullScreen, 0), f.Next());
    ExpectEvent(Event(kEventNothing), f.Next());
    EXPECT_EQ(1, f.peers->overlayToggles);
    ExpectEvent(Event(kEventKeyDown, 'X', 0, 0, kModAlt | kModExtended), f.Next());
    ExpectEvent(Event(kEventKeyDown, os::kVkF1 + 9), f.Next());
}

TEST(EventPump, AltEnterWhileEmbedded)
{
    // Embedded without a host, Alt+Enter does nothing.
    PumpFixture embedded("--axtest");
    embedded.platform->SetEmbedded(0, true);
    embedded.Inject(os::kMsgSysKeyDown, os::kVkReturn, os::kKeyAltContextBit);
    ExpectEvent(Event(kEventNothing), embedded.Next());
    EXPECT_FALSE(embedded.peers->fullScreen);

    // Hosted: the request goes to the host and the game stays windowed.
    PumpFixture hosted("--axtest -pq=1");
    hosted.platform->SetEmbedded(0, true);
    std::vector<os::TMessage> sent;
    hosted.source->SetHostSender([&](const os::TMessage& m) { sent.push_back(m); });
    hosted.Inject(os::kMsgSysKeyDown, os::kVkReturn, os::kKeyAltContextBit);
    // The host gets one user message with wParam 1, and the event carries 0.
    ExpectEvent(Event(kEventFullScreen, 0), hosted.Next());
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(uint32_t(os::kMsgUser), sent[0].message);
    EXPECT_EQ(1u, sent[0].wParam);
    EXPECT_TRUE(hosted.platform->IsFullScreen());
}

TEST(EventPump, SurrogatePairsJoinInUtf8Mode)
{
    // The second argument turns on UTF-8 mode. A high surrogate makes no event until its low half
    // arrives, and the pair joins into one code point: D83D then DE00 gives 1F600. A lone low half
    // makes no event.
    PumpFixture f("", true);
    f.Inject(os::kMsgChar, 0xD83D);
    f.Inject(os::kMsgChar, 0xDE00);
    f.Inject(os::kMsgChar, 0xDC00); // lone low half
    f.Inject(os::kMsgChar, 0xE9);
    ExpectEvent(Event(kEventNothing), f.Next());
    ExpectEvent(Event(kEventCharUnicode, 0x1F600), f.Next());
    ExpectEvent(Event(kEventNothing), f.Next());
    ExpectEvent(Event(kEventCharUnicode, 0xE9), f.Next());

    // Without UTF-8 mode a character passes unchanged as an ANSI char event.
    PumpFixture ansi;
    ansi.Inject(os::kMsgChar, 0xE9);
    ExpectEvent(Event(kEventCharAnsi, 0xE9), ansi.Next());
}

TEST(EventPump, ActivatingClickIsDropped)
{
    // The guard reads the engine's timer, so a manual clock and an engine object both have to
    // exist first.
    ManualClock clock;
    EngineObject engine;
    PumpFixture f;
    const int64_t at = os::PackPoint(5, 6);
    f.Inject(os::kMsgMouseActivate);
    f.Inject(os::kMsgLeftButtonDown, os::kMouseKeyLeft, at);
    f.Inject(os::kMsgMouseWheel, uint64_t(uint16_t(120)) << 16, at);
    f.Inject(os::kMsgLeftButtonUp, 0, at); // disarms, but still inside the guard time
    f.Inject(os::kMsgLeftButtonDown, os::kMouseKeyControl, at);
    // The activation itself makes no event; then the first click, the wheel and the release are
    // swallowed. The release disarms the guard, so the Ctrl click after it passes although still
    // inside the guard time.
    ExpectEvent(Event(kEventNothing), f.Next());
    for (int i = 0; i < 3; ++i)
        ExpectEvent(Event(kEventNothing), f.Next());
    ExpectEvent(Event(kEventLeftDown, 0, 5, 6, kModCtrl), f.Next());

    // Armed again: a click after the guard time passes.
    f.Inject(os::kMsgMouseActivate);
    f.Inject(os::kMsgRightButtonDown, os::kMouseKeyShift, at);
    f.Inject(os::kMsgRightButtonDown, os::kMouseKeyShift, at);
    // The activation's event, then the first right click is dropped; after 400 ms the second
    // passes with Shift and the message's point.
    f.Next();
    ExpectEvent(Event(kEventNothing), f.Next());
    os::AdvanceManualTime(400);
    ExpectEvent(Event(kEventButton, kButtonRightDown, 5, 6, kModShift), f.Next());

    // A timer that steps back a millisecond keeps the guard up rather than ending it.
    f.Inject(os::kMsgMouseActivate);
    f.Inject(os::kMsgRightButtonDown, os::kMouseKeyShift, at);
    f.Next();
    // One millisecond before the time the guard last saw: the span counts as zero, so the guard
    // holds.
    os::SetManualTime(100400 - 1);
    ExpectEvent(Event(kEventNothing), f.Next());

    // A guard armed 24.9 days ago is long over.
    f.Inject(os::kMsgMouseActivate);
    f.Inject(os::kMsgRightButtonDown, os::kMouseKeyShift, at);
    f.Next();
    // 2^31 ms later the span still counts in full, so the guard is over and the click passes.
    os::AdvanceManualTime(0x80000000u);
    ExpectEvent(Event(kEventButton, kButtonRightDown, 5, 6, kModShift), f.Next());
}

TEST(EventPump, EmbeddedGameArmsNoClickGuard)
{
    ManualClock clock;
    EngineObject engine;
    PumpFixture f("--axtest");
    f.platform->SetEmbedded(0, true);
    f.Inject(os::kMsgMouseActivate);
    f.Inject(os::kMsgLeftButtonDown, os::kMouseKeyLeft);
    f.Next();
    // Embedded, an activation arms no guard and the first click after it is reported.
    EXPECT_EQ(kEventLeftDown, f.Next().kind);
}

TEST(EventPump, SuspendedMouseInputDropsButtons)
{
    PumpFixture f;
    // With mouse input suspended, buttons and the wheel make no event while moves still pass.
    f.peers->mouseSuspended = true;
    f.Inject(os::kMsgLeftButtonDown);
    f.Inject(os::kMsgMouseWheel);
    f.Inject(os::kMsgMouseMove, 0, os::PackPoint(7, 8));
    ExpectEvent(Event(kEventNothing), f.Next());
    ExpectEvent(Event(kEventNothing), f.Next());
    ExpectEvent(Event(kEventMouseMove, 0, 7, 8), f.Next());
}

TEST(EventPump, ButtonsAndWheel)
{
    PumpFixture f;
    struct Case { uint32_t id; uint64_t wParam; TInputEvent want; };
    // The point (-3, 900) is read back with its signs. Modifiers come from the button state in
    // wParam on down and wheel events only; a wheel delta of -120 is backward and 240 forward; an
    // X button message without an X button id makes no event.
    const Case cases[] = {
        {os::kMsgMiddleButtonDown, os::kMouseKeyControl, Event(kEventButton, kButtonMiddleDown, -3, 900, kModCtrl)},
        {os::kMsgMiddleButtonUp, os::kMouseKeyControl, Event(kEventButton, kButtonMiddleUp, -3, 900)},
        {os::kMsgRightButtonUp, 0, Event(kEventButton, kButtonRightUp, -3, 900)},
        {os::kMsgLeftButtonUp, os::kMouseKeyShift, Event(kEventLeftUp, 0, -3, 900)},
        {os::kMsgMouseWheel, (uint64_t(uint16_t(-120)) << 16) | os::kMouseKeyShift, Event(kEventButton, kButtonWheelBackward, -3, 900, kModShift)},
        {os::kMsgMouseWheel, uint64_t(240) << 16, Event(kEventButton, kButtonWheelForward, -3, 900)},
        {os::kMsgXButtonDown, (uint64_t(os::kXButton1) << 16) | os::kMouseKeyX1, Event(kEventButton, kButtonX1Down, -3, 900)},
        {os::kMsgXButtonDown, (uint64_t(os::kXButton2) << 16) | os::kMouseKeyX2, Event(kEventButton, kButtonX2Down, -3, 900)},
        {os::kMsgXButtonDown, 0, Event(kEventNothing)},
        {os::kMsgMouseHover, 0, Event(kEventHover, 0, -3, 900)},
        {os::kMsgCaptureChanged, 0, Event(kEventMouseLeave)},
    };
    // Each carries its message's own point, not where the pointer is when the pump takes it
    // (11, 22); a capture change has no point.
    for (const Case& c : cases) {
        f.Inject(c.id, c.wParam, os::PackPoint(-3, 900));
        ExpectEvent(c.want, f.Next());
    }
}

TEST(EventPump, EveryButtonReleaseEndsTheCapture)
{
    struct Case { uint32_t down, up; uint64_t wParam; };
    const Case cases[] = {
        {os::kMsgLeftButtonDown, os::kMsgLeftButtonUp, 0},
        {os::kMsgRightButtonDown, os::kMsgRightButtonUp, 0},
        {os::kMsgMiddleButtonDown, os::kMsgMiddleButtonUp, 0},
        {os::kMsgXButtonDown, os::kMsgXButtonUp, os::kMouseKeyX1},
        {os::kMsgXButtonDown, os::kMsgXButtonUp, os::kMouseKeyX2},
    };
    for (const Case& c : cases) {
        PumpFixture f;
        // Capture needs a main window to belong to.
        ASSERT_TRUE(f.platform->CreateMainWindow());
        f.Inject(c.down, c.wParam);
        f.Next();
        // A press captures the mouse for the main window, and the matching release ends the
        // capture for every button kind.
        EXPECT_EQ(f.platform->GetMainWindow()->Id(), f.source->GetCapture()) << c.down;
        f.Inject(c.up, 0);
        f.Next();
        EXPECT_EQ(0u, f.source->GetCapture()) << c.up;
    }
}

TEST(EventPump, PendingFlagsComeBeforeMessages)
{
    PumpFixture f;
    f.Inject(os::kMsgClose);
    f.Inject(os::kMsgMouseLeave);
    f.Inject(os::kMsgKeyUp, 'Q');
    // Each message makes its own event first; the flag it raised is reported on the next call.
    ExpectEvent(Event(kEventNothing), f.Next());
    ExpectEvent(Event(kEventClose), f.Next());
    // Handling the close also ran one script update.
    EXPECT_EQ(1, f.peers->scriptUpdates);
    ExpectEvent(Event(kEventNothing), f.Next());
    // This event takes the pointer's current position from the fixture, not a point from its
    // message.
    ExpectEvent(Event(kEventMouseLeave, 0, 11, 22), f.Next());
    // A flag raised outside the queue is reported before the next queued message.
    f.platform->SetAssetsReleased();
    ExpectEvent(Event(kEventAssetsReleased), f.Next());
    ExpectEvent(Event(kEventKeyUp, 'Q'), f.Next());
}

TEST(EventPump, TwoActivationChangesCancel)
{
    PumpFixture f;
    // Called directly, WindowProc raises the activation flag twice; a minimize and a restore
    // cancel, so the next event is idle.
    f.platform->WindowProc({0, os::kMsgSize, os::kSizeMinimized, 0}, os::TMessageOrigin::System);
    f.platform->WindowProc({0, os::kMsgSize, os::kSizeRestored, 0}, os::TMessageOrigin::System);
    ExpectEvent(Event(kEventIdle), f.Next());

    // Through the queue one minimize reports activation 0 after the message's own event and resets
    // the working state once.
    f.Inject(os::kMsgSize, os::kSizeMinimized);
    f.Next();
    ExpectEvent(Event(kEventActivation, 0), f.Next());
    EXPECT_EQ(1, f.peers->workingResets);
}

TEST(EventPump, ApplicationActivation)
{
    PumpFixture f;
    // Deactivating the application raises the window's flag and the application's, each reported
    // once, before idle.
    f.Inject(os::kMsgActivateApp, 0);
    f.Next();
    ExpectEvent(Event(kEventActivation, 0), f.Next()); // the window's own flag
    ExpectEvent(Event(kEventActivation, 0), f.Next()); // the application's
    ExpectEvent(Event(kEventIdle), f.Next());
}

TEST(EventPump, LostDevice)
{
    PumpFixture f;
    // An invalid device on an active, shown window is restored before any event is reported.
    f.peers->deviceValid = false;
    ExpectEvent(Event(kEventNothing), f.Next()); // active and shown: restored at once
    EXPECT_EQ(1, f.peers->restores);

    // After this message the window counts as minimized, so the device lost below is not restored
    // and restores stays 1.
    f.Inject(os::kMsgWindowPosChanged, 0, 0); // minimized: the pump leaves the device alone
    f.Next();
    ExpectEvent(Event(kEventActivation, 0), f.Next());
    ExpectEvent(Event(kEventActivation, 0), f.Next());
    f.peers->deviceValid = false;
    f.Inject(os::kMsgKeyUp, 'A');
    f.Inject(os::kMsgQuit);
    ExpectEvent(Event(kEventQuit), f.Next()); // a waiting quit is looked for first
    ExpectEvent(Event(kEventKeyUp, 'A'), f.Next());
    EXPECT_EQ(1, f.peers->restores);
}

TEST(EventPump, PaintWhileTheDeviceIsLostStartsARestore)
{
    PumpFixture f;
    // The three calls take the message's own event and its two activation flags.
    f.Inject(os::kMsgActivateApp, 0); // inactive, so only the paint restores
    for (int i = 0; i < 3; ++i)
        f.Next();
    f.peers->deviceValid = false;
    f.Inject(os::kMsgPaint);
    ExpectEvent(Event(kEventPaint), f.Next()); // the message's own event
    EXPECT_EQ(0, f.peers->restores);
    ExpectEvent(Event(kEventPaint), f.Next()); // the pending paint
    EXPECT_EQ(1, f.peers->restores);
}

TEST(EventPump, PauseDrainsMessagesUntilQuit)
{
    PumpFixture f;
    // While the peers ask for a pause, the pump dispatches messages without reporting them until a
    // quit arrives; the close dispatched meanwhile is reported afterwards.
    f.peers->pause = true;
    f.Inject(os::kMsgClose);
    f.Inject(os::kMsgQuit);
    ExpectEvent(Event(kEventQuit), f.Next());
    f.peers->pause = false;
    ExpectEvent(Event(kEventClose), f.Next()); // the close was dispatched while paused
}

namespace {

struct CountingPlatform : TPlatformWin32
{
    using TPlatformWin32::TPlatformWin32;
    intptr_t WindowProc(const os::TMessage& message, os::TMessageOrigin origin) override
    {
        // Counts each message the window procedure receives, to show which ones the pump keeps
        // from it.
        ++seen[message.message];
        return TPlatformWin32::WindowProc(message, origin);
    }
    std::map<uint32_t, int> seen;
};

} // namespace

TEST(EventPump, EmbeddedRightButtonNeverReachesTheWindowProcedure)
{
    TempDir dir;
    UseHeadlessEnvironment(dir.Path());
    auto source = std::make_shared<os::TInjectedMessageSource>();
    TPlatformWin32Config config;
    config.source = source;
    config.programFile = dir / "brasswick";
    config.keepCurrentDirectory = true;
    // Built directly rather than through PumpFixture so WindowProc can be overridden.
    CountingPlatform platform("--axtest", true, std::move(config));
    platform.SetEmbedded(0, true);
    ASSERT_TRUE(platform.CreateMainWindow());
    os::TWindowId window = platform.GetMainWindow()->Id();
    for (uint32_t id : {os::kMsgRightButtonDown, os::kMsgRightButtonUp, os::kMsgLeftButtonDown})
        source->Inject({window, id, 0, 0});
    TInputEvent event;
    platform.GetNextEvent(&event);
    EXPECT_EQ(kEventButton, event.kind);
    EXPECT_EQ(kButtonRightDown, event.key);
    platform.GetNextEvent(&event);
    EXPECT_EQ(kButtonRightUp, event.key);
    platform.GetNextEvent(&event);
    EXPECT_EQ(kEventLeftDown, event.kind);
    // Embedded, right-button messages become events without passing through WindowProc; the left
    // button still does.
    EXPECT_EQ(0, platform.seen[os::kMsgRightButtonDown] + platform.seen[os::kMsgRightButtonUp]);
    EXPECT_EQ(1, platform.seen[os::kMsgLeftButtonDown]);
}

TEST(EventPump, HostMessagesOnlyFromTheHostChannel)
{
    PumpFixture hosted("-pq=1");
    // Only a user message of Host origin sets windowmessage; the system one is ignored.
    hosted.Inject(os::kMsgUser, 7, 0, os::TMessageOrigin::System);
    hosted.Inject(os::kMsgUser, 8, 0, os::TMessageOrigin::Host);
    hosted.Next();
    EXPECT_EQ(0u, hosted.peers->states.count("windowmessage"));
    hosted.Next();
    EXPECT_EQ(8, hosted.peers->states.at("windowmessage"));

    PumpFixture standalone;
    // Without -pq= even a Host-origin message is ignored.
    standalone.Inject(os::kMsgUser, 9, 0, os::TMessageOrigin::Host);
    standalone.Next();
    EXPECT_EQ(0u, standalone.peers->states.count("windowmessage"));
}

TEST(EventPump, VanishedHostEndsAHostedGame)
{
    for (bool hosted : {true, false}) {
        PumpFixture f(hosted ? "--axtest -pq=1" : "--axtest");
        f.platform->SetEmbedded(0, true);
        ASSERT_TRUE(f.platform->CreateMainWindow());
        // Destroying the main window of an embedded game loses the host.
        f.source->Inject({f.platform->GetMainWindow()->Id(), os::kMsgDestroy, 0, 0});
        f.Next();
        f.platform->WindowProc({0, os::kMsgClose, 0, 0}, os::TMessageOrigin::System);
        // The lost host is checked before any pending flag; outside hosted mode it is not.
        EXPECT_EQ(hosted ? kEventQuit : kEventClose, f.Next().kind) << hosted;
    }
}

namespace {

// Globals rather than members, so they can still be read and counted after the peers are
// destroyed.
std::atomic<bool> gPeersAlive{false};
std::atomic<int> gCallsAfterDeath{0};
std::atomic<int> gCursorMoves{0};

struct CursorPeers : TPlatformPeers
{
    CursorPeers() { gPeersAlive = true; }
    ~CursorPeers() override
    {
        // Cleared before the sleep, so any call the cursor thread makes during those 40 ms is
        // counted as one after death.
        gPeersAlive = false;
        // Give a running cursor thread every chance to reach a dead object.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    bool HasCursorTargets() override { return Check(); }
    int UpdateMouseCursor() override
    {
        Check();
        ++gCursorMoves;
        return 10;
    }
    bool Check()
    {
        if (!gPeersAlive)
            ++gCallsAfterDeath;
        return true;
    }
};

} // namespace

TEST(CursorThread, StopsBeforeWhatItReadsIsDestroyed)
{
    TempDir dir;
    TPlatformWin32Config config;
    config.source = std::make_shared<os::TInjectedMessageSource>();
    config.peers = std::make_unique<CursorPeers>();
    config.programFile = dir / "brasswick";
    config.keepCurrentDirectory = true;
    auto platform = std::make_unique<TPlatformWin32>("", true, std::move(config));
    // Waits up to a second for the cursor thread to move at least once, which shows it is running.
    for (int i = 0; i < 200 && gCursorMoves == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(gCursorMoves.load(), 0);
    // Destroying the platform must stop the thread before the peers go.
    platform.reset();
    EXPECT_EQ(0, gCallsAfterDeath.load());
}

TEST(Platform, SettingHookLivesWithThePlatform)
{
    {
        PumpFixture f;
        // While the platform lives, SetSetting reaches its peers through the hook.
        SetSetting("vsync", "1");
        EXPECT_TRUE(f.peers->vsync);
        SetSetting("viewportscale", "1.5");
        float scale = 0;
        // GetViewportScale returns false here but still fills in the scale.
        EXPECT_FALSE(f.platform->GetViewportScale(scale));
        EXPECT_FLOAT_EQ(1.5f, scale);
    }
    SetSetting("vsync", "0"); // no platform: must not reach the destroyed one
}
