#pragma once

#include <optional>
#include <string>

#include "engine/base/string.h"
#include "engine/files/file.h"

// The bookkeeping of a save that is read once and written whole. A file this run could not read
// (in full, or at all) is renamed to its name with ".bad" added (numbered past copies kept before:
// ".bad.1", ".bad.2", ...) before the first write takes its place, so that nothing in it is lost;
// a run of failed writes (a full disk fails every one) is logged once, and told to the player
// once, until a write succeeds again.
class TSaveFile {
public:
    // `name` is the logical name of the file; each log line begins with `logPrefix`.
    TSaveFile(const char* name, const char* logPrefix);

    const TString& GetName() const { return mName; }
    void NoteUnread() { mUnread = true; }
    // The name an unread file is kept under: its copy's once it was moved aside, until then its
    // own (it is never written over).
    TString KeptName() const { return mKeptName.IsEmpty() ? mShortName : mKeptName; }
    // Writes the file whole, an unread one moved aside first; false when it was not written (an
    // unread file that cannot be moved aside is never written over).
    bool Write(const void* bytes, int size);
    // Writes the file as Write does, in one step with handing back the file it replaced (see
    // FileSwapIn).
    TFileSwap Swap(const void* bytes, int size, std::optional<std::string>& replaced);
    // True once when a write fails after the last one succeeded.
    bool TakeSaveFailedNotice();

private:
    bool MoveUnreadAside();
    bool WriteWhole(const void* bytes, int size);
    void NoteFailure(const TString& what);
    void NoteSaveFailure();

    TString mName;
    TString mShortName;  // the file's own name, as the log names it
    TString mLogPrefix;
    TString mKeptName;  // of the copy this run moved aside
    bool mUnread = false;
    bool mFailing = false;
    bool mFailedNotice = false;
};
