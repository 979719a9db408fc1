#include "engine/os/folders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The data folders hold what is the user's alone.
constexpr mode_t kOwnerOnly = 0700;

// A variable that is set but empty counts as unset, as the XDG rules say.
std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return (value && *value) ? std::string(value) : fallback;
}

std::string HomeFolder()
{
    return EnvOr("HOME", "");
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
    return StripTrailingSlash(EnvOr("XDG_DATA_HOME", fallback));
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
    return StripTrailingSlash(EnvOr("XDG_DESKTOP_DIR", fallback));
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
