// Name resolution and the data folders of the file layer.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/os/folders.h"
#include "engine/os/fs.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"

namespace {

TString gUserFolder;
TString gCommonFolder;
TString gDesktopFolder;

bool StartsWith(const TString& text, const char* prefix)
{
    int length = static_cast<int>(std::strlen(prefix));
    return text.Length() >= length && std::memcmp(text.CStr(), prefix, static_cast<size_t>(length)) == 0;
}

// The file system keeps case, while logical names are compared in lower case: a path is tried as
// the caller wrote it first, then in the lower-case form the name had on Windows.
TString ExistingPath(const TString& folder, const TString& rest, bool (*test)(const char*))
{
    TString asWritten = folder + rest;
    if (test(asWritten.CStr()))
        return asWritten;
    TString lower = rest;
    lower.ToLower();
    TString lowered = folder + lower;
    return test(lowered.CStr()) ? lowered : TString();
}

// Names come from scripts and data files too, so the rest of a "::", "user:", "common:" or
// "desktop:" name must stay below its folder: no absolute path, no ".." segment.
bool StaysInside(const TString& name, int prefixLength)
{
    std::string_view rest(name.CStr() + prefixLength, static_cast<size_t>(name.Length() - prefixLength));
    if (!rest.empty() && rest.front() == '/')
        return false;
    for (size_t start = 0; start <= rest.size();) {
        size_t end = std::min(rest.find('/', start), rest.size());
        if (rest.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

TString Refuse(const TString& name)
{
    Log("ERROR: the file name %s reaches outside its folder and is refused", name.CStr());
    return TString();
}

struct TFolderPrefix {
    const char* prefix;
    const TString* folder;
};

TString ResolveInFolder(const TString& name, const TString& key, bool mustExist)
{
    const TFolderPrefix prefixes[] = {
        {"user:", &gUserFolder}, {"common:", &gCommonFolder}, {"desktop:", &gDesktopFolder}};
    for (const TFolderPrefix& entry : prefixes) {
        if (!StartsWith(key, entry.prefix))
            continue;
        // Without a folder the name would land at the root of the file system.
        if (entry.folder->IsEmpty())
            return TString();
        int prefixLength = static_cast<int>(std::strlen(entry.prefix));
        if (!StaysInside(name, prefixLength))
            return Refuse(name);
        TString folder = *entry.folder + "/";
        TString rest = name.Substr(prefixLength);
        TString path = mustExist ? ExistingPath(folder, rest, OsCanReadWrite) : folder + rest;
        if (!path.IsEmpty())
            AssetIndexSet(key, path);
        return path;
    }
    return TString();
}

// A publisher name becomes one folder level; anything that could climb out of the data home or
// spread over several levels is refused.
bool IsPlainFolderName(const TString& name)
{
    return !name.IsEmpty() && name.FindChar('/') < 0 && name.FindChar('\\') < 0 && name.Find("..") < 0;
}

TString PublisherFolder()
{
    TString publisher = GetConfig("publisher", "");
    if (publisher.IsEmpty())
        return publisher;
    if (!IsPlainFolderName(publisher)) {
        Log("ERROR: the setting publisher (%s) is not a plain folder name; the default data folder is used",
            publisher.CStr());
        return TString();
    }
    return publisher + "/";
}

// Copies a path into a caller's buffer the way the folder functions report it.
int CopyPath(const std::string& path, char* buffer, int size)
{
    int needed = static_cast<int>(path.size()) + 1;
    if (needed > size)
        return needed;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 0;
}

}  // namespace

void SetFileFolders(TString user, TString common, TString desktop)
{
    gUserFolder = user;
    gCommonFolder = common;
    gDesktopFolder = desktop;
}

TString FileUserFolder()
{
    return gUserFolder;
}

TString FileCommonFolder()
{
    return gCommonFolder;
}

TString FileDesktopFolder()
{
    return gDesktopFolder;
}

TString ResolvePath(TString name, bool mustExist)
{
    TString key = name;
    key.ToLower();
    TString found = AssetIndexLookup(key);
    if (!found.IsEmpty())
        return found;
    if (StartsWith(key, "::"))
        return StaysInside(name, 2) ? ExistingPath(TString(), name.Substr(2), OsCanRead) : Refuse(name);
    if (mustExist && AssetIndexIsHidden(key))
        return TString();
    if (StartsWith(key, "user:") || StartsWith(key, "common:") || StartsWith(key, "desktop:"))
        return ResolveInFolder(name, key, mustExist);
    if (StartsWith(key, "assets") && (key.At(6) == '/' || key.At(6) == '\\'))
        return ResolvePath(name.Substr(7), false);
    return TString();
}

TString GetFullPath(const char* name)
{
    std::string full = OsFullPath(name);
    return full.empty() ? TString() : TString(full.c_str());
}

int GetDesktopFolder(char* buffer, int size)
{
    std::string desktop = OsDesktopFolder();
    if (!buffer || desktop.empty() || !OsCreateFolderTree(desktop))
        return -1;
    if (static_cast<int>(desktop.size()) + 1 > size)
        return static_cast<int>(desktop.size()) + 1;
    return CopyPath(desktop, buffer, size);
}

int GetAppDataFolder(bool common, const char* name, char* buffer, int size)
{
    std::string home = OsDataHomeFolder();
    if (!name || !buffer || home.empty())
        return -1;
    std::string folder = home + "/" + PublisherFolder().CStr() + name + "/";
    if (common)
        folder += "common/";
    int needed = CopyPath(folder, buffer, size);
    if (needed != 0)
        return needed;
    OsCreateFolderTree(folder.substr(0, folder.size() - 1));
    return 0;
}
