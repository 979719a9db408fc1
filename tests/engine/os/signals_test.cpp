#include "engine/os/instance.h"
#include "engine/os/signals.h"
#include "tests/support/testenv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ostrand::test;
using TResult = os::TInstanceLock::TResult;

namespace {

// A child forked the way SDL shows a message box: no new program, it waits until it is ended.
pid_t ForkWaitingChild()
{
    pid_t child = fork();
    if (child == 0) {
        for (int i = 0; i < 300; ++i)
            usleep(100000);
        _exit(0);
    }
    return child;
}

// The child's wait status once it has ended, or -1 after two seconds (it is then killed).
int WaitForEnd(pid_t child)
{
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (waitpid(child, &status, WNOHANG) == child)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

} // namespace

// A game killed while a forked child of it (a message box) lives: the child neither keeps the
// single-instance lock nor outlives the game, so the next start is not refused.
TEST(ForkedChildren, NeitherHoldTheLockNorOutliveTheGame)
{
    TempDir dir;
    // Orphans come back to this process, so the box's end can be seen.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    pid_t game = fork();
    if (game == 0) {
        os::TInstanceLock lock(dir.Path().string(), "/opt/game/brasswick");
        if (lock.Acquire() != TResult::Acquired)
            _exit(2);
        pid_t box = ForkWaitingChild();
        if (write(pipeFds[1], &box, sizeof box) != sizeof box)
            _exit(3);
        kill(getpid(), SIGKILL);
    }
    pid_t box = 0;
    ASSERT_EQ(ssize_t(sizeof box), read(pipeFds[0], &box, sizeof box));
    int status = 0;
    waitpid(game, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    close(pipeFds[0]);
    close(pipeFds[1]);

    // Killed with the game, or ended at once when the game was gone before the child could ask
    // to be; never at the end of its own wait. (A child not yet scheduled when the game died still
    // holds the lock for that moment, so the next start is tried once it has ended.)
    int boxStatus = WaitForEnd(box);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_NE(-1, boxStatus) << "the box outlived the game";
    EXPECT_FALSE(WIFEXITED(boxStatus) && WEXITSTATUS(boxStatus) == 0);
    os::TInstanceLock next(dir.Path().string(), "/opt/game/brasswick");
    EXPECT_EQ(TResult::Acquired, next.Acquire());
}

// SIGTERM while a message box blocks the loop ends the box's process, so the box returns; the
// signal is kept for the event pump, once.
TEST(QuitSignals, EndAMessageBoxAndAreTakenOnce)
{
    os::InstallQuitSignals();
    while (os::TakeQuitSignal()) {
    }
    int status = 0;
    {
        os::TBlockingBox blocking;
        pid_t box = ForkWaitingChild();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        raise(SIGTERM);
        status = WaitForEnd(box);
    }
    ASSERT_NE(-1, status) << "the box was not ended";
    EXPECT_TRUE(WIFSIGNALED(status) || WIFEXITED(status));
    EXPECT_TRUE(os::QuitSignalled());
    EXPECT_TRUE(os::TakeQuitSignal());
    EXPECT_FALSE(os::TakeQuitSignal());

    // Without a box up, a forked child is left alone.
    pid_t other = ForkWaitingChild();
    raise(SIGTERM);
    EXPECT_EQ(-1, WaitForEnd(other));
    EXPECT_TRUE(os::TakeQuitSignal());
}
