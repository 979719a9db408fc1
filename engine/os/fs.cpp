/*
 * Wraps POSIX file calls for the engine's file layer: access checks, opening files to read,
 * folders and files made with owner-only modes, absolute paths, and renames that replace, exchange
 * or refuse to replace. File creation and appending share one helper that opens a descriptor at
 * mode 0600 and wraps it in a stream. OsFolderEnum and OsFileMapping each release their handle in
 * Close, which Open calls first and the destructor calls last, so one object can be reopened
 * without leaking.
 */
#include "engine/os/fs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool OsCanRead(const char* path)
{
    return path && access(path, R_OK) == 0;
}

bool OsCanReadWrite(const char* path)
{
    return path && access(path, R_OK | W_OK) == 0;
}

std::string OsAccessProblem(const char* path)
{
    struct stat info {};
    if (path && stat(path, &info) == 0 && S_ISDIR(info.st_mode))
        return "it is a folder";
    // errno here comes from the access call just made; ENOENT counts as no problem, since a file
    // can still be made there.
    if (!path || access(path, R_OK | W_OK) == 0 || errno == ENOENT)
        return std::string();
    return std::strerror(errno);
}

std::FILE* OsOpenFile(const char* path)
{
    std::FILE* stream = std::fopen(path, "rb");
    struct stat info {};
    // fopen can open a folder for reading, so fstat on the opened descriptor checks that same
    // object and turns a folder away.
    if (stream && (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode))) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

namespace {

constexpr mode_t kOwnerOnlyFolder = 0700;
constexpr mode_t kOwnerOnlyFile = 0600;

std::FILE* OpenOwnerOnly(const char* path, int flags, const char* mode)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | flags, kOwnerOnlyFile);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = fdopen(fd, mode);
    // When wrapping fails the descriptor is closed here, so no descriptor leaks on a null return.
    if (!stream)
        close(fd);
    return stream;
}

}  // namespace

bool OsMakeFolder(const char* path)
{
    return path && mkdir(path, kOwnerOnlyFolder) == 0;
}

std::FILE* OsCreateFile(const char* path)
{
    // Unlinking first lets O_EXCL succeed and gives the file a fresh 0600 mode; if something
    // appears at the name in between, the open fails and null is returned.
    unlink(path);
    return OpenOwnerOnly(path, O_EXCL, "wb");
}

std::FILE* OsAppendFile(const char* path)
{
    // An existing file keeps its own mode; 0600 applies only when the file is made.
    return OpenOwnerOnly(path, O_APPEND, "ab");
}

std::string OsFullPath(const char* path)
{
    if (!path)
        return std::string();
    if (path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return std::string();
    std::string full(cwd);
    // getcwd gives "/" for the root, so "a" becomes "/a" there and "/home/a" in "/home".
    if (full.back() != '/')
        full += '/';
    return full + path;
}

bool OsRename(const char* from, const char* to)
{
    return std::rename(from, to) == 0;
}

OsExchangeResult OsExchange(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0)
        return OsExchangeResult::kDone;
    if (errno == ENOENT)
        return OsExchangeResult::kMissing;
    // EINVAL or ENOSYS means the flag is not supported, which lets the caller fall back to a plain
    // rename.
    return errno == EINVAL || errno == ENOSYS ? OsExchangeResult::kUnsupported : OsExchangeResult::kFailed;
}

std::string OsTempPathFor(const char* path)
{
    // For "save.dat" in process 4242 this gives "save.dat.4242.tmp".
    return std::string(path) + "." + std::to_string(getpid()) + ".tmp";
}

OsRenameResult OsRenameToNew(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return OsRenameResult::kDone;
    if (errno == EEXIST)
        return OsRenameResult::kTaken;
    if (errno != EINVAL && errno != ENOSYS)
        return OsRenameResult::kFailed;
    // A file system without the one-step form: only this program writes in the folder, so a look
    // first is enough.
    struct stat info;
    // lstat, so a link at `to`, even a broken one, counts as taken.
    if (lstat(to, &info) == 0)
        return OsRenameResult::kTaken;
    return std::rename(from, to) == 0 ? OsRenameResult::kDone : OsRenameResult::kFailed;
}

bool OsRemoveFile(const char* path)
{
    return unlink(path) == 0;
}

bool OsSyncStream(std::FILE* stream)
{
    // Only the descriptor is synced: the stream must already be flushed with fflush.
    return fsync(fileno(stream)) == 0;
}

OsFolderEnum::~OsFolderEnum()
{
    Close();
}

bool OsFolderEnum::Open(const char* folder)
{
    Close();
    mDir = opendir(folder);
    mFolder = folder;
    return mDir != nullptr;
}

bool OsFolderEnum::Next(std::string& name, bool& isFolder)
{
    while (mDir) {
        dirent* entry = readdir(static_cast<DIR*>(mDir));
        if (!entry) {
            Close();
            return false;
        }
        std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..")
            continue;
        // d_type may be unknown, and for a link it describes the link itself, so stat follows the
        // full path; a broken link counts as not a folder.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info;
            isFolder = stat((mFolder + "/" + entryName).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        } else {
            isFolder = entry->d_type == DT_DIR;
        }
        name = entryName;
        return true;
    }
    return false;
}

void OsFolderEnum::Close()
{
    if (mDir)
        closedir(static_cast<DIR*>(mDir));
    mDir = nullptr;
}

OsFileMapping::~OsFileMapping()
{
    Close();
}

bool OsFileMapping::Open(const char* path)
{
    Close();
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // mmap refuses a zero length, so an empty file takes the other branch.
    if (ok && info.st_size > 0) {
        void* view = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ok = view != MAP_FAILED;
        if (ok) {
            mView = static_cast<const unsigned char*>(view);
            mSize = static_cast<size_t>(info.st_size);
        }
    } else {
        // An empty file cannot be mapped; a view of nothing still stands for it.
        static const unsigned char kNothing = 0;
        // mSize stays 0, so Close never unmaps this shared byte.
        mView = ok ? &kNothing : nullptr;
    }
    close(fd);  // the mapping keeps its own reference to the file
    return ok;
}

void OsFileMapping::Close()
{
    // The size test keeps the static empty view from being unmapped.
    if (mView && mSize)
        munmap(const_cast<unsigned char*>(mView), mSize);
    mView = nullptr;
    mSize = 0;
}
