#include "engine/data/prefs.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "engine/files/file.h"
#include "engine/files/xmlnode.h"
#include "engine/os/filelock.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"

namespace {

constexpr uint32_t kMaxChunk = 4u << 20;
// The game's own file is a few kilobytes; a file past this is damage, and is not read further.
constexpr size_t kMaxFile = 8u << 20;
constexpr int kMaxRecordIndex = 1024;  // the reader stops at higher indices, so none is ever written
// The least a record and a group key take in the file: an index chunk, a key chunk of one block.
constexpr size_t kIndexChunk = 10;
constexpr size_t kGroupKeyChunk = 16;
// A save holds the lock for milliseconds; one that keeps it longer has stopped in the middle.
constexpr int kSaveLockWaitMs = 2000;
// How often a save is made again after it replaced another copy's, before it gives up.
constexpr int kMaxSwaps = 16;

TString Lowered(TString text)
{
    text.ToLower();
    return text;
}

// The text a value or key holds: its bytes up to the first zero.
TString TextOf(const char* bytes, size_t size)
{
    size_t length = std::find(bytes, bytes + size, '\0') - bytes;
    return TString(bytes, static_cast<int>(length));
}

std::string ValueBytes(const TString& text)
{
    return std::string(text.CStr(), static_cast<size_t>(text.Length()) + 1);
}

uint32_t ReadLe32(const std::string& data, size_t at)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data() + at);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

unsigned ReadLe16(const std::string& data, size_t at)
{
    return unsigned(static_cast<unsigned char>(data[at])) | unsigned(static_cast<unsigned char>(data[at + 1])) << 8;
}

void AppendLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i));
}

// Reads a file, up to its first kMaxFile bytes; `size` receives the whole file's size.
bool ReadFileStart(const TString& name, std::string& data, size_t& size)
{
    TFile* file = FileOpen(name.CStr(), kFileRead);
    if (!file)
        return false;
    size = static_cast<size_t>(std::max(FileSize(file), 0));
    data.assign(std::min(size, kMaxFile), '\0');
    int read = data.empty() ? 0 : FileRead(file, data.data(), static_cast<int>(data.size()));
    FileClose(file);
    data.resize(static_cast<size_t>(std::max(read, 0)));
    return true;
}

// How many continuation bytes follow a UTF-8 lead byte, and the range the first of them must lie
// in (which rules out overlong forms, surrogates and code points past U+10FFFF); -1 for a byte
// that cannot begin a character.
int Utf8Tail(unsigned char lead, unsigned char& low, unsigned char& high)
{
    low = 0x80;
    high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF) {
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
        return 2;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
        return 3;
    }
    return -1;
}

// Whether bytes are text the game could have stored: UTF-8 without control bytes. The cipher
// works on 8-byte blocks, so a damaged block turns eight bytes into noise that keeps the chunk's
// shape; noise is almost never such text. A value may hold zero bytes (only the text before the
// first is read) and line breaks or tabs; a key holds neither.
bool IsCleanText(const char* text, size_t size, bool value)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t at = 0; at < size; ++at) {
        unsigned char byte = bytes[at];
        if (byte < 0x80) {
            bool allowed = byte >= 0x20 && byte != 0x7F;
            if (!allowed && !(value && (byte == 0 || byte == '\t' || byte == '\n' || byte == '\r')))
                return false;
            continue;
        }
        unsigned char low = 0;
        unsigned char high = 0;
        int tail = Utf8Tail(byte, low, high);
        if (tail < 0 || size - at - 1 < static_cast<size_t>(tail))
            return false;
        for (int i = 1; i <= tail; ++i) {
            unsigned char next = bytes[at + static_cast<size_t>(i)];
            if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
                return false;
        }
        at += static_cast<size_t>(tail);
    }
    return true;
}

// The check word of the enciphered legacy form: each byte, sign-extended, shifted into one of
// the four byte lanes.
uint32_t LegacyCheckWord(const TString& text)
{
    // The bytes are read directly: the text's length and indexing each measure it anew.
    uint32_t word = 0;
    const char* bytes = text.CStr();
    const int length = text.Length();
    for (int i = 0; i < length; ++i)
        word ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(bytes[i]))) << (8 * (i % 4));
    return word;
}

// Every "install" element in document order, not looking inside one. The walk keeps its own stack
// of open elements (each with its own child iterator), so a file nested without end cannot
// exhaust the program's stack.
void CollectInstallElements(TXmlNode* root, std::vector<TXmlNode*>& found)
{
    TString name;
    TXmlNode* child = nullptr;
    std::vector<TXmlNode*> open{root};
    root->ResetChildIterator();
    while (!open.empty()) {
        if (!open.back()->NextChild(name, child)) {
            open.pop_back();
        } else if (name == TString("install")) {
            found.push_back(child);
        } else {
            child->ResetChildIterator();
            open.push_back(child);
        }
    }
}

}  // namespace

// What "install.txt" said: absent, present but empty, or an install key.
struct TPrefs::TInstallFile {
    bool exists = false;
    TString content;

    bool IsEmpty() const { return exists && content.IsEmpty(); }
};

TPrefs::TPrefs(bool saveEnabled)
    : mKeyText(GetConfig("encryptionkey")),
      mCipher(mKeyText),
      mFile("user:prefs.dat", "ERROR: "),
      mInstallKey(GetConfig("installkey")),
      mSaveEnabled(saveEnabled)
{
    if (mKeyText.IsEmpty())
        Log("ERROR: No encryption key set before TPrefs construction!");
    if (mInstallKey.IsEmpty())
        mInstallKey = "unknown";
    Load();
}

TPrefs::~TPrefs() = default;

const TPrefs::TGroup* TPrefs::CurrentGroup() const
{
    auto found = mGroups.find(mInstallKey);
    return found == mGroups.end() ? nullptr : &found->second;
}

TPrefs::TGroup& TPrefs::CurrentGroup()
{
    return mGroups[mInstallKey];
}

int TPrefs::GetNumUsers() const
{
    const TGroup* group = CurrentGroup();
    return group && !group->empty() ? static_cast<int>(group->size()) - 1 : 0;
}

TString TPrefs::GetString(const TString& key, const TString& defaultValue, int user) const
{
    const TGroup* group = CurrentGroup();
    if (!group || user < -1 || user + 1 >= static_cast<int>(group->size()))
        return defaultValue;
    const TRecord& record = (*group)[static_cast<size_t>(user + 1)];
    auto found = record.find(key);
    return found == record.end() ? defaultValue : TextOf(found->second.data(), found->second.size());
}

int TPrefs::GetInt(const TString& key, int defaultValue, int user) const
{
    return GetString(key, TString::Format("%d", defaultValue), user).ToInt();
}

void TPrefs::SetString(const TString& key, const TString& value, int user, bool save)
{
    if (user < -1 || user + 1 > kMaxRecordIndex) {
        Log("ERROR: preference '%s' for user %d ignored: no such user record", key.CStr(), user);
        return;
    }
    TGroup& group = CurrentGroup();
    if (static_cast<int>(group.size()) < user + 2)
        group.resize(static_cast<size_t>(user + 2));
    mTrace.resize(group.size());
    group[static_cast<size_t>(user + 1)][key] = ValueBytes(value);
    mTrace[static_cast<size_t>(user + 1)].written.insert(key);
    if (save)
        Save();
}

void TPrefs::SetInt(const TString& key, int value, int user, bool save)
{
    SetString(key, TString::Format("%d", value), user, save);
}

void TPrefs::DeleteUser(int user)
{
    // The shared record sits at index 0, so a negative user must never reach the erase.
    if (user < 0 || user >= GetNumUsers())
        return;
    TGroup& group = CurrentGroup();
    group.erase(group.begin() + user + 1);
    mTrace.erase(mTrace.begin() + user + 1);
}

void TPrefs::Load()
{
    TInstallFile install;
    std::string installText;
    size_t size = 0;
    if (ReadFileStart("install.txt", installText, size)) {
        install.exists = true;
        install.content = TextOf(installText.data(), installText.size());
        if (!install.content.IsEmpty())
            mInstallKey = install.content;
    }
    mInstallKey.ToLower();

    std::string data;
    bool opened = ReadFileStart(mFile.GetName(), data, size);
    if (!opened || data.empty()) {
        if (!opened && install.exists && !install.content.IsEmpty())
            mInstallKey = install.content;
        ReportNothingRead(opened);
        Synced(opened ? std::optional<std::string>(data) : std::nullopt);
        return;
    }
    if (data.size() >= 2 && data[0] == '<' && data[1] == '>') {
        if (!LoadLegacy(data, install))
            NoteUnreadFile();
        Synced(data);
        Save();
        return;
    }
    if (!ReadChunks(data, size, mGroups, install.IsEmpty()))
        NoteUnreadFile();
    Synced(data);
}

// A file that is there but gave no bytes: one the program may not read (a folder in its place,
// a file closed to it) or an empty one, which the game never saves.
void TPrefs::ReportNothingRead(bool opened)
{
    TString problem = FileProblem(mFile.GetName());
    if (!problem.IsEmpty())
        Log("ERROR: prefs.dat cannot be read (%s); it is kept aside before anything is saved", problem.CStr());
    else if (opened)
        Log("ERROR: prefs.dat is empty (damaged: a saved one never is); it is kept aside before anything is saved");
    else
        return;
    NoteUnreadFile();
}

// What damaged bytes took, as far as can be told: a pair alone; a record index (the pairs after
// it, up to the next index, have no record); anything, several chunks at once (the pairs after it
// have no record, and group keys may have been among them); a group key alone (the records after
// it, up to the next key, have no installation); a group key and more (group keys may have been
// among the chunks after it). In this order, each takes more than the one before.
enum class TPrefsLoss { kNone, kPair, kRecord, kAnything, kGroupKey, kGroupKeys };

// Whose the records being read are: the run's own key's (only the file's first chunk has been
// read: Save writes a group's key next), a group key's, or nobody's (their key was lost).
enum class TPrefsGroup { kRunKey, kKeyed, kKeyLost };

// Save numbers the records of each group 0, 1, 2 and so on, begins each with its index and writes
// its keys in ascending order, so damage that still reads shows where these break: a record index
// that is not the next one, a pair before any index, a key not above the one before (a lost index,
// which would hand the pairs after it to the record before). Right after damage the next index
// cannot be known: a record's own index is trusted when it is above the last one read and the
// damaged bytes could have held the records between (each at least an index chunk), so that the
// players after the damage keep their places and a small damaged file makes no more records than
// it could have held. When the damaged bytes could also have held the end of the group, another
// group's key and that group's records below the index, the records that follow are nobody's
// until a group key reads: handed to the group before, they would be another installation's
// players under this one.
struct TPrefs::TChunkReading {
    explicit TChunkReading(TGroups& into) : groups(into) {}

    void TakeGroupKey(const TString& key);
    void TakeIndex(int index);
    void TakePair(const TString& key, const std::string& value);
    // `bytes`: how many of the file's bytes the damage took, which could have held records.
    void NoteDamage(TPrefsLoss loss, size_t bytes);

    TGroups& groups;
    bool first = true;
    TString runKey;
    std::set<TString> keysRead;  // the group keys read, the run's own not counted
    TPrefsGroup group = TPrefsGroup::kKeyLost;  // before the first chunk nothing has a key
    TString groupKey;
    TPrefsLoss loss = TPrefsLoss::kRecord;  // since the last record index read
    int lastIndex = -1;  // of the group in use
    size_t damagedBytes = 0;  // since the last record index or group key read
    uint64_t recordsMade = 0;
    TGroup* records = nullptr;  // the group that has the record taking pairs
    int record = -1;  // -1: pairs are skipped
    bool anyKey = false;
    TString lastKey;  // of the last pair, taken or skipped
    // The records read while their group key was lost, one group for each key lost (the first for
    // what comes before any key); how many keys were lost alone, and whether damage that may have
    // held keys took an unknown number of them.
    std::vector<TGroup> orphans = std::vector<TGroup>(1);
    int keysLost = 0;
    bool keysUnknown = false;
    int damaged = 0;

private:
    void LoseGroupKey(bool alone);
};

void TPrefs::TChunkReading::TakeGroupKey(const TString& key)
{
    if (first) {
        runKey = key;
        group = TPrefsGroup::kRunKey;
    } else {
        keysRead.insert(key);
        group = TPrefsGroup::kKeyed;
    }
    groupKey = key;
    loss = TPrefsLoss::kNone;
    lastIndex = -1;
    damagedBytes = 0;
    record = -1;
    anyKey = false;
}

void TPrefs::TChunkReading::TakeIndex(int index)
{
    const size_t between = index > lastIndex ? static_cast<size_t>(index - lastIndex - 1) : 0;
    const bool sameGroup = index > lastIndex && between * kIndexChunk <= damagedBytes;
    const bool newGroup =
        loss == TPrefsLoss::kAnything && kGroupKeyChunk + static_cast<size_t>(index) * kIndexChunk <= damagedBytes;
    if (newGroup) {
        LoseGroupKey(false);
    } else if (!sameGroup) {
        NoteDamage(TPrefsLoss::kRecord, kIndexChunk);
        return;
    }
    records = group == TPrefsGroup::kKeyLost ? &orphans.back() : &groups[groupKey];
    if (static_cast<int>(records->size()) <= index) {
        recordsMade += static_cast<size_t>(index + 1) - records->size();
        records->resize(static_cast<size_t>(index + 1));
    }
    record = lastIndex = index;
    loss = TPrefsLoss::kNone;
    damagedBytes = 0;
    anyKey = false;
}

void TPrefs::TChunkReading::TakePair(const TString& key, const std::string& value)
{
    const bool inOrder = !anyKey || lastKey < key;
    if (record >= 0 && inOrder)
        (*records)[static_cast<size_t>(record)][key] = value;
    else if (record >= 0)
        NoteDamage(TPrefsLoss::kAnything, kIndexChunk);
    else if (loss == TPrefsLoss::kNone)  // a pair where no damage went before: its index was lost
        NoteDamage(TPrefsLoss::kRecord, kIndexChunk);
    else if (!inOrder)  // skipped, and the first of another record whose index was lost
        damagedBytes += kIndexChunk;
    lastKey = key;
    anyKey = true;
}

void TPrefs::TChunkReading::NoteDamage(TPrefsLoss lost, size_t bytes)
{
    ++damaged;
    if (lost == TPrefsLoss::kPair)
        return;
    damagedBytes += bytes;
    record = -1;
    anyKey = false;
    // The first chunk is the run's own key, which names no records; whatever damage follows it
    // took the first group's key, which Save writes next.
    if (first)
        keysUnknown = keysUnknown || lost != TPrefsLoss::kGroupKey;
    else if (lost >= TPrefsLoss::kGroupKey || group == TPrefsGroup::kRunKey)
        LoseGroupKey(lost == TPrefsLoss::kGroupKey);
    else
        loss = std::max(loss, lost);
}

void TPrefs::TChunkReading::LoseGroupKey(bool alone)
{
    keysLost += alone;
    keysUnknown = keysUnknown || !alone;
    if (!orphans.back().empty())
        orphans.emplace_back();
    group = TPrefsGroup::kKeyLost;
    loss = TPrefsLoss::kRecord;
    lastIndex = -1;
    record = -1;
}

namespace {

bool IsTag(const std::string& data, size_t at)
{
    return data.compare(at, 4, "KVPR") == 0 || data.compare(at, 4, "USER") == 0 || data.compare(at, 4, "IKEY") == 0;
}

// Where the first tag from `from` on stands, or `end` when none does before it.
size_t NextTag(const std::string& data, size_t from, size_t end)
{
    while (from < end && !IsTag(data, from))
        ++from;
    return from;
}

// The kind of chunk damaged bytes at `at` began with, by their tag (a single flipped bit leaves
// three of its four letters); 0 when that cannot be told.
char DamagedKind(const std::string& data, size_t at)
{
    char kind = 0;
    for (const char* tag : {"KVPR", "USER", "IKEY"}) {
        int same = 0;
        for (size_t i = 0; i < 4 && at + i < data.size(); ++i)
            same += data[at + i] == tag[i];
        if (same >= 3)
            kind = tag[0];
    }
    return kind;
}

// What damaged bytes that began with a chunk of `kind` took; `alone` when they held that chunk
// only.
TPrefsLoss LossOf(char kind, bool alone)
{
    if (kind == 'I')
        return alone ? TPrefsLoss::kGroupKey : TPrefsLoss::kGroupKeys;
    if (!alone)
        return TPrefsLoss::kAnything;
    return kind == 'K' ? TPrefsLoss::kPair : kind == 'U' ? TPrefsLoss::kRecord : TPrefsLoss::kAnything;
}

}  // namespace

// Reads the chunked form into `groups`; false when some of it could not be read, which is logged.
// A damaged chunk's length cannot be trusted (a flipped bit in it would lead the reading into the
// middle of later chunks), so reading goes on at the next chunk that reads whole; what the damage
// took decides what after it has lost its place (see TPrefsLoss) and is skipped too. With
// `adoptRunKey` the installation takes the key of the run that wrote the file.
bool TPrefs::ReadChunks(const std::string& data, size_t size, TGroups& groups, bool adoptRunKey)
{
    TChunkReading reading(groups);
    size_t at = 0;
    while (at < data.size()) {
        size_t length = 0;
        std::string plain;
        if (OpenChunk(data, at, reading.damaged > 0, length, plain) && (!reading.first || data[at] == 'I')) {
            TakeChunk(data[at], plain, reading);
            at += 8 + length;
        } else {
            size_t next = NextWholeChunk(data, at + 1);
            const char kind = DamagedKind(data, at);
            reading.NoteDamage(LossOf(kind, kind != 0 && HoldsOneChunk(kind, data, at, next)), next - at);
            at = next;
        }
        reading.first = false;
    }
    mRecordsMade += reading.recordsMade;
    if (adoptRunKey && !reading.runKey.IsEmpty())
        mInstallKey = reading.runKey;
    AdoptOrphans(reading);
    if (size > data.size())
        Log("ERROR: prefs.dat holds %zu bytes, more than the %zu a preference file may; only the first %zu were read",
            size, kMaxFile, kMaxFile);
    if (reading.damaged > 0)
        Log("ERROR: prefs.dat: %d damaged chunk(s) skipped (or written with another key); the rest was read", reading.damaged);
    return reading.damaged == 0 && size == data.size();
}

// Records whose group key was lost belong to an installation the file no longer names. They are
// this installation's only when they can be no other's: theirs is the only key lost (damage that
// may have taken keys, how many is unknown), and no group of this installation was read.
void TPrefs::AdoptOrphans(TChunkReading& reading)
{
    // Records without a single pair (those of a file written with another key: only their
    // indices are not enciphered) hold nothing to adopt.
    auto holdsPairs = [](const TGroup& group) {
        return std::any_of(group.begin(), group.end(), [](const TRecord& record) { return !record.empty(); });
    };
    auto found = std::find_if(reading.orphans.begin(), reading.orphans.end(), holdsPairs);
    if (found == reading.orphans.end())
        return;
    if (reading.keysUnknown || reading.keysLost > 1 || std::count_if(found, reading.orphans.end(), holdsPairs) > 1 ||
        reading.keysRead.count(mInstallKey) > 0 || reading.groups.count(mInstallKey) > 0) {
        Log("ERROR: prefs.dat: players under a damaged installation key were not read: they may be another installation's");
        return;
    }
    reading.groups[mInstallKey] = std::move(*found);
    Log("ERROR: prefs.dat: an installation key is damaged; the players under it are read as this installation's, "
        "which the file names nowhere else");
}

// The chunk at `at`, when its header, its length and its payload are whole (see OpenPayload).
// After damage, where lengths no longer lead from chunk to chunk, a chunk is taken whole only when
// no tag stands inside it (a payload holds a tag's letters by chance about once in a billion
// bytes): trying a place then costs no more than the bytes up to the next tag, so that a damaged
// file twice as long takes at most twice the work to read.
bool TPrefs::OpenChunk(const std::string& data, size_t at, bool afterDamage, size_t& length, std::string& plain)
{
    if (data.size() - at < 8)
        return false;
    length = ReadLe32(data, at + 4);
    if (length < 1 || length > kMaxChunk || length > data.size() - at - 8)
        return false;
    const size_t end = at + 8 + length;
    if (afterDamage && NextTag(data, at + 1, end) < end)
        return false;
    return OpenPayload(data[at], data, at + 8, length, plain);
}

// Whether the damaged bytes from `at` up to `next` are one chunk of `kind`: its length leads to
// `next`, or a flipped bit in the length is all that is wrong with it (the bytes up to `next` are
// a whole payload of that kind). Only bytes without a tag inside are deciphered, as in OpenChunk.
bool TPrefs::HoldsOneChunk(char kind, const std::string& data, size_t at, size_t next)
{
    if (next - at < 8 || ReadLe32(data, at + 4) == next - at - 8)
        return next - at >= 8;
    std::string plain;
    return next - at - 8 <= kMaxChunk && NextTag(data, at + 1, next) == next &&
        OpenPayload(kind, data, at + 8, next - at - 8, plain);
}

size_t TPrefs::NextWholeChunk(const std::string& data, size_t from)
{
    size_t length = 0;
    std::string plain;
    for (size_t at = NextTag(data, from, data.size()); at < data.size(); at = NextTag(data, at + 1, data.size())) {
        if (OpenChunk(data, at, true, length, plain))
            return at;
    }
    return data.size();
}

// The plaintext of the payload of `length` bytes at `from`, which must be what Save writes: an
// enciphered payload whose pad is not the cipher's, a plaintext of another shape, or a key or value
// that is no text, is damage or another key. A group key of another installation is text like
// ours, and its group is kept. (Blocks are enciphered one by one, so a payload with a whole pad is
// what the cipher makes of its plaintext.)
bool TPrefs::OpenPayload(char kind, const std::string& data, size_t from, size_t length, std::string& plain)
{
    if (kind == 'U') {
        plain = data.substr(from, length);
        return length == 2 && static_cast<int>(ReadLe16(plain, 0)) <= kMaxRecordIndex;
    }
    if ((kind != 'I' && kind != 'K') || length % 8 != 0)
        return false;
    const size_t pad = PadOf(data, from + length);
    if (pad == 0 || pad == length)
        return false;
    plain.assign(data, from, length);
    for (size_t block = 0; block < length; block += 8)
        mCipher.DecryptBlock(reinterpret_cast<uint8_t*>(plain.data() + block));
    mDecipheredBytes += length;
    plain.resize(length - pad);
    if (plain.back() != '\0')
        return false;
    // The installation's own key is a folder's path, which need not be UTF-8: it is never damage.
    if (kind == 'I') {
        const TString key = Lowered(TString(plain.c_str()));
        return key == mInstallKey || (IsCleanText(plain.data(), plain.size() - 1, false) && !IsOwnKeyGarbled(key));
    }
    size_t keyLength = plain.size() >= 2 ? ReadLe16(plain, 0) : 0;
    if (keyLength < 1 || plain.size() < keyLength + 2 || plain[keyLength + 1] != '\0')
        return false;
    return IsCleanText(plain.data() + 2, keyLength - 1, false) &&
        IsCleanText(plain.data() + 2 + keyLength, plain.size() - 2 - keyLength, true);
}

// Whether a group key is this installation's with one cipher block turned to noise that happens to
// be text (about one flipped bit of a file in twenty thousand does it): its players would pass for
// another installation's. Noise differs from what it replaced in nearly every byte; the folders of
// two installations, of one length, hardly ever differ in most bytes of one block and nowhere else.
bool TPrefs::IsOwnKeyGarbled(const TString& key) const
{
    constexpr int kBlock = 8;
    if (key.Length() != mInstallKey.Length())
        return false;
    int garbled = 0;
    for (int block = 0; block < key.Length(); block += kBlock) {
        int differing = 0;
        for (int at = block; at < std::min(block + kBlock, key.Length()); ++at)
            differing += key.At(at) != mInstallKey.At(at);
        if (differing > 0 && (differing < kBlock - 1 || ++garbled > 1))
            return false;
    }
    return garbled == 1;
}

// How many bytes of pad end the enciphered payload ending at `end` (1 to 8, each holding their
// count), or 0 when it ends in none: a cheap test that turns away almost every run of bytes that
// is no payload before the whole of it is deciphered.
size_t TPrefs::PadOf(const std::string& data, size_t end)
{
    uint8_t block[8];
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(end - 8), data.begin() + static_cast<std::ptrdiff_t>(end), block);
    mCipher.DecryptBlock(block);
    mDecipheredBytes += 8;
    const uint8_t pad = block[7];
    const bool whole = pad >= 1 && pad <= 8 && std::all_of(block + 8 - pad, block + 8, [pad](uint8_t byte) { return byte == pad; });
    return whole ? pad : 0;
}

void TPrefs::TakeChunk(char kind, const std::string& plain, TChunkReading& reading)
{
    if (kind == 'I') {
        reading.TakeGroupKey(Lowered(TextOf(plain.data(), plain.size())));
    } else if (kind == 'U') {
        reading.TakeIndex(static_cast<int>(ReadLe16(plain, 0)));
    } else {
        size_t keyLength = ReadLe16(plain, 0);
        reading.TakePair(TextOf(plain.data() + 2, keyLength), plain.substr(2 + keyLength));
    }
}

bool TPrefs::LoadLegacy(const std::string& data, const TInstallFile& install)
{
    if (mKeyText.IsEmpty())
        return ReadLegacyGroups(TString(data.data(), static_cast<int>(data.size())), install);
    TXmlNode outer;
    outer.ParseString(data.c_str(), static_cast<int>(data.size()));
    TXmlNode* data1 = outer.FindChild("data1");
    TXmlNode* data2 = outer.FindChild("data2");
    if (!data1 || !data2) {
        Log("ERROR: old-style prefs.dat lacks its data elements; not read");
        return false;
    }
    TString inner = mCipher.DecryptString(data1->GetAttribute("data"));
    uint32_t expected = static_cast<uint32_t>(std::strtoll(data2->GetAttribute("data").CStr(), nullptr, 10));
    if (inner.IsEmpty() || LegacyCheckWord(inner) != expected) {
        Log("ERROR: old-style prefs.dat fails its check (damaged, or written with another key); not read");
        return false;
    }
    return ReadLegacyGroups(inner, install);
}

bool TPrefs::ReadLegacyGroups(const TString& document, const TInstallFile& install)
{
    TXmlNode root;
    root.ParseString(document.CStr(), document.Length());
    std::vector<TXmlNode*> installs;
    CollectInstallElements(&root, installs);
    if (install.exists) {
        TString key = install.content;
        if (key.IsEmpty() && !installs.empty())
            key = installs.front()->GetAttribute("qxinstallkey");
        mInstallKey = Lowered(key);
    }
    for (TXmlNode* element : installs) {
        TGroup& group = mGroups[Lowered(element->GetAttribute("qxinstallkey"))];
        TString childName;
        TXmlNode* child = nullptr;
        size_t index = 0;
        element->ResetChildIterator();
        while (element->NextChild(childName, child) && index <= kMaxRecordIndex) {
            if (group.size() <= index)
                group.resize(index + 1);
            TString name;
            TString value;
            child->ResetAttributeIterator();
            while (child->NextAttribute(name, value))
                group[index][name] = ValueBytes(value);
            ++index;
        }
    }
    return true;
}

std::string TPrefs::Encipher(const std::string& plain)
{
    int needed = mCipher.Encrypt(plain.data(), static_cast<int>(plain.size()), nullptr, 0, false);
    std::string out(static_cast<size_t>(needed), '\0');
    mCipher.Encrypt(plain.data(), static_cast<int>(plain.size()), out.data(), needed, false);
    return out;
}

void TPrefs::AppendChunk(std::string& out, const char* tag, const std::string& payload, bool encipher)
{
    std::string body = encipher ? Encipher(payload) : payload;
    out.append(tag, 4);
    AppendLe(out, static_cast<uint32_t>(body.size()), 4);
    out += body;
}

std::string TPrefs::BuildFile()
{
    std::string out;
    AppendChunk(out, "IKEY", ValueBytes(mInstallKey), true);
    for (const auto& [groupKey, group] : mGroups) {
        AppendChunk(out, "IKEY", ValueBytes(groupKey), true);
        for (size_t index = 0; index < group.size(); ++index) {
            std::string user;
            AppendLe(user, static_cast<uint32_t>(index), 2);
            AppendChunk(out, "USER", user, false);
            for (const auto& [key, value] : group[index]) {
                std::string pair;
                AppendLe(pair, static_cast<uint32_t>(key.Length() + 1), 2);
                pair += ValueBytes(key);
                pair += value;
                AppendChunk(out, "KVPR", pair, true);
            }
        }
    }
    return out;
}

void TPrefs::NoteUnreadFile()
{
    mFile.NoteUnread();
    mUnreadNotice = true;
}

bool TPrefs::Save()
{
    if (!mSaveEnabled)
        return true;
    if (mHolds > 0) {
        mSavePending = true;
        return true;
    }
    mSavePending = false;
    os::TFileLock lock;
    TakeSaveLock(lock);
    TakeOtherCopiesSaves();
    return SwapInFile();
}

// A copy that saves without the lock (see TakeSaveLock), or while another does, may save between
// this one's reading the file again and its writing it, and the one that writes last would take
// the place of the other's save. So the file is swapped in for the one there in one step, and the
// file it replaced is looked at: when it is not the one this store read (or, after a swap, wrote),
// another copy saved in between; what it saved is merged and the file written again. Each copy
// merges what it replaced, so none loses another's save. On a file system that cannot swap, the
// file is read again and merged just before it is written.
bool TPrefs::SwapInFile()
{
    std::optional<std::string> expected = mSyncedFile;
    std::string file;
    for (int swap = 0; swap < kMaxSwaps; ++swap) {
        file = BuildFile();
        std::optional<std::string> replaced;
        switch (mFile.Swap(file.data(), static_cast<int>(file.size()), replaced)) {
        case TFileSwap::kFailed: return false;
        case TFileSwap::kUnsupported:
            TakeOtherCopiesSaves();
            file = BuildFile();
            if (!mFile.Write(file.data(), static_cast<int>(file.size())))
                return false;
            Synced(std::move(file));
            return true;
        case TFileSwap::kSwapped: break;
        }
        if (!replaced || replaced->empty() || replaced == expected) {
            Synced(std::move(file));
            return true;
        }
        const size_t size = replaced->size();
        replaced->resize(std::min(size, kMaxFile));
        TakeSaved(std::move(*replaced), size);
        expected = file;
    }
    Log("ERROR: other copies of the game saved prefs.dat at each of %d tries; the last may have lost one of theirs", kMaxSwaps);
    Synced(std::move(file));
    return true;
}

// Another copy of the game that wrote the file between this one's reading it again and writing it
// would lose what it saved: the copies' saves take turns, each holding the lock of a file of its
// own beside the saved one from the reading to the writing. A copy that keeps the lock too long
// holds this one up no longer: its save is made without the lock.
void TPrefs::TakeSaveLock(os::TFileLock& lock)
{
    const TString path = ResolvePath(mFile.GetName() + ".lock", false);
    const bool had = !path.IsEmpty() && lock.Acquire(path.CStr(), kSaveLockWaitMs);
    if (!had && !mLockFailing) {
        const TString file = mFile.GetName().Substr(mFile.GetName().FindChar(':') + 1);
        const std::string problem = path.IsEmpty() ? "no folder for it" : lock.Problem();
        Log("ERROR: could not have %s.lock (%s); saving %s without it", file.CStr(), problem.c_str(), file.CStr());
    }
    mLockFailing = !had;
}

void TPrefs::Synced(std::optional<std::string> file)
{
    mSyncedFile = std::move(file);
    mSynced = mGroups;
    const TGroup* group = std::as_const(*this).CurrentGroup();
    mTrace.resize(group ? group->size() : 0);
    for (size_t index = 0; index < mTrace.size(); ++index)
        mTrace[index].origin = static_cast<int>(index);
}

// Another copy of the game that saved since this store last read or wrote the file (another
// installation sharing the user folder, or a second start allowed to run) must not lose what it
// saved: its groups are taken as it saved them, and its changes to this installation's group are
// merged with this store's.
void TPrefs::TakeOtherCopiesSaves()
{
    std::string saved;
    size_t size = 0;
    if (!ReadFileStart(mFile.GetName(), saved, size) || saved.empty() || saved == mSyncedFile)
        return;
    TakeSaved(std::move(saved), size);
}

// Takes the groups of a file another copy saved (its first bytes, of `size` in all) and merges its
// changes to this installation's group with this store's.
void TPrefs::TakeSaved(std::string saved, size_t size)
{
    TGroups theirs;
    if (!ReadChunks(saved, size, theirs, false))
        NoteUnreadFile();
    for (const auto& [groupKey, group] : theirs) {
        if (groupKey != mInstallKey)
            mGroups[groupKey] = group;
    }
    auto own = theirs.find(mInstallKey);
    if (own != theirs.end())
        MergeOwnGroup(own->second);
    mSynced = std::move(theirs);
    mSyncedFile = std::move(saved);
}

namespace {

using TStoredRecord = std::map<TString, std::string>;
using TStoredGroup = std::vector<TStoredRecord>;

// How many keys two records hold with the same value.
size_t SharedValues(const TStoredRecord& a, const TStoredRecord& b)
{
    size_t same = 0;
    for (auto left = a.begin(), right = b.begin(); left != a.end() && right != b.end();) {
        if (left->first < right->first) {
            ++left;
        } else if (right->first < left->first) {
            ++right;
        } else {
            same += left->second == right->second;
            ++left;
            ++right;
        }
    }
    return same;
}

// Which record of `now` each record of `before` became, or -1. Records carry no name of their
// own and deleting one moves those after it, so a player is found by what it holds: the record
// that keeps the most of its values, at least half of them (another copy changes a few keys of a
// player, not most). The shared record, the first, stays the first.
std::vector<int> MatchRecords(const TStoredGroup& before, const TStoredGroup& now)
{
    std::vector<int> match(before.size(), -1);
    if (before.empty() || now.empty())
        return match;
    match[0] = 0;
    struct TCandidate {
        size_t same;
        size_t distance;
        size_t from;
        size_t to;
    };
    std::vector<TCandidate> candidates;
    for (size_t from = 1; from < before.size(); ++from) {
        for (size_t to = 1; to < now.size(); ++to) {
            size_t same = SharedValues(before[from], now[to]);
            size_t larger = std::max(before[from].size(), now[to].size());
            if (2 * same >= larger)
                candidates.push_back({same, from > to ? from - to : to - from, from, to});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
        return a.same != b.same ? a.same > b.same : a.distance < b.distance;
    });
    std::vector<bool> taken(now.size(), false);
    for (const TCandidate& candidate : candidates) {
        if (match[candidate.from] < 0 && !taken[candidate.to]) {
            match[candidate.from] = static_cast<int>(candidate.to);
            taken[candidate.to] = true;
        }
    }
    return match;
}

}  // namespace

// Per key: what this store wrote takes its value, everything else the saved one; a key the saved
// record lacks keeps this store's value (no copy removes single keys). This store's players keep
// their order; players only the saved file has follow them. A player this store deleted is left
// out. One the other copy deleted is left out too, unless this store wrote to it or it is the
// current player: then it comes back, whole.
void TPrefs::MergeOwnGroup(const TGroup& saved)
{
    TGroup& group = CurrentGroup();
    if (saved.empty()) {  // the other copy has no record here, not even the shared one
        for (TRecordTrace& trace : mTrace)
            trace.origin = -1;
        return;
    }
    auto synced = mSynced.find(mInstallKey);
    const TGroup before = synced == mSynced.end() ? TGroup() : synced->second;
    const std::vector<int> match = MatchRecords(before, saved);
    std::vector<bool> taken(saved.size(), false);
    std::vector<bool> held(before.size(), false);
    for (const TRecordTrace& trace : mTrace) {
        if (trace.origin >= 0)
            held[static_cast<size_t>(trace.origin)] = true;
    }
    for (size_t index = 0; index < before.size(); ++index) {
        if (!held[index] && match[index] >= 0)
            taken[static_cast<size_t>(match[index])] = true;  // deleted here: it stays deleted
    }
    const int current = GetInt(mUserIndexKey, -1, -1) + 1;
    TGroup merged;
    std::vector<TRecordTrace> traces;
    std::vector<int> moved(group.size(), -1);
    for (size_t index = 0; index < group.size(); ++index) {
        const TRecordTrace& trace = mTrace[index];
        int to = index == 0 ? 0 : trace.origin < 0 ? -1 : match[static_cast<size_t>(trace.origin)];
        bool deletedThere = to < 0 && trace.origin >= 0;
        if (deletedThere && trace.written.empty() && static_cast<int>(index) != current)
            continue;
        moved[index] = static_cast<int>(merged.size());
        traces.push_back({to, trace.written});
        if (to < 0) {
            merged.push_back(group[index]);
            continue;
        }
        taken[static_cast<size_t>(to)] = true;
        TRecord record = saved[static_cast<size_t>(to)];
        for (const auto& [key, value] : group[index]) {
            if (trace.written.count(key) > 0 || record.count(key) == 0)
                record[key] = value;
        }
        merged.push_back(std::move(record));
    }
    for (size_t index = 0; index < saved.size() && merged.size() <= static_cast<size_t>(kMaxRecordIndex); ++index) {
        if (!taken[index]) {
            merged.push_back(saved[index]);
            traces.push_back({static_cast<int>(index), {}});
        }
    }
    group = std::move(merged);
    mTrace = std::move(traces);
    FollowCurrentUser(moved);
}

// Players another copy deleted moved the ones after them: the current player's number, which this
// store wrote, moves with its player.
void TPrefs::FollowCurrentUser(const std::vector<int>& moved)
{
    if (mUserIndexKey.IsEmpty() || mTrace.empty() || mTrace[0].written.count(mUserIndexKey) == 0)
        return;
    int user = GetInt(mUserIndexKey, -1, -1);
    if (user >= 0 && user + 1 < static_cast<int>(moved.size()) && moved[static_cast<size_t>(user + 1)] != user + 1)
        CurrentGroup()[0][mUserIndexKey] = ValueBytes(TString::Format("%d", moved[static_cast<size_t>(user + 1)] - 1));
}

bool TPrefs::TakeUnreadNotice()
{
    return std::exchange(mUnreadNotice, false);
}

bool TPrefs::TakeSaveFailedNotice()
{
    return mFile.TakeSaveFailedNotice();
}

TPrefs::TSaveHold::~TSaveHold()
{
    if (--mPrefs.mHolds == 0 && mPrefs.mSavePending)
        mPrefs.Save();
}
