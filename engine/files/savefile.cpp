#include "engine/files/savefile.h"

#include <utility>

#include "engine/files/file.h"
#include "engine/system/log.h"

TSaveFile::TSaveFile(const char* name, const char* logPrefix) : mName(name), mLogPrefix(logPrefix)
{
    mShortName = mName.Substr(mName.FindChar(':') + 1);
}

bool TSaveFile::MoveUnreadAside()
{
    if (!mUnread)
        return true;
    TString kept = FileMoveAside(mName);
    if (kept.IsEmpty()) {
        NoteFailure(TString::Format("could not keep the unread %s aside; not writing over it", mShortName.CStr()));
        return false;
    }
    mKeptName = kept;
    Log("%s%s could not be read in full; kept it aside as %s", mLogPrefix.CStr(), mShortName.CStr(), kept.CStr());
    mUnread = false;
    return true;
}

bool TSaveFile::Write(const void* bytes, int size)
{
    if (!MoveUnreadAside())
        return false;
    if (!WriteWhole(bytes, size)) {
        NoteSaveFailure();
        return false;
    }
    mFailing = false;
    return true;
}

TFileSwap TSaveFile::Swap(const void* bytes, int size, std::optional<std::string>& replaced)
{
    if (!MoveUnreadAside())
        return TFileSwap::kFailed;
    const TFileSwap swap = FileSwapIn(mName, bytes, size, replaced);
    if (swap == TFileSwap::kFailed)
        NoteSaveFailure();
    else if (swap == TFileSwap::kSwapped)
        mFailing = false;
    return swap;
}

void TSaveFile::NoteSaveFailure()
{
    NoteFailure(TString::Format("could not save %s; the previous file is kept", mShortName.CStr()));
}

// The file layer writes beside the final name and renames on close; only the close can tell that
// the rename happened.
bool TSaveFile::WriteWhole(const void* bytes, int size)
{
    TFile* file = FileOpen(mName.CStr(), kFileWrite);
    if (!file)
        return false;
    bool written = FileWrite(file, bytes, size) == size;
    return FileClose(file) && written;
}

void TSaveFile::NoteFailure(const TString& what)
{
    if (mFailing)
        return;
    mFailing = true;
    mFailedNotice = true;
    Log("%s%s", mLogPrefix.CStr(), what.CStr());
}

bool TSaveFile::TakeSaveFailedNotice()
{
    return std::exchange(mFailedNotice, false);
}
