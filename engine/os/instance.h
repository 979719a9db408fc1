#pragma once

#include <string>

namespace os {

// One running copy per program path: an exclusive lock file, and beside it a Unix socket on
// which the running copy hears a second start ask it to come to the front.
class TInstanceLock
{
public:
    enum class TResult
    {
        Acquired,     // this is the first copy; it now listens for raise requests
        AlreadyRunning,
        Failed,       // no lock could be had or checked (the caller runs without one)
    };

    // `folder` holds the lock and socket (the user's runtime folder in normal use); without one no
    // lock can be had.
    TInstanceLock(std::string folder, const std::string& programPath);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    TResult Acquire();

    // Second copy: asks the first to raise its window. True when the request was delivered.
    bool RequestRaise() const;

    // First copy: true once per raise request that arrived since the last call; never blocks.
    bool PollRaiseRequest();

    const std::string& LockPath() const { return mLockPath; }
    const std::string& SocketPath() const { return mSocketPath; }

    // $XDG_RUNTIME_DIR, else $TMPDIR, each only when it is an absolute path to a folder nobody but
    // the user may write in; else the user's data folder (made when missing). Never a shared
    // folder such as /tmp, where the names, known in advance, could be taken by someone else.
    // Empty when there is none.
    static std::string DefaultFolder();
    // The name both copies derive from the program path.
    static std::string InstanceName(const std::string& programPath);

private:
    bool Listen();

    std::string mLockPath;
    std::string mSocketPath;
    int mLockFd = -1;
    int mListenFd = -1;
};

} // namespace os
