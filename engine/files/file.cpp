#include "engine/files/file.h"

#include <cstdio>
#include <string>

#include "engine/files/assetindex.h"
#include "engine/files/diskfiledata.h"
#include "engine/files/flatfilemap.h"
#include "engine/files/memoryfile.h"
#include "engine/os/fs.h"

namespace {

// Copies of damaged saves kept beside one file; past that the file is no longer written over.
constexpr int kMaxKeptCopies = 999;

// Creates the missing folders of a path that is about to be written. Below the user or common
// folder that folder and the levels under it are made; elsewhere every level from the first.
void CreateFoldersFor(const TString& path)
{
    int from = 1;
    for (const TString& root : {FileUserFolder(), FileCommonFolder()}) {
        if (!root.IsEmpty() && path.Substr(0, root.Length()) == root && path.At(root.Length()) == '/') {
            from = root.Length();
            break;
        }
    }
    for (int slash = path.FindChar('/', 0, from); slash > 0; slash = path.FindChar('/', 0, slash + 1)) {
        TString folder = path.Substr(0, slash);
        if (!OsCanReadWrite(folder.CStr()))
            OsMakeFolder(folder.CStr());  // errors show up when the file itself is opened
    }
}

// The path on disk of a logical name that need not exist; empty for archive entries and memory
// blocks.
TString DiskPath(const TString& name)
{
    TString path = ResolvePath(name, false);
    return path.At(0) == '@' || path.At(0) == '&' ? TString() : path;
}

TFileData* NewFileData(const TString& path)
{
    switch (path.At(0)) {
    case '@': return new TFlatFileMap;
    case '&': return new TMemoryFile;
    default: return new TDiskFileData;
    }
}

}  // namespace

TFile::~TFile()
{
    Close();
}

bool TFile::Open(TString name, int mode)
{
    Close();
    TString path = ResolvePath(name, IsFileReadMode(mode));
    if (path.IsEmpty())
        return false;
    bool onDisk = path.At(0) != '@' && path.At(0) != '&';
    if (onDisk && !IsFileReadMode(mode))
        CreateFoldersFor(path);
    TFileData* data = NewFileData(path);
    if (!data->Open(path, mode)) {
        delete data;
        return false;
    }
    mData = data;
    return true;
}

bool TFile::Close()
{
    bool closed = !mData || mData->Close();
    delete mData;
    mData = nullptr;
    return closed;
}

int TFile::Read(void* buffer, int count)
{
    return mData ? mData->Read(buffer, count) : 0;
}

int TFile::Write(const void* buffer, int count)
{
    return mData ? mData->Write(buffer, count) : 0;
}

void TFile::Seek(int offset, int whence)
{
    if (mData)
        mData->Seek(offset, whence);
}

int TFile::Size()
{
    return mData ? mData->Size() : 0;
}

int TFile::Tell()
{
    return mData ? mData->Tell() : -1;
}

bool TFile::Eof()
{
    return mData ? mData->Eof() : true;
}

void TFile::Unget()
{
    if (mData)
        mData->Unget();
}

TFile* FileOpen(const char* name, int mode)
{
    TFile* file = new TFile;
    if (!file->Open(name, mode)) {
        delete file;
        return nullptr;
    }
    return file;
}

bool FileClose(TFile* file)
{
    bool closed = file && file->Close();
    delete file;
    return closed;
}

int FileRead(TFile* file, void* buffer, int count)
{
    return file->Read(buffer, count);
}

int FileWrite(TFile* file, const void* buffer, int count)
{
    return file->Write(buffer, count);
}

void FileSeek(TFile* file, int offset, int whence)
{
    file->Seek(offset, whence);
}

int FileTell(TFile* file)
{
    return file->Tell();
}

int FileSize(TFile* file)
{
    return file->Size();
}

int FileEof(TFile* file)
{
    return file->Eof() ? 1 : 0;
}

int FileGetc(TFile* file)
{
    if (file->Eof())
        return -1;
    unsigned char byte;
    return file->Read(&byte, 1) == 1 ? byte : -1;
}

void FileUnget(TFile* file)
{
    file->Unget();
}

int FileIsClosed(TFile* file)
{
    return file->IsOpen() ? 0 : 1;
}

char* FileGets(TFile* file, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return nullptr;
    int stored = 0;
    while (stored < size - 1) {
        unsigned char byte;
        if (file->Read(&byte, 1) != 1)
            break;
        buffer[stored++] = static_cast<char>(byte);
        if (byte == '\n' || byte == '\r')
            break;
    }
    buffer[stored] = 0;
    // Only a call that found nothing at all reports the end; a last line without a line end
    // is handed out like every other line.
    if (stored == 0 && file->Eof())
        return nullptr;
    return buffer + stored;
}

char* FileGets(char* buffer, int size, TFile* file)
{
    return FileGets(file, buffer, size);
}

bool FileExists(TString name)
{
    return !ResolvePath(name, true).IsEmpty();
}

TString FileProblem(TString name)
{
    TString path = DiskPath(name);
    return path.IsEmpty() ? TString() : TString(OsAccessProblem(path.CStr()).c_str());
}

TString FileMoveAside(TString name)
{
    TString path = DiskPath(name);
    if (path.IsEmpty())
        return TString();
    for (int number = 0; number <= kMaxKeptCopies; ++number) {
        TString kept = path + ".bad";
        if (number > 0)
            kept += TString::Format(".%d", number);
        switch (OsRenameToNew(path.CStr(), kept.CStr())) {
        case OsRenameResult::kDone: return kept.Substr(kept.FindChar('/', TString::kReverse, 0) + 1);
        case OsRenameResult::kTaken: continue;
        case OsRenameResult::kFailed: return TString();
        }
    }
    return TString();
}

namespace {

// Writes a file whole under `temp`, on the device before it takes another's place.
bool WriteTemporary(const std::string& temp, const void* bytes, int size)
{
    std::FILE* stream = OsCreateFile(temp.c_str());
    if (!stream)
        return false;
    bool written = size <= 0 || std::fwrite(bytes, 1, static_cast<size_t>(size), stream) == static_cast<size_t>(size);
    written = std::fflush(stream) == 0 && OsSyncStream(stream) && written;
    written = std::fclose(stream) == 0 && written;
    if (!written)
        OsRemoveFile(temp.c_str());
    return written;
}

std::string ReadWholeFile(const std::string& path)
{
    std::string data;
    std::FILE* stream = OsOpenFile(path.c_str());
    if (!stream)
        return data;
    char buffer[65536];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        data.append(buffer, read);
    std::fclose(stream);
    return data;
}

}  // namespace

TFileSwap FileSwapIn(TString name, const void* bytes, int size, std::optional<std::string>& replaced)
{
    const TString path = DiskPath(name);
    if (path.IsEmpty())  // archive entries and memory blocks are no files to swap
        return ResolvePath(name, false).IsEmpty() ? TFileSwap::kFailed : TFileSwap::kUnsupported;
    CreateFoldersFor(path);
    const std::string temp = OsTempPathFor(path.CStr());
    if (!WriteTemporary(temp, bytes, size))
        return TFileSwap::kFailed;
    // With no file there, the new one takes the free place; one made there meanwhile is swapped.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (OsExchange(temp.c_str(), path.CStr())) {
        case OsExchangeResult::kDone:
            replaced = ReadWholeFile(temp);
            OsRemoveFile(temp.c_str());
            return TFileSwap::kSwapped;
        case OsExchangeResult::kMissing:
            switch (OsRenameToNew(temp.c_str(), path.CStr())) {
            case OsRenameResult::kDone: replaced.reset(); return TFileSwap::kSwapped;
            case OsRenameResult::kTaken: continue;
            case OsRenameResult::kFailed: break;
            }
            break;
        case OsExchangeResult::kUnsupported:
            OsRemoveFile(temp.c_str());
            return TFileSwap::kUnsupported;
        case OsExchangeResult::kFailed: break;
        }
        break;
    }
    OsRemoveFile(temp.c_str());
    return TFileSwap::kFailed;
}

TFindFile::TFindFile() : mEnum(new OsFolderEnum) {}

TFindFile::~TFindFile()
{
    delete mEnum;
}

bool TFindFile::Open(const char* folder)
{
    std::string base = folder ? std::string(folder).substr(0, 255) : std::string();
    // A trailing separator is dropped rather than doubled.
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\'))
        base.pop_back();
    return mEnum->Open(base.empty() ? "." : base.c_str());
}

bool ReadFolder(const char* folder, std::vector<TFolderEntry>& entries)
{
    TFindFile find;
    if (!find.Open(folder))
        return false;
    TFolderEntry entry;
    while (find.Next(entry.name, &entry.isFolder))
        entries.push_back(entry);
    return true;
}

bool TFindFile::Next(TString& name, bool* isFolder)
{
    std::string entry;
    bool folder = false;
    while (mEnum->Next(entry, folder)) {
        if (folder && !isFolder)
            continue;
        if (isFolder)
            *isFolder = folder;
        name = entry.c_str();
        return true;
    }
    return false;
}
