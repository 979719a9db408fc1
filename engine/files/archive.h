#pragma once

#include <memory>
#include <vector>

#include "engine/base/string.h"
#include "engine/files/file.h"

class OsFileMapping;

// Packed "QXPK" archives: the directory of each mounted archive goes into the asset index as
// "@archive:offset,length" paths, and the whole file stays mapped read-only for TFlatFileMap.
//
// Layout (little-endian): "QXPK", a signed 32-bit entry count, then per entry a byte n, n bytes
// of logical name, the 32-bit offset of the data from the start of the file and its 32-bit length.

// A read-only mapping of one archive file.
class TFileMapData {
public:
    TFileMapData();
    ~TFileMapData();
    TFileMapData(const TFileMapData&) = delete;
    TFileMapData& operator=(const TFileMapData&) = delete;

    bool Open(TString name);  // a leading "::" is dropped
    void Close();
    const unsigned char* View() const;
    int Size() const;

private:
    std::unique_ptr<OsFileMapping> mMapping;
};

// One record of the archive table; copies share the mapping, the last one closes it.
class TFileMapHandler {
public:
    TFileMapHandler();
    virtual ~TFileMapHandler() = default;

    bool Open(TString name);
    // Lets go of the mapping (it closes with its last copy) but keeps the name, so a later
    // mount of the same name finds the record again.
    void Close();
    const TString& Name() const { return mName; }
    const TFileMapData& Data() const { return *mData; }

private:
    std::shared_ptr<TFileMapData> mData;
    TString mName;
};

// Mounts every file of a folder's listing (not its sub-folders) whose name contains ".qxp"; each
// is opened from the assets folder below the program folder.
void MountArchiveFolder(const std::vector<TFolderEntry>& listing);

// Reads one archive's directory into the asset index and maps the file. Mounting a name again
// keeps its number; views of the old mapping must be closed first.
void MountArchive(TString name);

// The mapping of an archive number, or null when there is no such archive.
const TFileMapData* ArchiveData(int number);

// Closes every mapping and empties the table.
void ArchiveTableReset();

// The file a logical name is read from, as the player finds it: a loose file's path, the archive
// that holds a packed one (as "assets/pack.qxp"), a "::" name without its "::"; else the name.
TString DataFileSource(TString name);

// The name under which a missing file is best reported: the archive whose directory named it
// but whose entry for it was skipped as unusable (as "assets/pack.qxp"), else the first archive
// whose directory is damaged (which may have named it), else the name itself.
TString MissingFileSource(TString name);
