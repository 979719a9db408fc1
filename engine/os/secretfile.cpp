#include "engine/os/secretfile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace os {

namespace {

// Why the file at `path` keeps no secret of `size` bytes; empty when `secret` now holds it.
std::string ReadSecret(const std::string& path, size_t size, std::string& secret)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::string("it cannot be opened (") + std::strerror(errno) + ")";
    struct stat info {};
    std::string reason;
    secret.assign(size, '\0');
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        reason = "it is not a plain file";
    else if (info.st_uid != geteuid())
        reason = "it belongs to another user";
    else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        reason = "it could be read or written by other users";
    else if (static_cast<size_t>(info.st_size) != size)
        reason = "it holds " + std::to_string(info.st_size) + " bytes, not " + std::to_string(size) +
            " (it is damaged)";
    else if (read(fd, secret.data(), size) != static_cast<ssize_t>(size))
        reason = std::string("it cannot be read (") + std::strerror(errno) + ")";
    close(fd);
    if (!reason.empty())
        secret.clear();
    return reason;
}

bool RandomBytes(std::string& out)
{
    for (size_t at = 0; at < out.size();) {
        ssize_t got = getrandom(out.data() + at, out.size() - at, 0);
        if (got <= 0)
            return false;
        at += static_cast<size_t>(got);
    }
    return true;
}

// Written beside the final name and linked into place, so a reader never sees half a secret and a
// secret another process made first is never replaced; a refused one is renamed over.
void CreateSecret(const std::string& path, size_t size, bool replace)
{
    std::string secret(size, '\0');
    if (!RandomBytes(secret))
        return;
    std::string temp = path + ".new" + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    bool written = write(fd, secret.data(), size) == static_cast<ssize_t>(size) && fsync(fd) == 0;
    close(fd);
    if (written && replace)
        rename(temp.c_str(), path.c_str());
    else if (written)
        link(temp.c_str(), path.c_str());
    unlink(temp.c_str());
}

}  // namespace

std::string LoadOrCreateSecret(const std::string& path, size_t size, std::string* refusal)
{
    std::string secret;
    std::string reason = ReadSecret(path, size, secret);
    struct stat info {};
    bool refused = !reason.empty() && lstat(path.c_str(), &info) == 0;
    if (refusal)
        *refusal = refused ? reason : std::string();
    if (!secret.empty())
        return secret;
    CreateSecret(path, size, refused);
    ReadSecret(path, size, secret);
    return secret;
}

}  // namespace os
