/*
 * Exercises TPlatformWin32 through PumpFixture and by direct construction: main window and
 * clipboard, embedded and hosted modes with a host channel over a socket pair, display sizing and
 * viewport scale, cursor handling, URL opening through small recorder scripts, the placement and
 * permissions of the data folders, and the single-instance lock across forked processes. Tests
 * that turn on embedded mode set "activex" back to 0 at the end, because that setting outlives the
 * fixture. Folder paths are all under the fixture's temporary folder, which UseHeadlessEnvironment
 * roots.
 */
#include "tests/engine/platform/platform_fakes.h"

#include "engine/files/file.h"
#include "engine/os/hostchannel.h"
#include "engine/os/instance.h"
#include "engine/os/process.h"
#include "engine/os/window.h"
#include "engine/system/log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ostrand::test;

TEST(Platform, MainWindowAndClipboard)
{
    PumpFixture f;
    ASSERT_TRUE(f.platform->CreateMainWindow());
    os::TWindow* window = f.platform->GetMainWindow();
    int width = 0, height = 0;
    window->GetClientSize(width, height);
    // The window's client size before any display set-up.
    EXPECT_EQ(480, width);
    EXPECT_EQ(360, height);
    EXPECT_EQ("Korvane", window->GetTitle());
    EXPECT_FALSE(window->IsVisible()); // the display set-up shows it

    f.platform->SetWindowTitle("Caf\xE9"); // ANSI mode: Latin-1
    // The title comes back as UTF-8, so the single Latin-1 byte becomes two bytes.
    EXPECT_EQ("Caf\xC3\xA9", window->GetTitle());

    EXPECT_TRUE(f.platform->StringToClipboard("copied text"));
    EXPECT_STREQ("copied text", f.platform->GetClipboardText().CStr());
}

TEST(Platform, AxtestWindowIsShownAndIsItsOwnHost)
{
    PumpFixture f("--axtest");
    f.platform->SetEmbedded(0, true);
    ASSERT_TRUE(f.platform->CreateMainWindow());
    EXPECT_TRUE(f.platform->GetMainWindow()->IsVisible());
    EXPECT_TRUE(f.platform->IsEmbedded());
    // Embedded start with --axtest records "activex" as "1"; the next line puts it back for later
    // tests.
    EXPECT_STREQ("1", GetConfig("activex").CStr());
    SetSetting("activex", "0");
}

TEST(Platform, EmbeddedTheWindowIsItsOwnAndTheHostSpeaksOverItsChannel)
{
    int ends[2];
    // ends[0] is handed to the platform as its host channel; ends[1] plays the host.
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
    PumpFixture f("-wnd=5 -pq=1");
    f.platform->SetEmbedded(uintptr_t(ends[0]), false);
    f.platform->ConnectHost(os::THostChannel::Open(uintptr_t(ends[0])));
    ASSERT_TRUE(f.platform->CreateMainWindow());
    EXPECT_TRUE(f.platform->IsEmbedded());
    EXPECT_TRUE(f.platform->GetMainWindow()->IsVisible()); // no host page shows it

    // Non-blocking, so the read below fails the test instead of hanging if nothing was sent.
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    f.platform->SetFullScreen(true); // hosted, the host is asked instead
    uint8_t record[os::THostChannel::kRecordSize];
    ASSERT_EQ(ssize_t(sizeof record), read(ends[1], record, sizeof record));
    os::TMessage sent;
    os::THostChannel::Decode(record, sent);
    EXPECT_EQ(uint32_t(os::kMsgUser), sent.message);

    os::TMessage event;
    event.message = os::kMsgUser;
    event.wParam = 7;
    os::THostChannel::Encode(event, record);
    // The host sends a user message with wParam 7; one GetNextEvent is enough for the platform to
    // store it in the fake under "windowmessage".
    ASSERT_EQ(ssize_t(sizeof record), write(ends[1], record, sizeof record));
    TInputEvent input;
    f.platform->GetNextEvent(&input);
    EXPECT_EQ(7, f.peers->states["windowmessage"]);

    // Closing the host end ends the channel; up to five events are pulled waiting for kEventQuit.
    close(ends[1]); // the host goes: the game ends
    for (int i = 0; i < 5 && input.kind != kEventQuit; ++i)
        f.platform->GetNextEvent(&input);
    EXPECT_EQ(kEventQuit, input.kind);
    SetSetting("activex", "0");
}

TEST(Platform, DisplaySizeInHostedAndEmbeddedModes)
{
    PumpFixture hosted("--axtest -pq=1");
    hosted.platform->SetEmbedded(0, true);
    ASSERT_TRUE(hosted.platform->CreateMainWindow()); // its own host: 480 wide
    std::vector<os::TMessage> sent;
    // Messages meant for the host are collected here instead of being sent anywhere.
    hosted.source->SetHostSender([&](const os::TMessage& m) { sent.push_back(m); });
    hosted.platform->SetDisplaySize(800, 600, true);
    EXPECT_FALSE(hosted.peers->displayFull); // the host decides; the game stays windowed
    EXPECT_TRUE(hosted.peers->displayHosted);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(1u, sent[0].wParam);
    float scale = 0;
    EXPECT_TRUE(hosted.platform->GetViewportScale(scale));
    // Window width over requested width: 480 / 800 = 0.6.
    EXPECT_FLOAT_EQ(480.0f / 800.0f, scale);

    PumpFixture plain;
    // Not embedded: the full-screen request reaches the peers unchanged and there is no viewport
    // scale, with scale reset to 1.
    plain.platform->SetDisplaySize(800, 600, true);
    EXPECT_TRUE(plain.peers->displayFull);
    EXPECT_FALSE(plain.platform->GetViewportScale(scale));
    EXPECT_FLOAT_EQ(1.0f, scale);
    SetSetting("activex", "0");
}

TEST(Platform, CursorImageAndVisibility)
{
    PumpFixture f;
    int token = 0;
    // Same aliasing form as the fake's system cursor: a distinct address that owns nothing.
    std::shared_ptr<TTexture> picture(std::shared_ptr<void>(), reinterpret_cast<TTexture*>(&token));

    f.platform->SetCursorVisible(false);
    EXPECT_FALSE(f.peers->cursorShown);
    f.platform->SetCursor(picture, 1, 1, false); // hidden: only remembered
    EXPECT_EQ(0, f.peers->cursorSets);
    f.platform->SetCursorVisible(true);
    f.platform->SetCursor(picture, 1, 1, false);
    EXPECT_EQ(picture, f.peers->cursorImage);
    f.platform->SetCursor(nullptr, 0, 0, false); // the system cursor, loaded once
    f.platform->SetCursor(nullptr, 0, 0, true);
    // One set from the visible call above, then one for each nullptr call: 3; a single load shows
    // the second nullptr call reused the loaded system cursor.
    EXPECT_EQ(3, f.peers->cursorSets);
    EXPECT_EQ(1, f.peers->systemCursorLoads);
}

namespace {

// A stand-in URL program that writes the number of its arguments and the first one.
std::string WriteRecorder(const TempDir& dir, const std::string& name)
{
    std::string path = dir / name;
    // The script writes to a .tmp file and renames it, so WaitForFile never reads a half-written
    // .out file.
    WriteFileText(path, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.tmp\"; mv \"$0.tmp\" \"$0.out\"\n");
    chmod(path.c_str(), 0755);
    return path;
}

std::string WaitForFile(const std::string& path)
{
    // Polls up to 400 times at 5 ms, about two seconds, before reading.
    for (int i = 0; i < 400 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ReadFileText(path);
}

} // namespace

TEST(Platform, OpenUrlPassesTheAddressAsOneArgumentToTheHostProgram)
{
    TempDir bin;
    std::string program = WriteRecorder(bin, "browser");
    std::string line = "--axtest -host=" + program + " -zuv";
    PumpFixture f(line.c_str());
    f.platform->SetEmbedded(0, true);
    // The address holds a space, a semicolon, ${IFS} and backticks.
    const char* address = "https://example.test/a b;touch${IFS}pwned&x=`id`";
    ASSERT_TRUE(f.platform->OpenURL(address));
    // "1|" plus the whole address means the program got exactly one argument with the address
    // unchanged, and no "pwned" file in the current folder means none of its parts ran as a
    // command.
    EXPECT_EQ(std::string("1|") + address, WaitForFile(program + ".out"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(Platform, OpenUrlOnlyOpensWebAndMailAddresses)
{
    TempDir bin;
    std::string program = WriteRecorder(bin, "xdg-open");
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    // The recorder is named xdg-open and put first on PATH so the platform finds it there; PATH is
    // restored at the end.
    setenv("PATH", (bin.Path().string() + ":" + oldPath).c_str(), 1);
    PumpFixture f;
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm",
                                "--help", "http:/x", "https://", "mailto:", "http://a\nb", ""})
        EXPECT_FALSE(f.platform->OpenURL(refused)) << refused;
    // No .out file shows that none of the refused addresses reached the program.
    EXPECT_FALSE(std::filesystem::exists(program + ".out"));
    // Upper-case HTTP is accepted; the .out file is removed after each check so the next wait sees
    // fresh output.
    for (const char* accepted : {"HTTP://example.test/", "mailto:someone@example.test"}) {
        EXPECT_TRUE(f.platform->OpenURL(accepted)) << accepted;
        EXPECT_EQ(std::string("1|") + accepted, WaitForFile(program + ".out"));
        std::filesystem::remove(program + ".out");
    }
    setenv("PATH", oldPath.c_str(), 1);
}

TEST(Platform, DataFoldersAndWorkingFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "work dir");
    // The working folder is quoted because its name holds a space.
    std::string line = "-wd=\"" + (dir / "work dir") + "\"";
    PumpFixture f(line.c_str());
    // InitDataFolders changes the process-wide current folder, so it is saved and restored for the
    // tests that follow.
    std::string before = os::GetCurrentFolder();
    f.platform->InitDataFolders("Brasswick");
    EXPECT_EQ(std::filesystem::path(dir / "work dir"), std::filesystem::path(os::GetCurrentFolder()));
    os::SetCurrentFolder(before);
    // The user folder takes the lower-cased game name under data, with common below it.
    EXPECT_EQ(f.dir / "data/brasswick", f.platform->GetUserFolder());
    EXPECT_EQ(f.dir / "data/brasswick/common", f.platform->GetCommonFolder());
    EXPECT_EQ(f.dir / "desktop", f.platform->GetDesktopFolder());
    EXPECT_TRUE(std::filesystem::is_directory(f.platform->GetCommonFolder()));

    // Embedded outside hosted mode keeps the program folder for all three.
    PumpFixture embedded("--axtest");
    embedded.platform->SetEmbedded(0, true);
    embedded.platform->InitDataFolders("Brasswick");
    // Embedded without hosting, the user folder is the program's own folder, and the desktop gets
    // a trailing slash.
    EXPECT_EQ(embedded.dir / "bin", embedded.platform->GetUserFolder());
    EXPECT_EQ(embedded.dir / "bin/", embedded.platform->GetDesktopFolder());
    SetSetting("activex", "0");
}

// Data folders that were there before the game (made by hand, or under a looser umask) are
// closed to other users at start, as the ones the game makes are, and the log, opened after them,
// says so; the desktop is not the game's. A user folder someone else owns, however open they left
// it, is refused: nothing is kept there (the common folder below it neither), and the reason waits
// to be told.
TEST(Platform, DataFoldersAreTheUsersOwnAndClosedToOthers)
{
    using std::filesystem::perms;
    // Read and execute for group and others, all rights for the owner.
    const perms open = perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec;
    struct Case {
        const char* what;
        bool othersOwnIt;
        perms user, common, desktop;
        const char* logged;
    } cases[] = {
        {"the user's own", false, perms::owner_all, perms::owner_all, open, "\" was open to other users; it is now its owner's only"},
        {"someone else's", true, perms::all, open | perms::group_write, open, "\" belongs to another user; the game keeps nothing there"},
    };
    for (const Case& c : cases) {
        PumpFixture f;
        const std::filesystem::path user = f.dir / "data/brasswick";
        // Both folders start group-writable; the desktop is then set back to open, and the user
        // folder takes the case's mode.
        for (const auto& folder : {user / "common", std::filesystem::path(f.dir / "desktop")}) {
            std::filesystem::create_directories(folder);
            std::filesystem::permissions(folder, open | perms::group_write);
        }
        std::filesystem::permissions(user, c.othersOwnIt ? perms::all : open);
        std::filesystem::permissions(f.dir / "desktop", open);
        // Handing the folder to another user id needs root, so the second case is skipped
        // otherwise.
        if (c.othersOwnIt && chown(user.c_str(), 65534, 65534) != 0)
            GTEST_SKIP() << "only root can hand a folder to another user";
        // Logging is off while the folders are checked; the notes reach the log only when
        // LogFolderNotes runs after the log is opened.
        LogInit(nullptr);
        f.platform->InitDataFolders("Brasswick");
        std::filesystem::create_directories(f.dir / "logs");
        LogInit((f.dir / "logs").c_str());
        f.platform->LogFolderNotes();
        LogInit(nullptr);
        // In the own case the user and common folders are cut down to owner_all and the desktop
        // stays open; in the other's case nothing is changed.
        EXPECT_EQ(std::filesystem::status(user).permissions(), c.user) << c.what;
        EXPECT_EQ(std::filesystem::status(user / "common").permissions(), c.common) << c.what;
        EXPECT_EQ(std::filesystem::status(f.dir / "desktop").permissions(), c.desktop) << c.what;
        std::string log = ReadFileText(f.dir / "logs/logfile.txt");
        EXPECT_NE(log.find(user.string() + c.logged), std::string::npos) << c.what << ": " << log;
        // A refused user folder leaves the user and common folders empty and a problem text set;
        // an accepted one leaves the problem text empty.
        EXPECT_EQ(f.platform->GetUserFolder().empty(), c.othersOwnIt) << c.what;
        EXPECT_EQ(f.platform->GetCommonFolder().empty(), c.othersOwnIt) << c.what;
        EXPECT_EQ(f.platform->GetDataFolderProblem().empty(), !c.othersOwnIt) << c.what;
        EXPECT_EQ(FileUserFolder().IsEmpty(), c.othersOwnIt) << c.what;
        // Clears the file folders so the next case does not inherit them.
        SetFileFolders("", "", "");
    }
}

namespace {

// Counts raise requests, then passes every message on to the base WindowProc unchanged.
struct RaisePlatform : TPlatformWin32
{
    using TPlatformWin32::TPlatformWin32;
    intptr_t WindowProc(const os::TMessage& message, os::TMessageOrigin origin) override
    {
        if (message.message == os::kMsgRaiseRequest)
            ++raises;
        return TPlatformWin32::WindowProc(message, origin);
    }
    int raises = 0;
};

// The lock lives in the temp folder; the program path is part of what it guards, as a copy at
// another path runs beside the first.
TPlatformWin32Config InstanceConfig(const TempDir& dir, const std::string& program)
{
    TPlatformWin32Config config;
    config.source = std::make_shared<os::TInjectedMessageSource>();
    config.programFile = dir / program;
    config.instanceFolder = dir.Path().string();
    config.keepCurrentDirectory = true;
    return config;
}

// Starts a second copy in a child process; returns its exit code. Its stderr goes to `errors`
// when one is given.
int SecondStart(const TempDir& dir, const std::string& program, const char* errors = nullptr)
{
    // The child only ever leaves with 44 (stderr could not be redirected), 42 (it holds the lock),
    // 43 (it does not), or whatever code the platform hands to exitProcess; _exit skips the
    // parent's exit handlers and test teardown.
    pid_t child = fork();
    if (child == 0) {
        if (errors && !std::freopen(errors, "w", stderr))
            _exit(44);
        TPlatformWin32Config config = InstanceConfig(dir, program);
        config.exitProcess = [](int code) { _exit(code); };
        TPlatformWin32 second("", false, std::move(config));
        _exit(second.HoldsInstanceLock() ? 42 : 43);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // -1 when the child did not exit normally, for example when killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(Platform, SecondStartRaisesTheFirstAndEnds)
{
    TempDir dir;
    UseHeadlessEnvironment(dir.Path());
    RaisePlatform first("", false, InstanceConfig(dir, "bin/brasswick"));
    ASSERT_TRUE(first.HoldsInstanceLock());
    ASSERT_TRUE(first.CreateMainWindow());

    // 0 can only come through exitProcess, so the second copy ended during construction without
    // reaching the lock check.
    EXPECT_EQ(0, SecondStart(dir, "bin/brasswick"));
    TInputEvent event;
    // One pump delivers the raise request: no input event, one raise counted, and the window is
    // visible.
    first.GetNextEvent(&event);
    EXPECT_EQ(kEventNothing, event.kind);
    EXPECT_EQ(1, first.raises);
    EXPECT_TRUE(first.GetMainWindow()->IsVisible());

    // A copy at another path runs beside it.
    EXPECT_EQ(42, SecondStart(dir, "other/brasswick"));
}

// A start refused because another copy runs says so on stderr and ends with 0, whether or not
// the running copy takes the request to come to the front. The log is the running copy's: the
// refused start writes nothing there.
TEST(Platform, ARefusedStartSaysSoOnStderrAndLeavesTheLogAlone)
{
    TempDir dir;
    UseHeadlessEnvironment(dir.Path());
    // A bare lock with no platform behind it, so the socket is the only thing that can take a
    // request.
    os::TInstanceLock first(dir.Path().string(), dir / "bin/brasswick");
    ASSERT_EQ(os::TInstanceLock::TResult::Acquired, first.Acquire());
    std::filesystem::create_directories(dir / "logs");
    LogInit((dir / "logs").c_str());
    Log("the running copy's line");
    // Snapshot of the log, compared after each refused start.
    std::string log = ReadFileText(dir / "logs/logfile.txt");
    std::string errors = dir / "errors.txt";
    for (bool listening : {true, false}) {
        SCOPED_TRACE(listening);
        // Removing the socket file leaves the second pass with nothing to take the request; it
        // must still end with 0.
        if (!listening)
            unlink(first.SocketPath().c_str());
        EXPECT_EQ(0, SecondStart(dir, "bin/brasswick", errors.c_str()));
        std::string said = ReadFileText(errors);
        EXPECT_NE(said.find("is running already"), std::string::npos) << said;
        EXPECT_NE(said.find(listening ? "was asked to come to the front" : "did not take the request"),
                  std::string::npos) << said;
        EXPECT_EQ(log, ReadFileText(dir / "logs/logfile.txt"));
    }
    // Closes the log opened above.
    LogInit(nullptr);
}

