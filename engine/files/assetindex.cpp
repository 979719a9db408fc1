#include "engine/files/assetindex.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "engine/files/archive.h"
#include "engine/files/configfile.h"
#include "engine/files/file.h"
#include "engine/files/memoryfile.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"

namespace {

constexpr long kMaxListFileSize = 100000;

std::map<TString, TString>& Index()
{
    static std::map<TString, TString> index;
    return index;
}

std::set<TString>& Hidden()
{
    static std::set<TString> hidden;
    return hidden;
}

TString Lower(TString text)
{
    text.ToLower();
    return text;
}

bool StartsWith(const TString& text, const TString& prefix)
{
    return text.Length() >= prefix.Length() &&
        std::memcmp(text.CStr(), prefix.CStr(), static_cast<size_t>(prefix.Length())) == 0;
}

void ApplyListTokens(char* text)
{
    const char* separators = " \t\n\r";
    for (char* token = std::strtok(text, separators); token; token = std::strtok(nullptr, separators)) {
        if (std::strcmp(token, "-*") == 0)
            Hidden().clear();
        else
            Hidden().insert(Lower(token));
    }
}

// The list file is read with the standard stream functions from the program folder: it must
// not depend on the index it shapes.
void ReadListFile(const char* name)
{
    std::FILE* stream = std::fopen(name, "rb");
    if (!stream)
        return;
    std::fseek(stream, 0, SEEK_END);
    long size = std::ftell(stream);
    std::fseek(stream, 0, SEEK_SET);
    if (size >= 1 && size < kMaxListFileSize) {
        std::vector<char> text(static_cast<size_t>(size) + 1, 0);
        size_t got = std::fread(text.data(), 1, static_cast<size_t>(size), stream);
        text[got] = 0;
        ApplyListTokens(text.data());
    }
    std::fclose(stream);
}

// The part of a key that a folder contributes when no prefix is given: the folder below
// "assets", with a "/".
TString KeyStem(const TString& lowerFolder)
{
    TString stem = StartsWith(lowerFolder, "assets") ? lowerFolder.Substr(7) : lowerFolder;
    if (!stem.IsEmpty())
        stem += '/';
    return stem;
}

}  // namespace

void BuildAssetIndex()
{
    ReadListFile(IsEnabled("firstpeek") ? "firstpeek.txt" : "final.txt");
    ScanAssetFolder("assets", "");
    if (GetConfig("activex", "") == "1")
        return;
    if (!FileUserFolder().IsEmpty())
        ScanAssetFolder(FileUserFolder(), "user:");
    if (!FileCommonFolder().IsEmpty())
        ScanAssetFolder(FileCommonFolder(), "common:");
}

// The folder is read once: its archives are mounted first, so that its loose files, indexed
// afterwards, replace archive entries with the same key.
void ScanAssetFolder(TString folder, TString prefix)
{
    std::vector<TFolderEntry> listing;
    if (!ReadFolder(folder.CStr(), listing))
        return;
    MountArchiveFolder(listing);
    // Keys are lower case; real paths keep the case the file system has.
    bool givenPrefix = !prefix.IsEmpty();
    TString keyPrefix = prefix == "." ? TString() : Lower(prefix);
    TString stem = givenPrefix ? TString() : KeyStem(Lower(folder));
    for (const auto& [name, isFolder] : listing) {
        TString lowerName = Lower(name);
        TString key = keyPrefix + stem + lowerName;
        if (Hidden().count(key))
            continue;
        if (keyPrefix.IsEmpty() && IsReservedAssetName(key)) {
            Log("ERROR: the asset %s/%s has a name reserved for the player's folders; skipped", folder.CStr(),
                name.CStr());
            continue;
        }
        TString path = folder + "/" + name;
        if (!isFolder)
            Index()[key] = path;
        else if (lowerName == ".svn")
            continue;
        else if (givenPrefix)
            ScanAssetFolder(path, keyPrefix + lowerName + "/");
        else
            ScanAssetFolder(path, "");
    }
}

bool AssetIndexFind(TString prefix, TString* cursor, bool recursive)
{
    prefix.ToLower();
    const std::map<TString, TString>& index = Index();
    auto it = index.lower_bound(cursor->IsEmpty() ? prefix : *cursor);
    if (it != index.end() && !cursor->IsEmpty() && it->first == *cursor)
        ++it;
    if (!recursive) {
        while (it != index.end() && StartsWith(it->first, prefix) &&
            it->first.FindChar('/', 0, prefix.Length() + 1) >= 0)
            ++it;
    }
    if (it == index.end() || !StartsWith(it->first, prefix))
        return false;
    *cursor = it->first;
    return true;
}

bool IsReservedAssetName(const TString& key)
{
    for (const char* prefix : {"::", "user:", "common:", "desktop:"}) {
        if (StartsWith(key, prefix))
            return true;
    }
    return false;
}

bool IsAssetVisible(TString name)
{
    return Hidden().count(name) == 0;
}

void AssetIndexAdd(TString name, const void* block, int length)
{
    name.ToLower();
    if (name.IsEmpty())
        return;  // an empty key would stall every enumeration of the index
    if (block)
        Index()[name] = TMemoryFile::MakePath(block, length);
    else
        Index().erase(name);
}

TString AssetIndexLookup(const TString& key)
{
    auto it = Index().find(key);
    return it == Index().end() ? TString() : it->second;
}

void AssetIndexSet(const TString& key, const TString& realPath)
{
    Index()[key] = realPath;
}

bool AssetIndexIsHidden(const TString& key)
{
    return Hidden().count(key) != 0;
}

void AssetIndexReset()
{
    Index().clear();
    Hidden().clear();
    ArchiveTableReset();
    ForgetRefusedConfigFiles();
}
