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
        (info.st_mode & (S_IRWXG | S_IRWXO)) == 0 && static_cast<size_t>(info.st_size) == size &&
        read(fd, secret.data(), size) == static_cast<ssize_t>(size);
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

std::string LoadOrCreateSecret(const std::string& path, size_t size, bool* replaced)
{
    std::string secret = ReadSecret(path, size);
    struct stat info {};
    bool refused = secret.empty() && lstat(path.c_str(), &info) == 0;
    if (replaced)
        *replaced = refused;
    if (!secret.empty())
        return secret;
    CreateSecret(path, size, refused);
    return ReadSecret(path, size);
}

}  // namespace os
