#include "engine/os/folders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The data folders hold what is the user's alone.
constexpr mode_t kOwnerOnly = 0700;

// A variable that is unset, empty or relative counts as unset, as the XDG rules say: a relative
// one would name a folder below wherever the game happened to be started.
std::string AbsoluteEnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return (value && value[0] == '/') ? std::string(value) : fallback;
}

// The home folder of the user's account, for a process started without HOME (a service, a job
// started with an emptied environment).
std::string AccountHomeFolder()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/')
        return std::string();
    return found->pw_dir;
}

std::string HomeFolder()
{
    return AbsoluteEnvOr("HOME", AccountHomeFolder());
}

std::string StripTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

OsFolderPrivacy KeepPrivate(int folder)
{
    struct stat info;
    if (fstat(folder, &info) != 0)
        return OsFolderPrivacy::kFailed;
    if (info.st_uid != geteuid())
        return OsFolderPrivacy::kNotOwned;
    if ((info.st_mode & 07777) == kOwnerOnly)
        return OsFolderPrivacy::kAlready;
    return fchmod(folder, kOwnerOnly) == 0 ? OsFolderPrivacy::kMadePrivate : OsFolderPrivacy::kFailed;
}

}  // namespace

std::string OsDataHomeFolder()
{
    std::string home = HomeFolder();
    std::string fallback = home.empty() ? std::string() : home + "/.local/share";
    return StripTrailingSlash(AbsoluteEnvOr("XDG_DATA_HOME", fallback));
}

std::string OsUserDataFolder()
{
    std::string base = OsDataHomeFolder();
    return base.empty() ? base : base + "/brasswick";
}

std::string OsCommonDataFolder()
{
    std::string user = OsUserDataFolder();
    return user.empty() ? user : user + "/common";
}

std::string OsDesktopFolder()
{
    std::string home = HomeFolder();
    std::string fallback = home.empty() ? std::string() : home + "/Desktop";
    return StripTrailingSlash(AbsoluteEnvOr("XDG_DESKTOP_DIR", fallback));
}

bool OsCreateFolderTree(const std::string& path)
{
    if (path.empty())
        return false;
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), kOwnerOnly);  // an existing level fails harmlessly
    if (mkdir(path.c_str(), kOwnerOnly) != 0 && errno != EEXIST)
        return false;
    return IsFolder(path);
}

bool OsOnlyUserWrites(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
        (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

OsFolderPrivacy OsKeepFolderPrivate(const std::string& path)
{
    // Opened once and changed through that handle, so the folder looked at is the one changed.
    int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return OsFolderPrivacy::kFailed;
    OsFolderPrivacy result = KeepPrivate(folder);
    close(folder);
    return result;
}
