#pragma once

#include <cstdint>
#include <vector>

#include "engine/files/savefile.h"
#include "engine/net/hiscorefile.h"

// The hiscore file on disk, read once and written whole. A file this run does not take (one it
// may not open, a folder in its place, one over 4 MiB, one failing its check, nested deeper than
// its elements go, or holding more records than it may) is kept aside as "hiscore.dat.bad"
// (numbered past earlier copies: "hiscore.dat.bad.1", ...) when the first write puts a new one in
// its place. Each file not taken, an empty one too, gets a log line naming the reason.
class THiscoreSaveFile {
public:
    static constexpr int kMaxSize = kMaxHiscoreFileSize;

    explicit THiscoreSaveFile(const char* name) : mFile(name, "HiScores: ") {}

    // Fills `data` from the file; a missing file, or one not taken, leaves it empty.
    void Load(TCipher& cipher, THiscoreData& data);
    // False when the file was not written.
    bool Save(const std::vector<uint8_t>& bytes) { return mFile.Write(bytes.data(), static_cast<int>(bytes.size())); }
    bool TakeSaveFailedNotice() { return mFile.TakeSaveFailedNotice(); }

private:
    bool ReadBytes(std::vector<uint8_t>& bytes);

    TSaveFile mFile;
};
