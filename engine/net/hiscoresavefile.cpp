#include "engine/net/hiscoresavefile.h"

#include <algorithm>

#include "engine/files/file.h"
#include "engine/net/hiscorefile.h"
#include "engine/system/log.h"

void THiscoreSaveFile::Load(TCipher& cipher, THiscoreData& data)
{
    data = THiscoreData();
    std::vector<uint8_t> bytes;
    if (!ReadBytes(bytes))
        return;
    // A file of one block or less holds no scores: there is nothing to keep, but it is no file the
    // game wrote whole.
    if (bytes.size() <= 8) {
        Log("HiScores: hiscore.dat holds %zu bytes, too few for a hiscore file (it was cut short); no saved scores "
            "are read.\n", bytes.size());
        return;
    }
    if (!OpenHiscoreFile(bytes.data(), bytes.size(), cipher, data))
        mFile.NoteUnread();
}

// False, with the reason logged, when there is nothing to read or the file is not taken.
bool THiscoreSaveFile::ReadBytes(std::vector<uint8_t>& bytes)
{
    TFile* file = FileOpen(mFile.GetName().CStr(), kFileRead);
    if (!file) {
        TString problem = FileProblem(mFile.GetName());
        if (!problem.IsEmpty()) {
            Log("HiScores: hiscore.dat cannot be read (%s); ignoring saved score data.\n", problem.CStr());
            mFile.NoteUnread();
        }
        return false;
    }
    int size = FileSize(file);
    if (size > kMaxSize) {
        FileClose(file);
        Log("HiScores: hiscore.dat holds %d bytes, more than the %d a hiscore file may; ignoring saved score data.\n",
            size, kMaxSize);
        mFile.NoteUnread();
        return false;
    }
    bytes.resize(static_cast<size_t>(std::max(size, 0)));
    int read = bytes.empty() ? 0 : FileRead(file, bytes.data(), size);
    FileClose(file);
    bytes.resize(static_cast<size_t>(std::max(read, 0)));
    return true;
}
