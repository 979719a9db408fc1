#include "engine/os/secretfile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

std::string ReadSecret(const std::string& path, size_t size)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    struct stat info {};
    std::string secret(size, '\0');
    bool valid = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
        static_cast<size_t>(info.st_size) == size && read(fd, secret.data(), size) == static_cast<ssize_t>(size);
    close(fd);
    return valid ? secret : std::string();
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
// secret another process made first is never replaced.
void CreateSecret(const std::string& path, size_t size)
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
    if (written)
        link(temp.c_str(), path.c_str());
    unlink(temp.c_str());
}

}  // namespace

std::string LoadOrCreateSecret(const std::string& path, size_t size)
{
    std::string secret = ReadSecret(path, size);
    if (!secret.empty() || access(path.c_str(), F_OK) == 0)
        return secret;
    CreateSecret(path, size);
    return ReadSecret(path, size);
}

}  // namespace os
