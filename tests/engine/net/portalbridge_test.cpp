/*
 * Tests the portal bridge through its state handler, with a fake host that records each posted
 * piece, the master volume and the cursor and mouse calls, on a manual clock that makes time steps
 * exact. Commands leave the bridge as pairs of 32-bit words of four bytes each, lowest byte first,
 * and JoinPieces rebuilds the zero-terminated texts from them. Host events go in as window-message
 * kinds through the handler's "windowmessage" state. The last two tests run the whole engine over
 * a socket pair and check the same traffic as fixed-size host-channel records.
 */
#include "tests/engine/platform/enginefixture.h"

#include "engine/data/gamestate.h"
#include "engine/net/portalbridge.h"
#include "engine/net/zuvquarvhandler.h"
#include "engine/os/hostchannel.h"
#include "engine/os/time.h"
#include "engine/system/commandline.h"
#include "engine/ui/inputevent.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The commands in a row of pieces, each read up to its terminating zero as the host reads it.
std::vector<std::string> JoinPieces(const std::vector<std::pair<uint32_t, uint32_t>>& pieces)
{
    std::vector<std::string> commands;
    std::string current;
    // The low word is read before the high word, each from its least significant byte up, so a low
    // word holding 'R' | 'e' << 8 | 's' << 16 | 't' << 24 reads back as "Rest".
    for (auto [low, high] : pieces) {
        // Once a zero is met, the rest of the piece, including its high word, is padding and is
        // skipped; the next command starts with the next piece.
        bool ended = false;
        for (uint32_t half : {low, high}) {
            for (int i = 0; i < 4 && !ended; ++i) {
                char c = char(half >> (8 * i));
                ended = c == 0;
                if (ended)
                    commands.push_back(std::exchange(current, std::string()));
                else
                    current += c;
            }
        }
    }
    // Bytes after the last zero are dropped, so a command with no terminating zero is not
    // returned.
    return commands;
}

// Records what the bridge asks of the engine; the volume starts at 0.8.
struct FakePortalHost : TPortalHost
{
    // The fixture owns the log and the bridge owns the host, so the counts stay readable through
    // the log whatever the bridge does with its host.
    struct Log
    {
        std::vector<std::pair<uint32_t, uint32_t>> pieces;
        // A non-zero start lets the tests tell a restored volume from a silenced one.
        float volume = 0.8f;
        int cursorHides = 0, cursorRestores = 0, captureReleases = 0;
    };
    explicit FakePortalHost(Log& log) : log(log) {}
    void PostToHost(uint32_t low, uint32_t high) override { log.pieces.push_back({low, high}); }
    float GetMasterVolume() override { return log.volume; }
    void SetMasterVolume(float volume) override { log.volume = volume; }
    void HideGameCursor() override { ++log.cursorHides; }
    void RestoreGameCursor() override { ++log.cursorRestores; }
    void ReleaseMouseCapture() override { ++log.captureReleases; }
    Log& log;
};

// A bridge in one portal mode on a manual clock, talked to through its handler.
class PortalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Time starts at 100000 and moves only by hand, so a 1000 ms step becomes exactly one
        // second in a broadcast.
        os::UseManualClock(true);
        os::SetManualTime(100000);
        // An empty command line keeps a -wnd switch set by one test from turning hosted mode on in
        // the next.
        SetCommandLineText("");
    }
    void TearDown() override { os::UseManualClock(false); }

    void Start(bool quarv)
    {
        quarv ? bridge.SetQuarvMode() : bridge.SetZuvMode();
    }
    // Returns whether the handler took the state; a name given without a value is sent as "0".
    bool Set(const char* name, const TString& value = "0") { return handler.OnSetState(name, value); }
    // The kind goes as decimal text; as the tests below show, 7 starts a game and 1 jumps to the
    // menu.
    void Event(int kind) { Set("windowmessage", TString::Format("%d", kind)); }

    std::vector<std::string> Commands() const { return JoinPieces(log.pieces); }

    // Members start in declaration order, so the fake host gets a log that already exists and the
    // handler gets a bridge that is already built.
    FakePortalHost::Log log;
    TPortalBridge bridge{std::make_unique<FakePortalHost>(log)};
    TZuvQuarvHandler handler{bridge};
};

} // namespace

TEST_F(PortalTest, CommandsAreCutIntoZeroPaddedPiecesOfEightBytes)
{
    Start(true);
    Set("gamemode", "story");
    Set("gameover");
    ASSERT_EQ(2u, Commands().size());
    EXPECT_EQ("GameReady(\"<data><mode>story</mode></data>\")", Commands()[0]);
    EXPECT_EQ("GameEnd(\"<gamedata></gamedata>\")", Commands()[1]);
    // 44 characters and the zero: six pieces, the last one ending in the zero and three more.
    ASSERT_EQ(6u + 5u, log.pieces.size());
    // Bytes 40 to 43 of the first command are its last four characters; byte 44 is the zero and
    // bytes 45 to 47 pad the high word.
    EXPECT_EQ(uint32_t('a' | '>' << 8 | '"' << 16 | ')' << 24), log.pieces[5].first);
    EXPECT_EQ(0u, log.pieces[5].second);
}

TEST_F(PortalTest, SevenCharactersAreOnePieceAndEightAreTwo)
{
    Start(true);
    bridge.SetAdvertInterval(0);
    os::AdvanceManualTime(1);
    Event(7);
    os::AdvanceManualTime(2000);
    EXPECT_EQ("1", handler.GetState("restartbutton", "")); // due, and so armed
    Set("restartbutton");
    ASSERT_EQ(1u, log.pieces.size()); // "Restart" and its zero
    EXPECT_EQ(uint32_t('R' | 'e' << 8 | 's' << 16 | 't' << 24), log.pieces[0].first);
    // The high word holds 'a', 'r', 't' and, in its top byte, the zero, so "Restart" fills exactly
    // one eight-byte piece.
    EXPECT_EQ(uint32_t('a' | 'r' << 8 | 't' << 16), log.pieces[0].second);
    Set("restartbutton"); // the press used the arming up
    EXPECT_EQ(1u, log.pieces.size());

    Set("pause", "1"); // "GamePause(\"<data>true</data>\")": 30 characters and the zero
    EXPECT_EQ(1u + 4u, log.pieces.size());
    // 31 bytes fill four pieces of 32 bytes; the last byte comes after the zero and is padding.
    EXPECT_EQ(0u, log.pieces.back().second >> 24);
}

TEST_F(PortalTest, ScoreBroadcastsAreAtLeastFiveSecondsApartAndOnlyWhileRunning)
{
    Start(true);
    Set("score", "10");
    EXPECT_TRUE(Commands().empty()); // no game runs yet
    Event(7);
    os::AdvanceManualTime(1000);
    // The game started at 100000 and it is now 101000, so the score goes out with time 1, the
    // whole seconds since the start.
    Set("score", "10");
    os::AdvanceManualTime(3000);
    // Only 3000 ms have passed since the last broadcast, so this score is dropped.
    Set("score", "20");
    os::AdvanceManualTime(2000);
    // Exactly 5000 ms after the last broadcast this score is sent, with 6 seconds since the start.
    Set("score", "30");
    std::vector<std::string> commands = Commands();
    ASSERT_EQ(2u, commands.size());
    EXPECT_EQ("ScoreBroadcast(\"<game><score>10</score><time>1</time></game>\")", commands[0]);
    EXPECT_EQ("ScoreBroadcast(\"<game><score>30</score><time>6</time></game>\")", commands[1]);
}

TEST_F(PortalTest, OnlyAHostStartDuringAGameIsARestart)
{
    Start(false);
    Event(7);
    EXPECT_FALSE(handler.QueryRestartMode()); // the first start
    Event(7);
    EXPECT_TRUE(handler.QueryRestartMode());
    EXPECT_FALSE(handler.QueryRestartMode()); // taken once
    Event(1);
    EXPECT_TRUE(handler.QueryJumpToMenu());
    EXPECT_FALSE(handler.QueryJumpToMenu());
    Event(7); // from the menu the game starts afresh
    EXPECT_FALSE(handler.QueryRestartMode());
    // Kind 8 counts as a restart too, because the game had started at the event before.
    Event(8);
    EXPECT_TRUE(handler.QueryRestartMode());
}

TEST_F(PortalTest, ZuvKeepsTheSoundOffUntilTheHostStartsAGame)
{
    Start(false);
    Set("sessionready");
    Set("sessionready"); // sent once only
    EXPECT_EQ(1u, Commands().size());
    // The session-ready command alone silences the host; the 0.8 restored later is the volume that
    // was there before.
    EXPECT_EQ(0.0f, log.volume);
    EXPECT_TRUE(handler.QueryPauseGame()); // Zuv commands pause the game
    Event(7);
    EXPECT_FALSE(handler.QueryPauseGame());
    EXPECT_FLOAT_EQ(0.8f, log.volume);
    Event(2); // an advertising break
    EXPECT_EQ(0.0f, log.volume);
    Event(3);
    EXPECT_FLOAT_EQ(0.8f, log.volume);
    EXPECT_EQ("zuv", handler.GetState("systemmode", "none"));
}

TEST_F(PortalTest, QuarvSoundIsOnUnlessAPauseABreakOrAMuteHoldsIt)
{
    Start(true);
    Set("sessionready");
    EXPECT_FALSE(handler.QueryPauseGame()); // Quarv commands never pause
    EXPECT_FLOAT_EQ(0.8f, log.volume);
    EXPECT_TRUE(Set("mute", "1")); // the host's mute: the store does not handle it too
    EXPECT_TRUE(handler.QueryMuteGame());
    EXPECT_EQ(0.0f, log.volume);
    // A game pause holds the volume at zero on its own, so lifting the mute alone changes nothing.
    Set("pause", "1");
    Set("mute", "0");
    EXPECT_EQ(0.0f, log.volume); // still paused
    Set("pause", "0");
    EXPECT_FLOAT_EQ(0.8f, log.volume);
    EXPECT_EQ("quarv", handler.GetState("systemmode", "none"));
}

TEST_F(PortalTest, HostPausesDuringAGamePauseTouchNeitherClockNorCursorButCount)
{
    Start(true);
    Event(7);
    os::AdvanceManualTime(3000);
    Set("pause", "1");
    uint32_t clock = bridge.GetGameClock().GetTime();
    // The host pauses while the game is already paused: the game clock and the cursor stay as they
    // are, but the 700 ms still count as portal paused time.
    Event(4);
    os::AdvanceManualTime(700);
    Event(5);
    EXPECT_EQ(clock, bridge.GetGameClock().GetTime());
    EXPECT_EQ(0, log.cursorHides);
    EXPECT_EQ(700u, bridge.GetPortalPausedTime());

    Set("pause", "0");
    // With the game running, the host pause itself pauses the game and hides the cursor.
    Event(4);
    EXPECT_TRUE(handler.QueryPauseGame());
    EXPECT_EQ(1, log.cursorHides);
    os::AdvanceManualTime(300);
    Event(6);
    EXPECT_EQ(1, log.cursorRestores);
    // 700 ms from the first host pause plus 300 ms from this one.
    EXPECT_EQ(1000u, bridge.GetPortalPausedTime());
    EXPECT_EQ(0, log.captureReleases); // only a hosted game gives the mouse back
}

// The platform's timer leaves out the paused time, so it must stand still from the pause's start,
// not freeze after its end.
TEST_F(PortalTest, APauseUnderWayIsPausedTimeAlready)
{
    Start(false);
    Event(7);
    os::AdvanceManualTime(500);
    Event(4);
    os::AdvanceManualTime(700);
    // Counted while the pause runs: the 700 ms show before Event(5) ends it.
    EXPECT_EQ(700u, bridge.GetPortalPausedTime());
    Event(5);
    os::AdvanceManualTime(300);
    // After the pause ends, the total stays at 700 while time goes on.
    EXPECT_EQ(700u, bridge.GetPortalPausedTime());
}

// The platform reads the time before the bridge takes its lock: a reading from just before the
// pause began counts none of it.
TEST_F(PortalTest, APausedTimeUpToAReadingTakenBeforeThePauseIsTheEndedPausesOnly)
{
    Start(false);
    Event(7);
    Event(4);
    os::AdvanceManualTime(300);
    Event(5);
    const uint32_t start = os::GetMilliseconds();
    Event(4);
    // A reading 1 ms before the pause counts only the ended 300 ms, a reading at its start still
    // gives 300, and a reading 40 ms in gives 300 + 40.
    const std::pair<uint32_t, uint32_t> cases[] = {{start - 1, 300}, {start, 300}, {start + 40, 340}};
    for (auto [now, paused] : cases)
        EXPECT_EQ(bridge.GetPortalPausedTime(now), paused) << now - start;
}

TEST_F(PortalTest, HostedModePostsNothingAndEveryCommandMarksTheGameRunning)
{
    // With -wnd on the command line the bridge works in hosted mode and posts nothing through the
    // fake host.
    SetCommandLineText("-wnd=3 -pq=1");
    Start(false);
    Set("gamemode", "story");
    Event(4);
    EXPECT_TRUE(log.pieces.empty());
    // The host pause in hosted mode gives the mouse back, unlike the Quarv case above.
    EXPECT_EQ(1, log.captureReleases);
    Event(5);
    EXPECT_FLOAT_EQ(0.8f, log.volume); // running: Zuv's silence is lifted
    SetCommandLineText("");
}

TEST_F(PortalTest, OutsideAPortalModeNothingHappens)
{
    // Start is never called, so the bridge is in neither portal mode.
    Set("gamemode", "story");
    Event(4);
    Event(1);
    EXPECT_TRUE(log.pieces.empty());
    EXPECT_FALSE(handler.QueryPauseGame());
    EXPECT_FALSE(handler.QueryJumpToMenu());
    EXPECT_EQ(0u, bridge.GetPortalPausedTime());
    EXPECT_EQ("none", handler.GetState("systemmode", "none"));
}

TEST_F(PortalTest, AdvertIntervalFromTheCommandLine)
{
    struct Case { const char* line; int interval; };
    const Case cases[] = {
        {"-quarv -com_interval=30 -x", 30},
        {"-quarv", -1},
        {"-quarv -com_interval", -1},   // nothing after the switch: nothing is read
        {"-quarv -com_interval=", 0},
    };
    Start(true);
    // Each "cmdline" state replaces the interval read before: -1 when the switch is missing or has
    // no '=', and 0 when nothing follows the '='.
    for (const Case& c : cases) {
        Set("cmdline", c.line);
        EXPECT_EQ(c.interval, bridge.GetAdvertInterval()) << c.line;
    }
    Event(7);
    Set("cmdline", "-com_interval=2");
    // The game started at 100000; with an interval of 2 the advert is not due 2999 ms later but is
    // due at 3000 ms.
    os::AdvanceManualTime(2999);
    EXPECT_FALSE(bridge.IsAdvertDue());
    os::AdvanceManualTime(1);
    EXPECT_TRUE(bridge.IsAdvertDue());
}

namespace {

// Writes one host-channel record carrying a user message whose wParam is the event kind, as the
// host end of the socket pair would.
void SendEvent(int host, int kind)
{
    os::TMessage event;
    event.message = os::kMsgUser;
    event.wParam = uint64_t(kind);
    uint8_t record[os::THostChannel::kRecordSize];
    os::THostChannel::Encode(event, record);
    // A short write would leave a partial record on the stream, so the test fails there.
    ASSERT_EQ(ssize_t(sizeof record), write(host, record, sizeof record));
}

std::vector<std::pair<uint32_t, uint32_t>> ReadPieces(int host)
{
    // Non-blocking, so the loop ends at the first read that finds no whole record instead of
    // waiting for more.
    fcntl(host, F_SETFL, fcntl(host, F_GETFL) | O_NONBLOCK);
    std::vector<std::pair<uint32_t, uint32_t>> pieces;
    uint8_t record[os::THostChannel::kRecordSize];
    while (read(host, record, sizeof record) == ssize_t(sizeof record)) {
        os::TMessage message;
        os::THostChannel::Decode(record, message);
        EXPECT_EQ(uint32_t(os::kMsgUser), message.message);
        // A record's wParam and lParam carry a piece's low and high words.
        pieces.push_back({uint32_t(message.wParam), uint32_t(message.lParam)});
    }
    return pieces;
}

} // namespace

TEST(PortalBridge, CommandsAndEventsTravelTheHostChannel)
{
    int ends[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
    ostrand::test::EngineRun run;
    // The engine's end of the socket pair is passed on its command line in hexadecimal.
    std::string line = TString::Format("-wnd=%x -zuv", ends[0]).CStr();
    run.Run([&ends](TPlatform& platform) {
        TGameState* store = GetGameState();
        SendEvent(ends[1], 7); // the host starts a game...
        TInputEvent event;
        platform.GetNextEvent(&event); // ...which ends the pause of the session-ready command
        EXPECT_FALSE(store->QueryPauseGame());
        // In Zuv mode a command from the game pauses it again, until the host's next event (kind 5
        // here).
        store->SetState("gamemode", "story");
        EXPECT_TRUE(store->QueryPauseGame());
        SendEvent(ends[1], 5);
        platform.GetNextEvent(&event);
        EXPECT_FALSE(store->QueryPauseGame());
        EXPECT_EQ("zuv", store->GetState("systemmode"));
    }, line.c_str());
    // Read after the run has ended, so every record the engine wrote is already waiting in the
    // socket.
    std::vector<std::string> commands = JoinPieces(ReadPieces(ends[1]));
    EXPECT_EQ((std::vector<std::string>{"SessionReady(\"<data></data>\")",
                                        "GameReady(\"<data><mode>story</mode></data>\")"}),
              commands);
    close(ends[1]);
}

TEST(PortalBridge, EverySwitchTogetherRegistersOneHandler)
{
    int ends[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
    ostrand::test::EngineRun run;
    std::string line = TString::Format("-wnd=%x -zuv -quarv", ends[0]).CStr();
    run.Run([](TPlatform&) {
        // Zuv mode is switched on a second time; a single GameBreak shows that only one handler
        // sends it.
        EnableZuvMode(); // as the hosted mode would
        GetGameState()->SetState("breaknow", "1");
    }, line.c_str());
    std::vector<std::string> commands = JoinPieces(ReadPieces(ends[1]));
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ(0u, commands[0].find("GameBreak(")) << commands[0];
    close(ends[1]);
}
