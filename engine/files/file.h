#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/base/string.h"

class OsFolderEnum;

// The file layer. A caller names a file by a logical name:
//   config/items.xml          found through the asset index only
//   ::assets/settings.xml     a path relative to the program folder, bypassing the index
//   user:, common:, desktop:  a path below one of the data folders
//   assets/config/items.xml   the same as config/items.xml
// ResolvePath turns it into a real path, and TFile opens that through a disk file, a view into a
// mounted archive ("@...") or a registered memory block ("&...").

// Open modes, the same for every kind of file data.
enum TFileMode {
    kFileRead = 0,        // untranslated
    kFileReadText = 1,    // carriage returns before line feeds are dropped
    kFileWrite = 2,
    kFileWriteText = 3,
    kFileAppend = 4,
    kFileAppendText = 5,
};

// Seek origins.
enum TFileSeek {
    kFileSeekCurrent = 0,
    kFileSeekStart = 1,
    kFileSeekEnd = 2,
};

inline bool IsFileReadMode(int mode)
{
    return mode == kFileRead || mode == kFileReadText;
}

// What a handle reads from: a disk file, an archive view or a memory block.
class TFileData {
public:
    virtual ~TFileData() = default;
    virtual bool Open(TString path, int mode) = 0;
    // False when what was written did not reach its place (read-only data always closes).
    virtual bool Close() = 0;
    virtual void Unget() = 0;  // steps back over the last byte read
    virtual void Seek(int offset, int whence) = 0;
    virtual int Size() = 0;
    virtual int Tell() = 0;
    virtual int Read(void* buffer, int count) = 0;
    virtual int Write(const void* buffer, int count) = 0;
    virtual bool Eof() = 0;
};

// A handle owning its file data; every operation on a closed handle gives a neutral value.
class TFile {
public:
    TFile() = default;
    ~TFile();
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    bool Open(TString name, int mode);
    bool Close();
    bool IsOpen() const { return mData != nullptr; }
    int Read(void* buffer, int count);
    int Write(const void* buffer, int count);
    void Seek(int offset, int whence);
    int Size();
    int Tell();
    bool Eof();
    void Unget();

private:
    TFileData* mData = nullptr;
};

// Stream-style functions over a handle. Except for FileOpen, FileClose and FileExists, the
// handle must not be null.
TFile* FileOpen(const char* name, int mode);
// False when the data written through the handle was not saved whole (or there is no handle).
bool FileClose(TFile* file);
int FileRead(TFile* file, void* buffer, int count);
int FileWrite(TFile* file, const void* buffer, int count);
void FileSeek(TFile* file, int offset, int whence);
int FileTell(TFile* file);
int FileSize(TFile* file);
int FileEof(TFile* file);
int FileGetc(TFile* file);  // 0 to 255, or -1 at the end
void FileUnget(TFile* file);
int FileIsClosed(TFile* file);
// Reads one line of at most size - 1 bytes, stopping after a line feed or carriage return, and
// terminates it. Returns a pointer to the terminating zero, or null when nothing was left to read;
// a last line without a line end is returned like any other.
char* FileGets(TFile* file, char* buffer, int size);
char* FileGets(char* buffer, int size, TFile* file);
bool FileExists(TString name);
// Why a file that is there cannot be opened for reading, in the system's words; empty when it can
// be, or when there is no such file. Tells a save that is missing from one the program may not read.
TString FileProblem(TString name);
// Renames a file on disk to its name with ".bad" added, or, when an earlier copy has that name,
// with ".bad.1", ".bad.2" and so on, so that a save this run could not read is kept whole beside
// every copy kept before. Returns the name the file now has (without its folder); empty when it
// could not be moved.
TString FileMoveAside(TString name);

// Writes a file whole in the place of the one at `name` in one step, as a write through FileOpen
// does, and hands back the file it took the place of (none when there was none). For a save that
// copies of the program may make at the same moment without taking turns: each sees what it
// replaced, and can keep what another copy saved in it. kUnsupported, nothing written, on a file
// system that cannot swap two files in one step (or for a name that is no file on disk).
enum class TFileSwap { kSwapped, kUnsupported, kFailed };
TFileSwap FileSwapIn(TString name, const void* bytes, int size, std::optional<std::string>& replaced);

// The real path of a logical name, or empty. With mustExist (the read modes) the file must be
// there; "user:", "common:" and "desktop:" names are remembered in the asset index.
TString ResolvePath(TString name, bool mustExist);

// The data folders name resolution joins "user:", "common:" and "desktop:" names to. Set by the
// platform object at start-up; each may be empty.
void SetFileFolders(TString user, TString common, TString desktop);
TString FileUserFolder();
TString FileCommonFolder();
TString FileDesktopFolder();

// The absolute form of a path; empty when that fails.
TString GetFullPath(const char* name);

// Copies the desktop folder (created when missing) into the buffer. -1 when the buffer is null or
// no desktop folder is known, the needed length when the path and a trailing "/" do not fit, else 0.
int GetDesktopFolder(char* buffer, int size);

// Builds "<data home>/[publisher/]name/" (with "common/" after the name when `common` is set),
// creating the folders. The publisher level is used only when the setting "publisher" holds a
// single plain folder name. -1 when the name or the buffer is null or no data home is known, the
// needed length when the path and its terminating zero do not fit, else 0.
int GetAppDataFolder(bool common, const char* name, char* buffer, int size);

// Enumerates one folder's entries other than "." and "..". Without a flag pointer, folders are
// skipped. Closes itself at the end and on destruction.
class TFindFile {
public:
    TFindFile();
    ~TFindFile();
    TFindFile(const TFindFile&) = delete;
    TFindFile& operator=(const TFindFile&) = delete;

    bool Open(const char* folder);
    bool Next(TString& name, bool* isFolder);

private:
    OsFolderEnum* mEnum;
};

struct TFolderEntry {
    TString name;
    bool isFolder = false;
};

// A folder's entries other than "." and "..", read in one pass; false when it cannot be opened.
bool ReadFolder(const char* folder, std::vector<TFolderEntry>& entries);
