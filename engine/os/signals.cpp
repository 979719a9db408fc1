#include "engine/os/signals.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace os {
namespace {

constexpr int kGuardedFds = 8;
// A logout or shutdown (SIGTERM), Ctrl+C (SIGINT), the terminal or session closing (SIGHUP).
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// What the game's process and a child it forks both see: the child writes its process id here
// while a message box is up, and finds the quit flag set when the signal came before it could.
struct TSharedState
{
    std::atomic<int> quitSignals{0};
    std::atomic<bool> boxShowing{false};
    std::atomic<pid_t> boxChild{0};
};

TSharedState* gShared = nullptr;
std::atomic<int> gTakenSignals{0};
std::atomic<int> gGuardedFds[kGuardedFds];
pid_t gForkingPid = 0;  // set before each fork, so the child knows whose end ends it

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "a signal handler and a forked child may use only lock-free atomics");

TSharedState* Shared()
{
    if (gShared)
        return gShared;
    void* page = mmap(nullptr, sizeof(TSharedState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    // Without a shared page a forked box cannot be reached; the game still quits once it closes.
    static TSharedState fallback;
    gShared = page == MAP_FAILED ? &fallback : new (page) TSharedState;
    return gShared;
}

// Runs in the signal handler: only atomics and system calls.
void OnQuitSignal(int)
{
    TSharedState* shared = gShared;
    shared->quitSignals.fetch_add(1);
    pid_t box = shared->boxChild.load();
    if (shared->boxShowing.load() && box > 0)
        kill(box, SIGTERM);
}

// Runs in a child right after fork, before it goes on with what its parent was doing: only
// system calls. The child must not hold the game's lock past the game, nor outlive it, and a quit
// signal must end it rather than be caught by the game's handler.
void OnForkInChild()
{
    for (std::atomic<int>& slot : gGuardedFds) {
        int fd = slot.exchange(-1);
        if (fd >= 0)
            close(fd);
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != gForkingPid)
        _exit(1);  // the game ended before the line above took effect
    for (int number : kQuitSignals)
        signal(number, SIG_DFL);
    TSharedState* shared = gShared;
    if (!shared || !shared->boxShowing.load())
        return;
    shared->boxChild.store(getpid());
    if (shared->quitSignals.load() > 0)
        _exit(1);
}

void OnForkInParent()
{
    gForkingPid = getpid();
}

void InstallHandler(int number)
{
    struct sigaction previous = {};
    if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
        return;
    struct sigaction action = {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

void InstallForkGuard()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (std::atomic<int>& slot : gGuardedFds)
        slot.store(-1);
    Shared();
    pthread_atfork(&OnForkInParent, nullptr, &OnForkInChild);
}

} // namespace

void InstallQuitSignals()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    InstallForkGuard();
    // SDL would otherwise put its own handlers in place when its events start, and those only
    // queue a quit event that a blocked loop never reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    for (int number : kQuitSignals)
        InstallHandler(number);
}

bool QuitSignalled()
{
    return gShared && gShared->quitSignals.load() > 0;
}

bool TakeQuitSignal()
{
    if (!gShared)
        return false;
    int taken = gTakenSignals.load();
    if (gShared->quitSignals.load() <= taken)
        return false;
    gTakenSignals.store(taken + 1);
    return true;
}

void KeepFromForkedChildren(int fd)
{
    InstallForkGuard();
    for (std::atomic<int>& slot : gGuardedFds) {
        int empty = -1;
        if (slot.compare_exchange_strong(empty, fd))
            return;
    }
}

void ForgetForForkedChildren(int fd)
{
    for (std::atomic<int>& slot : gGuardedFds) {
        int held = fd;
        if (slot.compare_exchange_strong(held, -1))
            return;
    }
}

TBlockingBox::TBlockingBox()
{
    TSharedState* shared = Shared();
    shared->boxChild.store(0);
    shared->boxShowing.store(true);
}

TBlockingBox::~TBlockingBox()
{
    gShared->boxShowing.store(false);
    gShared->boxChild.store(0);
}

} // namespace os
