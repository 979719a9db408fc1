#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/base/cipher.h"
#include "engine/base/string.h"
#include "engine/files/savefile.h"

namespace os {
class TFileLock;
}

// The player's persistent values by key, in numbered user records plus one shared record (user
// index -1), kept enciphered in "user:prefs.dat". Records are held per install key, so two
// installations sharing a user folder keep separate players in one file.
//
// A file is replaced only whole (written beside it, then renamed). A file that could not be read
// in full, or not at all, is renamed to "prefs.dat.bad" (or "prefs.dat.bad.1" and so on, beside
// copies kept before) before anything is saved in its place, so records this run could not read
// (damage, another key, a file it may not open) can still be recovered. Damage costs only the
// players it reached: reading goes on at the next chunk that reads whole, whatever the damaged
// chunk's length field says, and no player after it takes another's place or values. Players whose
// installation's key was lost are this installation's when they can be no other's.
//
// Other copies of the game (another installation sharing the user folder) may save the same file
// while this one runs. The saves take turns (see TakeSaveLock), and each reads the file again
// first and keeps what the others saved since: the keys this store wrote take its values, every
// other key the file's, and players another copy added stay. A player this store deleted stays
// deleted. Players carry no name of their own, so a player of the file is found again by what it
// holds (see MergeOwnGroup).
class TPrefs {
public:
    // While one lives, the saves that SetString asks for wait; the last to go makes them as one.
    class TSaveHold {
    public:
        explicit TSaveHold(TPrefs& prefs) : mPrefs(prefs) { ++mPrefs.mHolds; }
        ~TSaveHold();
        TSaveHold(const TSaveHold&) = delete;
        TSaveHold& operator=(const TSaveHold&) = delete;

    private:
        TPrefs& mPrefs;
    };

    explicit TPrefs(bool saveEnabled);
    ~TPrefs();
    TPrefs(const TPrefs&) = delete;
    TPrefs& operator=(const TPrefs&) = delete;

    int GetNumUsers() const;
    TString GetString(const TString& key, const TString& defaultValue, int user) const;
    int GetInt(const TString& key, int defaultValue, int user) const;
    void SetString(const TString& key, const TString& value, int user, bool save);
    void SetInt(const TString& key, int value, int user, bool save);
    void DeleteUser(int user);

    // The key of the shared record that holds the current player's number. When players another
    // copy deleted leave this store's list (see Save), the number moves with its player.
    void SetUserIndexKey(const TString& key) { mUserIndexKey = key; }

    void Load();
    // True when the file was written (or will be, when a hold ends), or when saving is disabled.
    bool Save();

    // Each true once, for the game to tell the player: after a load that left records unread, and
    // when a save fails after the last one succeeded.
    bool TakeUnreadNotice();
    bool TakeSaveFailedNotice();
    // Damage only the store's user can see (a record missing what every record of theirs holds):
    // the file is kept aside and the player told, as for damage found in reading.
    void NoteDamage() { NoteUnreadFile(); }
    // The name the unread file is kept under (see TSaveFile::KeptName).
    TString KeptFileName() const { return mFile.KeptName(); }
    // What reading files has cost this store: the bytes it deciphered and the records it made.
    uint64_t DecipheredBytes() const { return mDecipheredBytes; }
    uint64_t RecordsMade() const { return mRecordsMade; }

private:
    // A value is the text's bytes and its terminating zero, as stored in the file.
    using TRecord = std::map<TString, std::string>;
    using TGroup = std::vector<TRecord>;
    using TGroups = std::map<TString, TGroup>;
    struct TInstallFile;
    struct TChunkReading;
    // What this store did to a record of its installation's group since it read the file: the
    // record of the file last read or written that it stands for (-1: made here), and the keys
    // it wrote.
    struct TRecordTrace {
        int origin = -1;
        std::set<TString> written;
    };

    void ReportNothingRead(bool opened);
    bool ReadChunks(const std::string& data, size_t size, TGroups& groups, bool adoptRunKey);
    void AdoptOrphans(TChunkReading& reading);
    bool OpenChunk(const std::string& data, size_t at, bool afterDamage, size_t& length, std::string& plain);
    bool OpenPayload(char kind, const std::string& data, size_t from, size_t length, std::string& plain);
    size_t PadOf(const std::string& data, size_t end);
    bool IsOwnKeyGarbled(const TString& key) const;
    bool HoldsOneChunk(char kind, const std::string& data, size_t at, size_t next);
    size_t NextWholeChunk(const std::string& data, size_t from);
    void TakeChunk(char kind, const std::string& plain, TChunkReading& reading);
    void TakeSaveLock(os::TFileLock& lock);
    void TakeOtherCopiesSaves();
    void TakeSaved(std::string saved, size_t size);
    bool SwapInFile();
    void MergeOwnGroup(const TGroup& saved);
    void FollowCurrentUser(const std::vector<int>& moved);
    void Synced(std::optional<std::string> file);
    bool LoadLegacy(const std::string& data, const TInstallFile& install);
    bool ReadLegacyGroups(const TString& document, const TInstallFile& install);
    std::string Encipher(const std::string& plain);
    std::string BuildFile();
    void AppendChunk(std::string& out, const char* tag, const std::string& payload, bool encipher);
    void NoteUnreadFile();
    const TGroup* CurrentGroup() const;
    TGroup& CurrentGroup();

    TString mKeyText;
    TCipher mCipher;
    TGroups mGroups;
    // The file as this store last read or wrote it (none when there was no file): its groups,
    // its bytes, and the trace of every record of the installation's own group.
    TGroups mSynced;
    std::optional<std::string> mSyncedFile;
    std::vector<TRecordTrace> mTrace;
    TString mUserIndexKey;
    TSaveFile mFile;
    TString mInstallKey;
    bool mSaveEnabled;
    bool mUnreadNotice = false;
    uint64_t mDecipheredBytes = 0;
    uint64_t mRecordsMade = 0;
    int mHolds = 0;
    bool mSavePending = false;
    bool mLockFailing = false;  // the last save was made without the lock (told once)
};
