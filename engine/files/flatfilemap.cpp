#include "engine/files/flatfilemap.h"

#include <cstdlib>

#include "engine/files/archive.h"
#include "engine/files/viewdata.h"
#include "engine/system/log.h"

bool TFlatFileMap::Open(TString path, int mode)
{
    Close();
    int number = std::atoi(path.CStr() + 1);
    const TFileMapData* archive = ArchiveData(number);
    if (!archive)
        return false;
    if (!archive->View()) {
        Log("error reading %s from flat file", path.CStr());
        return false;
    }
    int colon = path.FindChar(':');
    int comma = path.FindChar(',');
    if (colon < 0 || comma < 0)
        return false;
    long offset = std::strtol(path.CStr() + colon + 1, nullptr, 10);
    long size = std::strtol(path.CStr() + comma + 1, nullptr, 10);
    // The mapping may be shorter than the directory said (or the file changed since the mount);
    // a view never reaches outside it.
    if (offset < 0 || size < 0 || offset + size > archive->Size()) {
        Log("error reading %s from flat file: outside the archive", path.CStr());
        return false;
    }
    mMode = mode;
    mData = archive->View() + offset;
    mSize = static_cast<int>(size);
    mPosition = 0;
    mEnd = false;
    return true;
}

bool TFlatFileMap::Close()
{
    mData = nullptr;
    mSize = 0;
    mPosition = 0;
    mEnd = true;
    return true;
}

void TFlatFileMap::Unget()
{
    Seek(-1, kFileSeekCurrent);
    mEnd = false;
}

void TFlatFileMap::Seek(int offset, int whence)
{
    mPosition = SeekInView(mSize, mPosition, offset, whence);
    mEnd = false;  // every position a seek can reach lies at or before the size
}

int TFlatFileMap::Read(void* buffer, int count)
{
    bool cut;
    int stored = ReadFromView(mData, mSize, mPosition, mMode == kFileReadText, buffer, count, cut);
    if (cut)
        mEnd = true;
    return stored;
}
