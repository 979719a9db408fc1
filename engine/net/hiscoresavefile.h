#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/string.h"

class TCipher;
struct THiscoreData;

// The hiscore file on disk, read once and written whole. A file this run could not take (one it
// may not open, one over 4 MiB, one failing its check or nested deeper than its elements go) is
// renamed to "hiscore.dat.bad" before the first write puts a new one in its place. A run of
// failed writes is logged once.
class THiscoreSaveFile {
public:
    static constexpr int kMaxSize = 4 << 20;

    explicit THiscoreSaveFile(const char* name) : mName(name) {}

    // Fills `data` from the file; a missing file, or one not taken, leaves it empty.
    void Load(TCipher& cipher, THiscoreData& data);
    // False when the file was not written.
    bool Save(const std::vector<uint8_t>& bytes);
    // True once when a write fails after the last one succeeded, for the game to tell the player.
    bool TakeSaveFailedNotice();

private:
    bool ReadBytes(std::vector<uint8_t>& bytes);
    bool MoveUnreadFileAside();
    bool WriteBytes(const std::vector<uint8_t>& bytes);
    void NoteSaveFailure(const char* what);

    TString mName;
    bool mUnreadFile = false;  // the file on disk holds what this run could not take, until moved aside
    bool mSaveFailing = false;
    bool mSaveFailedNotice = false;
};
