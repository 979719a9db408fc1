#pragma once

#include <string>

namespace os {

// An advisory lock on a file of its own, for processes that agree to take turns: each holds it
// across work that must not interleave with another's (a save that reads its file again, merges
// and writes it). The file is only ever locked, never written, and it stays when the lock is let
// go, so that a process waiting for it never locks a file that another has just removed.
class TFileLock
{
public:
    TFileLock() = default;
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Takes the lock of the file at `path` (made when missing), waiting at most `waitMs` for
    // another holder to let it go. False when it was not had; Problem then says why.
    bool Acquire(const std::string& path, int waitMs);
    void Release();
    const std::string& Problem() const { return mProblem; }

private:
    bool Fail(const std::string& problem);

    int mFd = -1;
    std::string mProblem;
};

} // namespace os
