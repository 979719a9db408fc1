/*
 * Runs the whole engine through EngineRun over a temporary program folder and checks what start-up
 * and shutdown leave behind: which settings win, which asset lists and string files load, how the
 * random seed, the mute state and a portal pause reach their parts, how a -wnd= switch is handled,
 * and which modules and data folders are accepted. Checks inside the routine given to Run see the
 * engine while it is up; checks after Run see what remains once it has gone. The helpers build
 * one-row string files, a modal window that reports at its destruction, a socket pair for a host
 * channel and a portal peer that tracks paused time.
 */
#include <cstdint>
#include <mutex>
#include <vector>

#include "tests/engine/platform/enginefixture.h"

#include "engine/data/gamestate.h"
#include "engine/data/stringtable.h"
#include "engine/files/assetindex.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/os/time.h"
#include "engine/platform/enginepeers.h"
#include "engine/platform/platformwin32.h"
#include "engine/sound/soundmanager.h"
#include "engine/system/settings.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/uiscript/windowscript.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <sys/socket.h>
#include <unistd.h>

using namespace ostrand::test;

namespace {

// A one-row string table; the two %s are filled by StringFile with a label and its text.
const char kStrings[] = R"(<?xml version="1.0"?>
<Workbook><Worksheet><Table>
<Row><Cell><Data>%s</Data></Cell><Cell><Data>%s</Data></Cell></Row>
</Table></Worksheet></Workbook>
)";

std::string StringFile(const char* label, const char* text)
{
    // 512 bytes fits the short labels used here; snprintf truncates anything longer instead of
    // writing past the buffer.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, kStrings, label, text);
    return buffer;
}

// Records, when it goes with the window manager, whether the cursor thread still ran.
struct Witness : TModalWindow
{
    explicit Witness(bool& cursorThreadRan) : ran(cursorThreadRan) {}
    // Runs when the window manager destroys its modals during shutdown, so it records whether the
    // cursor thread was still running at that moment.
    ~Witness() override { ran = GetPlatform()->GetPlatformWin32()->IsCursorThreadRunning(); }
    // Refers to a bool owned by the test, which outlives this window.
    bool& ran;
};

} // namespace

TEST(EngineRunner, SettingsFileDecidesTheAssetListAndStringFilesLoadFromTheDataFolders)
{
    EngineRun run;
    // Of two colour entries the later one is kept. With firstpeek set, the asset named in
    // firstpeek.txt is hidden from the asset index, while the one named in final.txt stays
    // findable.
    run.Write("assets/settings.xml",
              "<settings><firstpeek>1</firstpeek><colour>red</colour><colour>blue</colour></settings>");
    run.Write("firstpeek.txt", "peekhidden.xml");
    run.Write("final.txt", "finalhidden.xml");
    run.Write("assets/peekhidden.xml", "<a/>");
    run.Write("assets/finalhidden.xml", "<a/>");
    run.Write("assets/strings.xml", StringFile("windowtitle", "Main"));
    // Strings also load from the data folder's strings_*.xml and common/string2.xml; other.xml
    // matches neither name, so its label is never loaded.
    WriteFileText(run.dir.Path() / "data/brasswick/strings_more.xml", StringFile("extra", "More"));
    WriteFileText(run.dir.Path() / "data/brasswick/other.xml", StringFile("other", "Other"));
    WriteFileText(run.dir.Path() / "data/brasswick/common/string2.xml", StringFile("common", "Shared"));

    run.Run([](TPlatform& platform) {
        EXPECT_EQ(GetConfig("colour"), "blue");
        // memorymax is not in the settings file, so its value comes from the engine's start
        // values.
        EXPECT_EQ(GetConfig("memorymax"), "100000000");
        EXPECT_TRUE(AssetIndexLookup("peekhidden.xml").IsEmpty());
        EXPECT_FALSE(AssetIndexLookup("finalhidden.xml").IsEmpty());
        const TStringTable& strings = *platform.GetStringTable();
        EXPECT_EQ(strings.Lookup("windowtitle"), "Main");
        EXPECT_EQ(strings.Lookup("extra"), "More");
        EXPECT_EQ(strings.Lookup("common"), "Shared");
        // A label that was never loaded reads back as #####.
        EXPECT_EQ(strings.Lookup("other"), "#####");
        EXPECT_EQ(GetWindowManager()->GetScript(), platform.GetWindowScript());
        EXPECT_NE(GetDisplayHandler(), nullptr);
    }, "--multiple");
    // No exit went through the injected exitProcess.
    EXPECT_TRUE(run.exitCodes.empty());
}

TEST(EngineRunner, StartValuesAndCommandLineSettingsOverrideTheSettingsFile)
{
    EngineRun run;
    run.Write("assets/settings.xml", "<settings><speed>slow</speed></settings>");
    run.Run([&run](TPlatform& platform) {
        // The command line's options=speed=fast beats the settings file's slow.
        EXPECT_EQ(GetConfig("speed"), "fast");
        // The build's four-part version reaches the usage reports' setting.
        EXPECT_TRUE(std::regex_match(GetConfig("version").CStr(), std::regex(R"(\d+\.\d+\.\d+\.\d+)")));
        // installkey is the program folder with a trailing separator.
        EXPECT_EQ(GetConfig("installkey"), TString((run.dir / "bin/").c_str()));
        TGameState* store = GetGameState();
        ASSERT_NE(store, nullptr);
        // The game state keeps the command line exactly as given, and the user data folder below
        // the temporary folder.
        EXPECT_EQ(store->GetState("cmdline"), "--multiple options=speed=fast");
        EXPECT_EQ(store->GetState("userdatadir"), TString((run.dir / "data/brasswick").c_str()));
    }, "--multiple options=speed=fast");
}

TEST(EngineRunner, ARandomSeedInTheSettingsFileRepeatsTheGeneratorsSequence)
{
    // Each call runs a fresh engine and returns its first four draws; a null settings text writes
    // no settings file.
    const auto firstDraws = [](const char* settings) {
        EngineRun run;
        if (settings)
            run.Write("assets/settings.xml", settings);
        std::vector<uint32_t> draws;
        run.Run([&draws](TPlatform& platform) {
            for (int i = 0; i < 4; ++i)
                draws.push_back(platform.GetRandom());
        }, "--multiple");
        return draws;
    };
    const auto seeded = firstDraws("<settings><randomseed>1234</randomseed></settings>");
    ASSERT_EQ(seeded.size(), 4u);
    // The same seed repeats the draws, and a different seed must give a different sequence.
    EXPECT_EQ(firstDraws("<settings><randomseed>1234</randomseed></settings>"), seeded);
    EXPECT_NE(firstDraws("<settings><randomseed>99</randomseed></settings>"), seeded);
}

TEST(EngineRunner, ShutdownStopsTheCursorThreadFirstAndLeavesNothingBehind)
{
    EngineRun run;
    // Starts true, so the test fails unless the Witness destructor runs and records false.
    bool cursorThreadRan = true;
    run.Run([&cursorThreadRan](TPlatform& platform) {
        EXPECT_TRUE(platform.GetPlatformWin32()->IsCursorThreadRunning());
        ASSERT_NE(platform.GetSoundManager(), nullptr);
        EXPECT_EQ(platform.GetSoundManager(), GetSoundManager());
        // The window manager takes the modal; it is destroyed during shutdown, not here.
        platform.GetWindowManager()->PushModal(new Witness(cursorThreadRan));
    }, "--multiple");
    // False shows the cursor thread had stopped before the window manager was torn down.
    EXPECT_FALSE(cursorThreadRan);
    // Every global the engine set up is cleared again, and the settings from its start values are
    // gone.
    EXPECT_EQ(GetSoundManager(), nullptr);
    EXPECT_EQ(GetPlatform(), nullptr);
    EXPECT_EQ(GetWindowManager(), nullptr);
    EXPECT_EQ(GetDisplayHandler(), nullptr);
    EXPECT_EQ(GetGameState(), nullptr);
    EXPECT_TRUE(GetConfig("memorymax").IsEmpty());
}

namespace {

// "-wnd=" naming the game's end of a fresh host channel; the host's end stays with the test.
struct HostLine
{
    HostLine() { socketpair(AF_UNIX, SOCK_STREAM, 0, ends); }
    ~HostLine() { close(ends[1]); }
    // The game's end is named by its descriptor number in hex, the form the -wnd= switch is read
    // in.
    std::string Switch() const { return TString::Format("-wnd=%x", ends[0]).CStr(); }
    int ends[2] = {-1, -1};
};

} // namespace

TEST(EngineRunner, AHostWindowSwitchEmbedsWithoutALogOrEndsTheProcessWithoutAHostChannel)
{
    // A descriptor that exists but is not a socket, so -wnd= names something that is no host
    // channel.
    int notASocket = open("/dev/null", O_RDONLY);
    std::string plainFile = TString::Format("-wnd=%x", notASocket).CStr();
    HostLine embedded, hosted;
    struct Case { std::string commandLine; bool runs; bool logs; };
    // Handle 0 and a plain file stop the engine before the routine, with exit code -1 and a "names
    // no host window" message. A socket runs the game, and only with -pq= is a log written.
    const Case cases[] = {
        {"-wnd=0", false, false},
        {plainFile, false, false},
        {embedded.Switch(), true, false},
        {hosted.Switch() + " -pq=7", true, true},
    };
    for (const Case& c : cases) {
        EngineRun run;
        bool ran = false;
        testing::internal::CaptureStderr();
        run.Run([&ran](TPlatform&) {
            ran = true;
            EXPECT_EQ(GetConfig("activex"), "1");
        }, c.commandLine.c_str());
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ran, c.runs) << c.commandLine;
        EXPECT_EQ(run.exitCodes, c.runs ? std::vector<int>{} : std::vector<int>{-1}) << c.commandLine;
        EXPECT_EQ(errors.find("names no host window") != std::string::npos, !c.runs) << errors;
        EXPECT_EQ(std::filesystem::exists(run.dir.Path() / "data/brasswick/logfile.txt"), c.logs) << c.commandLine;
        EXPECT_EQ(GetPlatform(), nullptr);
        // activex is expected to be 1 inside every run; resetting it keeps it from carrying into
        // the next case.
        SetSetting("activex", "0");
    }
    close(notASocket);
}

namespace {

// A portal host pausing the game: the paused time counts the pause under way. The sound thread
// reads the timer too, so the pause is kept under a lock as the portal bridge keeps its own.
struct PausingPortal : TEnginePeers
{
    // Guards paused, start and total, because GetPortalPausedTime can be called from another
    // thread than Pause.
    std::mutex mutex;
    bool paused = false;
    uint32_t start = 0;
    uint32_t total = 0;
    void Pause(bool on)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Pausing records when the pause began; resuming adds its length to total. Unsigned
        // subtraction keeps the length right across a timer wrap.
        if (on)
            start = os::GetMilliseconds();
        else
            total += os::GetMilliseconds() - start;
        paused = on;
    }
    uint32_t GetPortalPausedTime(uint32_t now) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // While paused, the span so far counts too, so the engine's timer stands still during the
        // pause instead of jumping when it ends. For example, paused at 5100 with now 5160 and
        // total 0, this returns 60.
        return total + (paused ? now - start : 0);
    }
};

} // namespace

TEST(EngineRunner, TheTimerStandsStillWhileAPortalPausesAndGoesOnAtOnceAfter)
{
    EngineRun run;
    // Set before Run, so GetTimer counts from the engine's start at 5000 and reads 100 after the
    // first advance.
    os::UseManualClock(true);
    os::SetManualTime(5000);
    auto portal = std::make_unique<PausingPortal>();
    // Ownership of the portal moves into the engine config; the routine keeps only this pointer to
    // drive the pause.
    PausingPortal* host = portal.get();
    run.Run([host](TPlatform&) {
        os::AdvanceManualTime(100);
        EXPECT_EQ(TPlatform::GetTimer(), 100u);
        host->Pause(true);
        os::AdvanceManualTime(60);
        EXPECT_EQ(TPlatform::GetTimer(), 100u);
        // Even when the system time moves on between any two readings, the paused timer must not
        // creep forward.
        os::SetManualStep(1);  // the system time ticks between any two readings
        EXPECT_EQ(TPlatform::GetTimer(), 100u);
        EXPECT_EQ(TPlatform::GetTimer(), 100u);
        os::SetManualStep(0);
        host->Pause(false);
        os::AdvanceManualTime(40);
        // Time counts on from 100 at once after the pause: 40 ms later it reads 140.
        EXPECT_EQ(TPlatform::GetTimer(), 140u);
    }, "--multiple", std::move(portal));
    // Switched off by hand, as this test has no fixture to do it.
    os::UseManualClock(false);
}

// A game-state module or a script that sets "mute" is heard at once.
TEST(EngineRunner, TheStateMuteSilencesTheSoundManager)
{
    EngineRun run;
    run.Run([](TPlatform& platform) {
        TSoundManager* sound = platform.GetSoundManager();
        ASSERT_NE(sound, nullptr);
        sound->SetMasterVolume(0.8f);
        // Setting mute drops the master volume read at -1 to zero; unmuting brings back the 0.8
        // set before, not a default.
        GetGameState()->SetState("mute", "1");
        EXPECT_EQ(sound->GetVolume(-1), 0.0f);
        GetGameState()->SetState("mute", "0");
        EXPECT_FLOAT_EQ(sound->GetVolume(-1), 0.8f);
    }, "--multiple");
}

TEST(EngineRunner, ModulesLoadOnlyFromTheProgramsOwnAssetsByAbsolutePath)
{
    EngineRun run;
    // A broken module in the program's assets must be tried and logged; a .qxmod file in the data
    // folder and a name that only contains .qxmod must not be tried at all.
    run.Write("assets/broken.qxmod", "not a library");
    run.Write("assets/notes.qxmod.txt", "text");
    WriteFileText(run.dir.Path() / "data/brasswick/planted.qxmod", "not a library");
    run.Run([](TPlatform&) {}, "--multiple");
    std::string log = ReadFileText(run.dir.Path() / "data/brasswick/logfile.txt");
    // The log names the absolute path of the module it tried.
    EXPECT_NE(log.find("Cannot load the module \"" + run.dir / "bin/assets/broken.qxmod\""), std::string::npos) << log;
    EXPECT_EQ(log.find("planted"), std::string::npos) << log;
    EXPECT_EQ(log.find("notes"), std::string::npos) << log;
}

// The data folders are set up before the log can be opened in one: their lines reach it once it
// is. A data folder someone else owns is refused: the game runs, keeps nothing there (its log
// neither) and says why on standard error.
TEST(EngineRunner, DataFolderLinesReachTheLogAndAFolderOfAnotherUserIsRefused)
{
    using std::filesystem::perms;
    for (bool othersOwnIt : {false, true}) {
        EngineRun run;
        const std::filesystem::path user = run.dir.Path() / "data/brasswick";
        std::filesystem::create_directories(user);
        // The first pass leaves the folder readable by the group, which the engine narrows and
        // logs. The second opens it to all and hands it to another owner, which needs root;
        // without root the test skips.
        std::filesystem::permissions(user, othersOwnIt ? perms::all : perms::owner_all | perms::group_read | perms::group_exec);
        if (othersOwnIt && chown(user.c_str(), 65534, 65534) != 0)
            GTEST_SKIP() << "only root can hand a folder to another user";
        bool ran = false;
        testing::internal::CaptureStderr();
        run.Run([&ran, othersOwnIt](TPlatform& platform) {
            ran = true;
            // The user folder is empty exactly when another user owns the data folder, so nothing
            // is kept there.
            EXPECT_EQ(platform.GetPlatformWin32()->GetUserFolder().empty(), othersOwnIt);
        }, "--multiple");
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ran) << othersOwnIt;
        std::string log = ReadFileText(user / "logfile.txt");
        if (othersOwnIt) {
            EXPECT_FALSE(std::filesystem::exists(user / "logfile.txt"));
            EXPECT_NE(errors.find("belongs to another user. You can play, but nothing will be saved."), std::string::npos)
                << errors;
        } else {
            EXPECT_NE(log.find("was open to other users; it is now its owner's only"), std::string::npos) << log;
            EXPECT_EQ(errors.find("nothing will be saved"), std::string::npos) << errors;
        }
    }
}
