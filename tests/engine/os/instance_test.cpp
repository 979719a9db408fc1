/*
 * Exercises the single-instance lock and two process helpers. A TInstanceLock is built from a
 * folder and the program's path, and Acquire reports whether it got the lock, found a running
 * copy, or failed. A later copy can call RequestRaise, which the holder sees through
 * PollRaiseRequest. Further tests check that the lock refuses planted links and foreign files, and
 * that its names ignore case and stay short. They also check that modules load only by absolute
 * path and that spawned programs get their arguments untouched.
 */
#include "engine/os/instance.h"
#include "engine/os/module.h"
#include "engine/os/process.h"
#include "tests/support/testenv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ostrand::test;
using TResult = os::TInstanceLock::TResult;

TEST(InstanceLock, OneCopyPerProgramPath)
{
    TempDir dir;
    os::TInstanceLock first(dir.Path().string(), "/opt/game/brasswick");
    os::TInstanceLock second(dir.Path().string(), "/opt/game/brasswick");
    os::TInstanceLock other(dir.Path().string(), "/opt/copy/brasswick");
    // Each program path has its own lock: a second lock on the same path sees a running copy,
    // while a different path acquires freely.
    ASSERT_EQ(TResult::Acquired, first.Acquire());
    EXPECT_EQ(TResult::AlreadyRunning, second.Acquire());
    EXPECT_EQ(TResult::Acquired, other.Acquire());

    EXPECT_FALSE(first.PollRaiseRequest());
    EXPECT_TRUE(second.RequestRaise());
    EXPECT_TRUE(first.PollRaiseRequest());
    EXPECT_FALSE(first.PollRaiseRequest()); // once per request
    EXPECT_FALSE(other.PollRaiseRequest());
    using std::filesystem::perms;
    perms mode = std::filesystem::status(first.SocketPath()).permissions();
    // The raise socket grants no permission to group or others.
    EXPECT_EQ(perms::none, mode & (perms::group_all | perms::others_all));
}

TEST(InstanceLock, ReleasedWhenTheFirstCopyEnds)
{
    TempDir dir;
    {
        os::TInstanceLock first(dir.Path().string(), "/opt/game/brasswick");
        // Leaving this scope destroys the lock, which must free it for the next copy.
        ASSERT_EQ(TResult::Acquired, first.Acquire());
    }
    os::TInstanceLock next(dir.Path().string(), "/opt/game/brasswick");
    EXPECT_EQ(TResult::Acquired, next.Acquire());
    // With nobody listening a raise request fails instead of hanging.
    os::TInstanceLock late(dir.Path().string(), "/opt/none/brasswick");
    EXPECT_FALSE(late.RequestRaise());
}

// Where someone else could write, the lock's name is known to them in advance: a link planted at
// it is not followed (the game would make a file wherever it points), and a file of theirs, held
// by them, is not taken for a running copy (it would keep the game from starting). Without a
// folder no lock is taken at all.
TEST(InstanceLock, TakesOnlyAPlainFileOfTheUsersOwn)
{
    TempDir dir;
    const std::string program = "/opt/game/brasswick";
    const std::string target = dir / "made-through-the-link";
    os::TInstanceLock planted(dir.Path().string(), program);
    std::filesystem::create_symlink(target, planted.LockPath());
    EXPECT_EQ(TResult::Failed, planted.Acquire());
    // The link is refused without any file being created where it points.
    EXPECT_FALSE(std::filesystem::exists(target));
    std::filesystem::remove(planted.LockPath());

    // An empty folder name means no lock can be taken.
    EXPECT_EQ(TResult::Failed, os::TInstanceLock("", program).Acquire());

    os::TInstanceLock foreign(dir.Path().string(), program);
    WriteFileText(foreign.LockPath(), "");
    chmod(foreign.LockPath().c_str(), 0666);
    // Handing the file to another user needs root, so the rest of the test runs only as root.
    if (chown(foreign.LockPath().c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "only root can hand a file to another user";
    int theirs = open(foreign.LockPath().c_str(), O_RDWR);
    ASSERT_LE(0, theirs);
    // The other user holds the file under an exclusive flock. Acquire must still report Failed
    // rather than AlreadyRunning.
    ASSERT_EQ(0, flock(theirs, LOCK_EX));
    EXPECT_EQ(TResult::Failed, foreign.Acquire());
    close(theirs);
}

TEST(InstanceLock, NamesIgnoreCaseAndStayShort)
{
    EXPECT_EQ(os::TInstanceLock::InstanceName("/Games/Brasswick"),
              os::TInstanceLock::InstanceName("/games/brasswick"));
    EXPECT_NE(os::TInstanceLock::InstanceName("/games/a"), os::TInstanceLock::InstanceName("/games/b"));
    // Even a 4000-character path yields a name shorter than 40 characters.
    EXPECT_LT(os::TInstanceLock::InstanceName(std::string(4000, 'x')).size(), 40u);
}

TEST(Module, LoadsOnlyByAbsolutePath)
{
    std::string error;
    EXPECT_EQ(nullptr, os::TModule::Load("libm.so.6", &error));
    // A bare library name is refused, and the error says an absolute path is needed.
    EXPECT_NE(std::string::npos, error.find("absolute"));
    EXPECT_EQ(nullptr, os::TModule::Load("/nonexistent/qxHarness.dll", &error));
    EXPECT_FALSE(error.empty());
}

TEST(Process, ArgumentsReachTheProgramUnchanged)
{
    TempDir dir;
    std::string program = dir / "echo-args";
    // The script writes to a temporary file and then renames it. The output file therefore appears
    // only once it is complete and never holds part of a run.
    WriteFileText(program, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0.tmp\"; mv \"$0.tmp\" \"$0.out\"\n");
    chmod(program.c_str(), 0755);
    // A space, a shell substitution and a leading dash must arrive as three literal arguments.
    ASSERT_TRUE(os::SpawnDetached(program, {"a b", "$(id)", "-x"}));
    std::string out = program + ".out";
    // The spawned program is detached, so this polls for at most about 2 seconds (400 tries of 5
    // ms).
    for (int i = 0; i < 400 && ReadFileText(out).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ("[a b][$(id)][-x]", ReadFileText(out));
    // Spawning a program that does not exist reports failure.
    EXPECT_FALSE(os::SpawnDetached(dir / "missing", {}));
    EXPECT_FALSE(os::GetProgramFile().empty());
}
