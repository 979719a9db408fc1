#pragma once

#include <cstdio>

#include "engine/files/file.h"

// A file on disk through the standard stream functions. Text reading drops a carriage return
// that stands before a line feed, so files saved with Windows line ends read the same. A file
// opened to be written anew is written beside its final name, under a name of this process's own,
// and renamed over it on Close, so a crash while saving never leaves a half-written file in place
// of the old one.
class TDiskFileData : public TFileData {
public:
    TDiskFileData() = default;
    ~TDiskFileData() override;

    bool Open(TString path, int mode) override;
    bool Close() override;
    void Unget() override;
    void Seek(int offset, int whence) override;
    int Size() override;
    int Tell() override;
    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    bool Eof() override;

private:
    int NextByte();

    std::FILE* mStream = nullptr;
    int mLastByte = -1;
    bool mText = false;
    TString mFinalPath;  // set while writing into a temporary file
    TString mTempPath;
};
