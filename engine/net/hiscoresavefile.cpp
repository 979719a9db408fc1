#include "engine/net/hiscoresavefile.h"

#include <algorithm>
#include <utility>

#include "engine/files/file.h"
#include "engine/net/hiscorefile.h"
#include "engine/platform/log.h"

void THiscoreSaveFile::Load(TCipher& cipher, THiscoreData& data)
{
    data = THiscoreData();
    std::vector<uint8_t> bytes;
    if (!ReadBytes(bytes))
        return;
    // A file of 8 bytes or less holds no scores: there is nothing to keep.
    if (!OpenHiscoreFile(bytes.data(), bytes.size(), cipher, data) && bytes.size() > 8)
        mUnreadFile = true;
}

// False, with the reason logged, when there is nothing to read or the file is not taken.
bool THiscoreSaveFile::ReadBytes(std::vector<uint8_t>& bytes)
{
    TFile* file = FileOpen(mName.CStr(), kFileRead);
    if (!file) {
        TString problem = FileProblem(mName);
        if (!problem.IsEmpty()) {
            Log("HiScores: hiscore.dat cannot be read (%s); ignoring saved score data.\n", problem.CStr());
            mUnreadFile = true;
        }
        return false;
    }
    int size = FileSize(file);
    if (size > kMaxSize) {
        FileClose(file);
        Log("HiScores: hiscore.dat holds %d bytes, more than the %d a hiscore file may; ignoring saved score data.\n",
            size, kMaxSize);
        mUnreadFile = true;
        return false;
    }
    bytes.resize(static_cast<size_t>(std::max(size, 0)));
    int read = bytes.empty() ? 0 : FileRead(file, bytes.data(), size);
    FileClose(file);
    bytes.resize(static_cast<size_t>(std::max(read, 0)));
    return true;
}

bool THiscoreSaveFile::Save(const std::vector<uint8_t>& bytes)
{
    if (!MoveUnreadFileAside()) {
        NoteSaveFailure("could not keep the unread hiscore.dat aside as hiscore.dat.bad; not writing over it");
        return false;
    }
    if (!WriteBytes(bytes)) {
        NoteSaveFailure("hiscore.dat could not be written; the previous file is kept");
        return false;
    }
    mSaveFailing = false;
    return true;
}

bool THiscoreSaveFile::MoveUnreadFileAside()
{
    if (!mUnreadFile)
        return true;
    if (!FileMoveAside(mName))
        return false;
    Log("HiScores: kept the unread hiscore.dat aside as hiscore.dat.bad");
    mUnreadFile = false;
    return true;
}

bool THiscoreSaveFile::WriteBytes(const std::vector<uint8_t>& bytes)
{
    TFile* file = FileOpen(mName.CStr(), kFileWrite);
    if (!file)
        return false;
    int size = static_cast<int>(bytes.size());
    bool written = FileWrite(file, bytes.data(), size) == size;
    return FileClose(file) && written;
}

// A full disk fails every write until space is made: the first failure is told, the others are not.
void THiscoreSaveFile::NoteSaveFailure(const char* what)
{
    if (mSaveFailing)
        return;
    mSaveFailing = true;
    mSaveFailedNotice = true;
    Log("HiScores: %s", what);
}

bool THiscoreSaveFile::TakeSaveFailedNotice()
{
    return std::exchange(mSaveFailedNotice, false);
}
