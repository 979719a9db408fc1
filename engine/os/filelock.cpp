#include "engine/os/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace os {
namespace {

// A holder keeps the lock for the few milliseconds of a save: a short poll wastes little.
constexpr int kPollMs = 2;

} // namespace

TFileLock::~TFileLock()
{
    Release();
}

bool TFileLock::Acquire(const std::string& path, int waitMs)
{
    Release();
    mProblem.clear();
    // A link at the name is not followed: the lock would otherwise make a file wherever it points.
    mFd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mFd < 0)
        return Fail(std::strerror(errno));
    struct stat info {};
    if (fstat(mFd, &info) != 0 || !S_ISREG(info.st_mode))
        return Fail("it is not a plain file");
    // flock waits without a time limit: the lock is asked for again, without waiting, until the
    // deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (flock(mFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Fail(std::strerror(errno));
        if (std::chrono::steady_clock::now() >= deadline)
            return Fail("another process held it for " + std::to_string(waitMs) + " ms");
        usleep(kPollMs * 1000);
    }
    return true;
}

void TFileLock::Release()
{
    if (mFd >= 0)
        close(mFd);  // lets the lock go
    mFd = -1;
}

bool TFileLock::Fail(const std::string& problem)
{
    Release();
    mProblem = problem;
    return false;
}

} // namespace os
