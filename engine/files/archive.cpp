#include "engine/files/archive.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/os/fs.h"
#include "engine/system/log.h"

namespace {

std::vector<TFileMapHandler>& ArchiveTable()
{
    static std::vector<TFileMapHandler> table;
    return table;
}

bool ReadInt32(TFile& file, int32_t& value)
{
    unsigned char bytes[4];
    if (file.Read(bytes, 4) != 4)
        return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
        static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool ReadEntryName(TFile& file, TString& name)
{
    unsigned char length;
    if (file.Read(&length, 1) != 1)
        return false;
    char text[256];
    if (file.Read(text, length) != length)
        return false;
    name = TString(text, length);
    return true;
}

// Entries left out of the index, by lower-case name, with the archive that held them: a file
// that is missing because of one is reported under the archive's name.
std::map<TString, TString>& SkippedEntries()
{
    static std::map<TString, TString> skipped;
    return skipped;
}

// Archives whose directory is damaged, in mounting order: which files they held is not known, so
// a missing file is reported under the first of them.
std::vector<TString>& DamagedArchives()
{
    static std::vector<TString> damaged;
    return damaged;
}

// An archive's name as the player knows it: below the program folder, without the "::".
TString ShownName(const TString& archive)
{
    return archive.Substr(0, 2) == "::" ? archive.Substr(2) : archive;
}

void NoteDamagedDirectory(const TString& archive, const TString& what)
{
    Log("ERROR: archive %s: %s; its files are missing from the game", ShownName(archive).CStr(), what.CStr());
    DamagedArchives().push_back(ShownName(archive));
}

// Only the first few skipped entries of an archive get a line each; a directory of a million
// of them must not fill the log.
constexpr int kLoggedSkips = 8;

// Why an entry cannot go into the index, or null when it can.
const char* EntryFault(const TString& key, int32_t offset, int32_t length, long long archiveSize)
{
    if (offset < 0 || length < 0 || static_cast<long long>(offset) + length > archiveSize)
        return "does not lie inside the archive";
    if (IsReservedAssetName(key))
        return "would stand for a file of the player's folders";
    return nullptr;
}

// Reads the directory into the index. A directory that ends before its count, or counts fewer
// than no entries, is damaged: the reading stops, since nothing after that point can be trusted.
// A single entry that cannot be used (its data outside the file, a name reserved for the player's
// folders) is skipped alone, since the directory around it is still well formed.
void ReadDirectory(TFile& file, int number, const TString& archive)
{
    int32_t count;
    if (!ReadInt32(file, count)) {
        NoteDamagedDirectory(archive, "the file ends before its directory");
        return;
    }
    if (count < 0) {
        NoteDamagedDirectory(archive, TString::Format("its directory is damaged (it counts %d entries)", count));
        return;
    }
    TString shown = ShownName(archive);
    long long archiveSize = file.Size();
    int skipped = 0;
    for (int32_t i = 0; i < count; ++i) {
        TString name;
        int32_t offset, length;
        if (!ReadEntryName(file, name) || !ReadInt32(file, offset) || !ReadInt32(file, length)) {
            NoteDamagedDirectory(archive, TString::Format("the directory ends after %d of its %d entries", i, count));
            break;
        }
        // A nameless entry would be an empty key, which an enumeration of the index could never
        // step past.
        if (name.IsEmpty()) {
            Log("ERROR: archive %s: entry %d has no name; skipped", shown.CStr(), i);
            continue;
        }
        TString key = name;
        key.ToLower();
        if (const char* fault = EntryFault(key, offset, length, archiveSize)) {
            if (skipped++ < kLoggedSkips)
                Log("ERROR: archive %s: entry %s (offset %d, length %d) %s; skipped", shown.CStr(),
                    name.CStr(), offset, length, fault);
            SkippedEntries()[key] = shown;
            continue;
        }
        AssetIndexSet(key, TString::Format("@%d:%ld,%ld", number, static_cast<long>(offset),
                               static_cast<long>(length)));
    }
    if (skipped > kLoggedSkips)
        Log("ERROR: archive %s: %d entries in all were skipped", shown.CStr(), skipped);
}

}  // namespace

TFileMapData::TFileMapData() : mMapping(new OsFileMapping) {}

TFileMapData::~TFileMapData() = default;

bool TFileMapData::Open(TString name)
{
    Close();
    if (name.Substr(0, 2) == "::")
        name = name.Substr(2);
    TString full = GetFullPath(name.CStr());
    return !full.IsEmpty() && mMapping->Open(full.CStr());
}

void TFileMapData::Close()
{
    mMapping->Close();
}

const unsigned char* TFileMapData::View() const
{
    return mMapping->View();
}

int TFileMapData::Size() const
{
    return static_cast<int>(mMapping->Size());
}

TFileMapHandler::TFileMapHandler() : mData(std::make_shared<TFileMapData>()) {}

bool TFileMapHandler::Open(TString name)
{
    mName = name;
    return mData->Open(name);
}

void TFileMapHandler::Close()
{
    mData = std::make_shared<TFileMapData>();
}

void MountArchiveFolder(const std::vector<TFolderEntry>& listing)
{
    for (const TFolderEntry& entry : listing) {
        if (!entry.isFolder && entry.name.Find(".qxp") >= 0)
            MountArchive("::assets/" + entry.name);
    }
}

void MountArchive(TString name)
{
    std::vector<TFileMapHandler>& table = ArchiveTable();
    int number = static_cast<int>(table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].Name() == name) {
            number = static_cast<int>(i);
            table[i].Close();  // the old mapping goes now
            break;
        }
    }
    std::vector<TString>& damaged = DamagedArchives();
    damaged.erase(std::remove(damaged.begin(), damaged.end(), ShownName(name)), damaged.end());
    TFile file;
    if (!file.Open(name, kFileRead))
        return;
    char magic[4] = {'X', 'X', 'X', 'X'};
    file.Read(magic, 4);
    if (std::memcmp(magic, "QXPK", 4) != 0)
        return;
    ReadDirectory(file, number, name);

    TFileMapHandler handler;
    if (!handler.Open(name))
        Log("Failed to open flat file %s", name.CStr());
    if (number == static_cast<int>(table.size()))
        table.push_back(handler);
    else
        table[static_cast<size_t>(number)] = handler;
}

const TFileMapData* ArchiveData(int number)
{
    std::vector<TFileMapHandler>& table = ArchiveTable();
    if (number < 0 || static_cast<size_t>(number) >= table.size())
        return nullptr;
    return &table[static_cast<size_t>(number)].Data();
}

void ArchiveTableReset()
{
    ArchiveTable().clear();
    SkippedEntries().clear();
    DamagedArchives().clear();
}

TString DataFileSource(TString name)
{
    if (name.Substr(0, 2) == "::")
        return name.Substr(2);
    TString key = name;
    key.ToLower();
    TString path = AssetIndexLookup(key.Substr(0, 7) == "assets/" ? key.Substr(7) : key);
    if (path.IsEmpty() || path.At(0) == '&')
        return name;
    if (path.At(0) != '@')
        return path;
    size_t number = static_cast<size_t>(std::atoi(path.CStr() + 1));
    return number < ArchiveTable().size() ? ShownName(ArchiveTable()[number].Name()) : name;
}

TString MissingFileSource(TString name)
{
    TString key = name;
    key.ToLower();
    if (key.Substr(0, 7) == "assets/")
        key = key.Substr(7);
    if (!AssetIndexLookup(key).IsEmpty())
        return name;
    auto it = SkippedEntries().find(key);
    if (it != SkippedEntries().end())
        return it->second;
    return DamagedArchives().empty() ? name : DamagedArchives().front();
}
