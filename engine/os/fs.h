#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// POSIX file-system calls behind the engine's file layer: access tests, folders, enumeration,
// read-only mappings and the rename that makes a saved file appear whole.

bool OsCanRead(const char* path);
bool OsCanReadWrite(const char* path);
// Why something that stands at the path cannot be read and written as a file, in the system's
// words ("it is a folder" for a folder); empty when it can be, or when nothing stands there.
std::string OsAccessProblem(const char* path);

// A file to read; null for a folder, which the system would open but never read.
std::FILE* OsOpenFile(const char* path);

// What the game keeps is its user's alone: the folders and files made here are open to their
// owner only (0700 and 0600; a umask can take bits away but never add any).

// One folder level; false when it could not be made (an existing folder also gives false).
bool OsMakeFolder(const char* path);

// A new file to write, in place of any file of that name (whose mode would otherwise stay).
std::FILE* OsCreateFile(const char* path);
// A file to append to, made when missing.
std::FILE* OsAppendFile(const char* path);

// The absolute form of a path, made from the current folder without resolving links; empty when
// the current folder is unknown.
std::string OsFullPath(const char* path);

// Replaces `to` by `from` in one step.
bool OsRename(const char* from, const char* to);
// Puts `from` in the place of `to` and what stood at `to` in the place of `from`, in one step, so
// that the file replaced can still be read. kMissing when nothing stands at `to`; kUnsupported on a
// file system without the one-step exchange.
enum class OsExchangeResult { kDone, kMissing, kUnsupported, kFailed };
OsExchangeResult OsExchange(const char* from, const char* to);
// The name a file that will replace the one at `path` is written under first: this process's own,
// so that copies of the program saving one file at once never write into each other's.
std::string OsTempPathFor(const char* path);
// Renames `from` to `to` only when nothing stands at `to` yet, in one step where the file system
// allows it, so that a file kept there is never replaced.
enum class OsRenameResult { kDone, kTaken, kFailed };
OsRenameResult OsRenameToNew(const char* from, const char* to);
bool OsRemoveFile(const char* path);

// Flushes a stream's data to the device before the file is renamed into place.
bool OsSyncStream(std::FILE* stream);

// Enumerates the entries of one folder, "." and ".." left out. Closes itself at the end.
class OsFolderEnum {
public:
    OsFolderEnum() = default;
    ~OsFolderEnum();
    OsFolderEnum(const OsFolderEnum&) = delete;
    OsFolderEnum& operator=(const OsFolderEnum&) = delete;

    bool Open(const char* folder);
    // The next entry's name and whether it is a folder; false at the end.
    bool Next(std::string& name, bool& isFolder);
    void Close();

private:
    void* mDir = nullptr;
    std::string mFolder;
};

// A read-only mapping of a whole file.
class OsFileMapping {
public:
    OsFileMapping() = default;
    ~OsFileMapping();
    OsFileMapping(const OsFileMapping&) = delete;
    OsFileMapping& operator=(const OsFileMapping&) = delete;

    bool Open(const char* path);
    void Close();
    const unsigned char* View() const { return mView; }
    size_t Size() const { return mSize; }

private:
    const unsigned char* mView = nullptr;
    size_t mSize = 0;
};
