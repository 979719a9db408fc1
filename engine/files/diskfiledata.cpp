#include "engine/files/diskfiledata.h"

#include "engine/os/fs.h"

namespace {

bool IsAppendMode(int mode)
{
    return mode == kFileAppend || mode == kFileAppendText;
}

}  // namespace

TDiskFileData::~TDiskFileData()
{
    Close();
}

bool TDiskFileData::Open(TString path, int mode)
{
    Close();
    mText = mode == kFileReadText || mode < kFileRead || mode > kFileAppendText;
    if (mode == kFileWrite || mode == kFileWriteText) {
        mFinalPath = path;
        mTempPath = OsTempPathFor(path.CStr()).c_str();
        mStream = OsCreateFile(mTempPath.CStr());
    } else if (IsAppendMode(mode)) {
        mStream = OsAppendFile(path.CStr());
    } else {
        mStream = OsOpenFile(path.CStr());  // text reading is translated by Read itself
    }
    if (!mStream) {
        mFinalPath = TString();
        mTempPath = TString();
    }
    return mStream != nullptr;
}

bool TDiskFileData::Close()
{
    if (!mStream)
        return true;
    bool written = std::fflush(mStream) == 0 && !std::ferror(mStream);
    if (!mTempPath.IsEmpty())
        written = OsSyncStream(mStream) && written;
    written = std::fclose(mStream) == 0 && written;
    mStream = nullptr;
    mLastByte = -1;
    if (!mTempPath.IsEmpty()) {
        written = written && OsRename(mTempPath.CStr(), mFinalPath.CStr());
        if (!written)
            OsRemoveFile(mTempPath.CStr());
        mTempPath = TString();
        mFinalPath = TString();
    }
    return written;
}

void TDiskFileData::Unget()
{
    if (mStream && mLastByte >= 0)
        std::ungetc(mLastByte, mStream);
    mLastByte = -1;
}

void TDiskFileData::Seek(int offset, int whence)
{
    if (!mStream)
        return;
    int origin = whence == kFileSeekCurrent ? SEEK_CUR : whence == kFileSeekEnd ? SEEK_END : SEEK_SET;
    std::fseek(mStream, offset, origin);
}

int TDiskFileData::Size()
{
    if (!mStream)
        return 0;
    long position = std::ftell(mStream);
    std::fseek(mStream, 0, SEEK_END);
    long size = std::ftell(mStream);
    std::fseek(mStream, position, SEEK_SET);
    return static_cast<int>(size);
}

int TDiskFileData::Tell()
{
    return mStream ? static_cast<int>(std::ftell(mStream)) : 0;
}

// One byte of the file, with a carriage return folded into the line feed after it in text mode.
int TDiskFileData::NextByte()
{
    int byte = std::getc(mStream);
    if (byte != '\r' || !mText)
        return byte;
    int next = std::getc(mStream);
    if (next == '\n')
        return next;
    if (next == EOF)
        std::clearerr(mStream);  // the carriage return itself was delivered; the end comes next time
    else
        std::ungetc(next, mStream);
    return byte;
}

int TDiskFileData::Read(void* buffer, int count)
{
    if (!mStream || count <= 0)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    int done = 0;
    if (!mText) {
        done = static_cast<int>(std::fread(out, 1, static_cast<size_t>(count), mStream));
        if (done > 0)
            mLastByte = out[done - 1];
        return done;
    }
    while (done < count) {
        int byte = NextByte();
        if (byte == EOF)
            break;
        out[done++] = static_cast<unsigned char>(byte);
        mLastByte = byte;
    }
    return done;
}

int TDiskFileData::Write(const void* buffer, int count)
{
    if (!mStream || count <= 0)
        return 0;
    return static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(count), mStream));
}

bool TDiskFileData::Eof()
{
    return !mStream || std::feof(mStream);
}
