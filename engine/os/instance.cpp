#include "engine/os/instance.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "engine/os/folders.h"
#include "engine/os/signals.h"

namespace os {
namespace {

constexpr char kRaiseRequest[] = "raise\n";

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Only a copy started by the same user may move our window.
bool SameUser(int fd)
{
    ucred peer;
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

} // namespace

std::string TInstanceLock::DefaultFolder()
{
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* folder = std::getenv(variable);
        if (folder && folder[0] == '/' && OsOnlyUserWrites(folder))
            return folder;
    }
    std::string data = OsUserDataFolder();
    return OsCreateFolderTree(data) && OsOnlyUserWrites(data) ? data : std::string();
}

// Lower-cased path, reduced to a fixed-length hash so that any path gives a socket name short
// enough for sockaddr_un, and two copies at different paths never share one.
std::string TInstanceLock::InstanceName(const std::string& programPath)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : programPath) {
        hash ^= uint64_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
        hash *= 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "ostrand-%016llx-%u", static_cast<unsigned long long>(hash),
                  unsigned(getuid()));
    return name;
}

TInstanceLock::TInstanceLock(std::string folder, const std::string& programPath)
{
    if (folder.empty())
        return;
    std::string base = folder + "/" + InstanceName(programPath);
    mLockPath = base + ".lock";
    mSocketPath = base + ".sock";
}

TInstanceLock::~TInstanceLock()
{
    if (mListenFd >= 0) {
        ForgetForForkedChildren(mListenFd);
        close(mListenFd);
        unlink(mSocketPath.c_str());
    }
    if (mLockFd >= 0) {
        ForgetForForkedChildren(mLockFd);
        close(mLockFd); // releases the lock; the file stays so a waiting start never races a delete
    }
}

TInstanceLock::TResult TInstanceLock::Acquire()
{
    if (mLockPath.empty())
        return TResult::Failed;
    // Where someone else could write, a link they put at the name would have the game make a file
    // wherever it points, and a file of theirs, locked, would keep the game from starting: a link
    // is not followed and only a plain file of the user's own is the lock.
    mLockFd = open(mLockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mLockFd < 0)
        return TResult::Failed;
    struct stat info;
    if (fstat(mLockFd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(mLockFd);
        mLockFd = -1;
        return TResult::Failed;
    }
    if (flock(mLockFd, LOCK_EX | LOCK_NB) != 0) {
        bool held = errno == EWOULDBLOCK;
        close(mLockFd);
        mLockFd = -1;
        return held ? TResult::AlreadyRunning : TResult::Failed;
    }
    // Closing the file on exec is not enough: a child forked without a new program would hold
    // the lock for as long as it lives.
    KeepFromForkedChildren(mLockFd);
    // The lock is ours, so a socket file left at the path belongs to a copy that died.
    unlink(mSocketPath.c_str());
    Listen();
    return TResult::Acquired;
}

bool TInstanceLock::Listen()
{
    sockaddr_un address;
    if (!FillAddress(mSocketPath, address))
        return false;
    mListenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (mListenFd < 0)
        return false;
    // Others cannot connect without write permission on the socket file, and every peer's user
    // is checked on accept as well (the temporary-folder fallback is shared).
    bool ok = bind(mListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              chmod(mSocketPath.c_str(), 0600) == 0 && listen(mListenFd, 4) == 0;
    if (!ok) {
        close(mListenFd);
        mListenFd = -1;
        return false;
    }
    KeepFromForkedChildren(mListenFd);
    return true;
}

bool TInstanceLock::RequestRaise() const
{
    sockaddr_un address;
    if (!FillAddress(mSocketPath, address))
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              send(fd, kRaiseRequest, sizeof kRaiseRequest - 1, MSG_NOSIGNAL) ==
                  ssize_t(sizeof kRaiseRequest - 1);
    close(fd);
    return ok;
}

bool TInstanceLock::PollRaiseRequest()
{
    if (mListenFd < 0)
        return false;
    // Asked on every look at the message queue: a readiness check is much cheaper than an accept
    // that finds no peer (the system makes and drops a socket for it).
    pollfd listening{mListenFd, POLLIN, 0};
    if (poll(&listening, 1, 0) <= 0)
        return false;
    for (;;) {
        int fd = accept4(mListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return false;
        if (!SameUser(fd)) {
            close(fd);
            continue;
        }
        // The peer wrote its request before connect returned on its side or shortly after;
        // a peer that sends nothing or anything else is ignored.
        char buffer[sizeof kRaiseRequest] = {};
        ssize_t got = -1;
        for (int tries = 0; tries < 50 && got < 0; ++tries) {
            got = recv(fd, buffer, sizeof buffer - 1, 0);
            if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                break;
            if (got < 0)
                usleep(1000);
        }
        close(fd);
        if (got == ssize_t(sizeof kRaiseRequest - 1) &&
            std::memcmp(buffer, kRaiseRequest, sizeof kRaiseRequest - 1) == 0)
            return true;
    }
}

} // namespace os
