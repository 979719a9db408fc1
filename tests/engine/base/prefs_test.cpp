#include "engine/data/prefs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/cipher.h"
#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/os/filelock.h"
#include "engine/os/fs.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"
#include "tests/support/testenv.h"

namespace {

using ostrand::test::ReadFileText;
using ostrand::test::TempDir;
using ostrand::test::WriteFileText;

const char kKey[] = "UHJlZnNLZXkh";
const char kOtherKey[] = "T3RoZXJLZXkh";

struct TChunk {
    std::string tag;
    std::string plain;
};

uint32_t Le32(const std::string& data, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(data[at + static_cast<size_t>(i)]);
    return value;
}

// Splits a file into its chunks, deciphering all but "USER".
std::vector<TChunk> Chunks(const std::string& file, const char* key)
{
    TCipher cipher(key);
    std::vector<TChunk> chunks;
    for (size_t at = 0; at + 8 <= file.size();) {
        uint32_t length = Le32(file, at + 4);
        std::string payload = file.substr(at + 8, length);
        if (file.compare(at, 4, "USER") != 0) {
            std::string plain(payload.size(), '\0');
            EXPECT_EQ(cipher.Decrypt(payload.data(), static_cast<int>(payload.size()), plain.data(), static_cast<int>(plain.size()), false), 0);
            payload = plain.substr(0, cipher.GetLastLength());
        }
        chunks.push_back({file.substr(at, 4), payload});
        at += 8 + length;
    }
    return chunks;
}

// Where each chunk of a file begins.
std::vector<size_t> ChunkStarts(const std::string& file)
{
    std::vector<size_t> starts;
    for (size_t at = 0; at + 8 <= file.size(); at += 8 + Le32(file, at + 4))
        starts.push_back(at);
    return starts;
}

std::string Chunk(const char* tag, const std::string& plain, const char* key)
{
    std::string payload = plain;
    if (std::string(tag) != "USER") {
        static std::map<std::string, TCipher> ciphers;  // a key's schedule takes as long as 4 KiB enciphered
        TCipher& cipher = ciphers.try_emplace(key, key).first->second;
        payload.assign(plain.size() + 8 - plain.size() % 8, '\0');
        cipher.Encrypt(plain.data(), static_cast<int>(plain.size()), payload.data(), static_cast<int>(payload.size()), false);
    }
    std::string out = tag;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(payload.size() >> (8 * i));
    return out + payload;
}

std::string Pair(const std::string& key, const std::string& value)
{
    std::string out;
    out += static_cast<char>(key.size() + 1);
    out += '\0';
    return out + key + '\0' + value;
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AssetIndexReset();  // "user:" names are remembered with the folder of an earlier test
        SetFileFolders(dir.Path().c_str(), "", "");
        ClearSettings();
        SetSetting("encryptionkey", kKey);
        SetSetting("installkey", "Alpha");
        LogInit(dir.Path().c_str());
    }
    void TearDown() override
    {
        LogInit(nullptr);
        ClearSettings();
        SetFileFolders("", "", "");
        AssetIndexReset();
    }

    std::string PrefsFile() const { return ReadFileText(dir.Path() / "prefs.dat"); }
    void WritePrefsFile(const std::string& data) const { WriteFileText(dir.Path() / "prefs.dat", data); }
    std::string LogText() const { return ReadFileText(dir.Path() / "logfile.txt"); }
    bool Exists(const char* name) const { return std::filesystem::exists(dir.Path() / name); }
    // Where this process writes a save before it takes the place of prefs.dat.
    std::filesystem::path TempPath() const { return OsTempPathFor((dir.Path() / "prefs.dat").c_str()); }

    TempDir dir;
};

TEST_F(PrefsTest, NewStoreIsEmptyAndWritesNothing)
{
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetNumUsers(), 0);
    EXPECT_STREQ(prefs.GetString("name", "none", 0).CStr(), "none");
    EXPECT_EQ(prefs.GetInt("level", 7, -1), 7);
    EXPECT_FALSE(Exists("prefs.dat"));

    TPrefs quiet(false);
    quiet.SetString("name", "x", -1, true);
    EXPECT_FALSE(Exists("prefs.dat"));
}

TEST_F(PrefsTest, SetForUserTwoMakesFourRecordsAndSurvivesReload)
{
    {
        TPrefs prefs(true);
        prefs.SetInt("score", 12, 2, true);
        EXPECT_EQ(prefs.GetNumUsers(), 3);
        prefs.SetString("name", "ignored", -2, true);
        EXPECT_EQ(prefs.GetNumUsers(), 3);
    }
    TPrefs again(true);
    EXPECT_EQ(again.GetNumUsers(), 3);
    EXPECT_EQ(again.GetInt("score", 0, 2), 12);
    EXPECT_EQ(again.GetInt("score", -5, 0), -5);
    EXPECT_EQ(again.GetInt("score", -5, 3), -5);
    EXPECT_STREQ(again.GetString("name", "d", -2).CStr(), "d");
}

TEST_F(PrefsTest, FileHoldsTheRunKeyThenEveryGroupInOrder)
{
    TPrefs prefs(true);
    prefs.SetString("b", "2", -1, false);
    prefs.SetString("a", "1", -1, false);
    prefs.SetString("n", "Ann", 0, true);
    std::string file = PrefsFile();
    std::vector<TChunk> chunks = Chunks(file, kKey);
    std::vector<std::pair<std::string, std::string>> expected = {{"IKEY", std::string("alpha", 6)},
        {"IKEY", std::string("alpha", 6)}, {"USER", std::string("\0\0", 2)}, {"KVPR", Pair("a", std::string("1", 2))},
        {"KVPR", Pair("b", std::string("2", 2))}, {"USER", std::string("\1\0", 2)}, {"KVPR", Pair("n", std::string("Ann", 4))}};
    ASSERT_EQ(chunks.size(), expected.size());
    for (size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].tag, expected[i].first) << i;
        EXPECT_EQ(chunks[i].plain, expected[i].second) << i;
    }
}

TEST_F(PrefsTest, InstallFileNamesTheInstallationOrAdoptsTheFiles)
{
    SetSetting("installkey", "Writer");
    TPrefs(true).SetString("name", "Ann", 0, true);
    SetSetting("installkey", "");

    std::string install = "Writer";  // a key of its own, compared lower-cased
    AssetIndexAdd("install.txt", install.data(), static_cast<int>(install.size()));
    EXPECT_STREQ(TPrefs(true).GetString("name", "", 0).CStr(), "Ann");

    std::string empty;  // empty: the installation takes the key that wrote the file
    AssetIndexAdd("install.txt", empty.data(), 0);
    EXPECT_STREQ(TPrefs(true).GetString("name", "", 0).CStr(), "Ann");

    AssetIndexAdd("install.txt", nullptr, 0);  // absent: the setting, here "unknown"
    EXPECT_EQ(TPrefs(true).GetNumUsers(), 0);
}

TEST_F(PrefsTest, DeleteUserMovesLaterUsersDownAndIgnoresOthers)
{
    TPrefs prefs(true);
    prefs.SetString("shared", "yes", -1, false);
    for (int user = 0; user < 3; ++user)
        prefs.SetInt("id", user, user, false);
    for (int outside : {-1, -2, 3})
        prefs.DeleteUser(outside);
    EXPECT_EQ(prefs.GetNumUsers(), 3);
    EXPECT_STREQ(prefs.GetString("shared", "", -1).CStr(), "yes");

    prefs.DeleteUser(0);
    EXPECT_EQ(prefs.GetNumUsers(), 2);
    EXPECT_EQ(prefs.GetInt("id", -9, 0), 1);
    EXPECT_EQ(prefs.GetInt("id", -9, 1), 2);
    EXPECT_STREQ(prefs.GetString("shared", "", -1).CStr(), "yes");
}

TEST_F(PrefsTest, TwoInstallKeysShareOneFile)
{
    TPrefs(true).SetString("name", "Ann", 0, true);
    SetSetting("installkey", "BETA");
    {
        TPrefs beta(true);
        EXPECT_EQ(beta.GetNumUsers(), 0);
        beta.SetString("name", "Bob", 0, true);
        beta.SetString("name", "Cid", 1, true);
    }
    EXPECT_EQ(TPrefs(true).GetNumUsers(), 2);
    SetSetting("installkey", "alpha");
    TPrefs alpha(true);
    EXPECT_EQ(alpha.GetNumUsers(), 1);
    EXPECT_STREQ(alpha.GetString("name", "", 0).CStr(), "Ann");
}

TEST_F(PrefsTest, ValueKeepsBytesAfterAZeroOnlyInTheFile)
{
    std::string file = Chunk("IKEY", std::string("alpha", 6), kKey) + Chunk("IKEY", std::string("alpha", 6), kKey) +
        Chunk("USER", std::string("\0\0", 2), kKey) + Chunk("KVPR", Pair("k", std::string("ab\0cd", 6)), kKey);
    WritePrefsFile(file);
    TPrefs prefs(true);
    EXPECT_STREQ(prefs.GetString("k", "", -1).CStr(), "ab");
    prefs.SetString("other", "1", -1, true);
    std::vector<TChunk> chunks = Chunks(PrefsFile(), kKey);
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks[3].plain, Pair("k", std::string("ab\0cd", 6)));
    EXPECT_FALSE(Exists("prefs.dat.bad"));
}

TEST_F(PrefsTest, UnreadableFileIsKeptAsideBeforeTheFirstSave)
{
    TPrefs(true).SetString("name", "Ann", 0, true);
    std::string good = PrefsFile();

    struct Case {
        const char* what;
        std::string file;
        const char* key;
        bool nothingLoaded;
    } cases[] = {
        {"first chunk not IKEY", "JKEY" + good.substr(4), kKey, false},  // the group's own key follows
        {"damaged later chunk", good.substr(0, good.size() - 3), kKey, false},
        {"another key", good, kOtherKey, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.Path() / "prefs.dat.bad");
        WritePrefsFile(c.file);
        SetSetting("encryptionkey", c.key);
        TPrefs prefs(true);
        if (c.nothingLoaded) {
            EXPECT_EQ(prefs.GetNumUsers(), 0) << c.what;
        }
        EXPECT_FALSE(Exists("prefs.dat.bad")) << c.what;
        prefs.SetString("fresh", "1", -1, true);
        EXPECT_EQ(ReadFileText(dir.Path() / "prefs.dat.bad"), c.file) << c.what;
        EXPECT_NE(LogText().find("kept it aside as prefs.dat.bad"), std::string::npos) << c.what;
        EXPECT_STREQ(TPrefs(true).GetString("fresh", "", -1).CStr(), "1") << c.what;
    }
    // The records of the file written with another key can still be recovered from the copy.
    SetSetting("encryptionkey", kKey);
    WritePrefsFile(ReadFileText(dir.Path() / "prefs.dat.bad"));
    EXPECT_STREQ(TPrefs(true).GetString("name", "", 0).CStr(), "Ann");
}

TEST_F(PrefsTest, FileCutAtAnyByteLoadsOnlyCorrectValues)
{
    {
        TPrefs prefs(true);
        prefs.SetString("shared", "yes", -1, false);
        prefs.SetString("name", "Ann", 0, false);
        prefs.SetString("name", "Bob", 1, true);
    }
    std::string full = PrefsFile();
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        WritePrefsFile(full.substr(0, cut));
        TPrefs prefs(false);
        std::string shared = prefs.GetString("shared", "?", -1).CStr();
        std::string ann = prefs.GetString("name", "?", 0).CStr();
        std::string bob = prefs.GetString("name", "?", 1).CStr();
        EXPECT_TRUE(shared == "?" || shared == "yes") << cut;
        EXPECT_TRUE(ann == "?" || ann == "Ann") << cut;
        EXPECT_TRUE(bob == "?" || bob == "Bob") << cut;
        if (cut == full.size()) {
            EXPECT_EQ(shared + ann + bob, "yesAnnBob");
        }
    }
}

// One damaged chunk costs only what it held. A damaged record index or group key must not hand
// the pairs after it to the record or the group before it: they are skipped up to the next one.
TEST_F(PrefsTest, DamagedChunksAreSkippedAndTheChunksAfterThemRead)
{
    SetSetting("installkey", "beta");
    TPrefs(true).SetString("name", "Cid", 0, true);
    SetSetting("installkey", "alpha");
    {
        TPrefs prefs(true);
        prefs.SetString("shared", "yes", -1, false);
        prefs.SetString("name", "Ann", 0, false);
        prefs.SetString("score", "7", 0, false);
        prefs.SetString("name", "Bob", 1, true);
    }
    const std::string good = PrefsFile();
    const std::vector<TChunk> chunks = Chunks(good, kKey);
    const std::vector<size_t> starts = ChunkStarts(good);
    ASSERT_EQ(chunks.size(), starts.size());
    auto find = [&](const std::string& tag, const std::string& plain, size_t from = 0) {
        for (size_t i = from; i < chunks.size(); ++i) {
            if (chunks[i].tag == tag && chunks[i].plain == plain)
                return i;
        }
        ADD_FAILURE() << "no chunk " << tag;
        return size_t(0);
    };
    // A flipped bit in an enciphered payload's last block spoils its pad; a record index above
    // 1024 cannot be.
    auto spoilPad = [&](size_t chunk) {
        std::string file = good;
        size_t end = starts[chunk] + 8 + Le32(good, starts[chunk] + 4);
        file[end - 1] = static_cast<char>(file[end - 1] ^ 0x10);
        return file;
    };
    auto spoilIndex = [&](size_t chunk) {
        std::string file = good;
        file[starts[chunk] + 8] = file[starts[chunk] + 9] = '\xff';
        return file;
    };
    size_t alphaKey = find("IKEY", std::string("alpha", 6), 1);
    size_t annRecord = find("USER", std::string("\1\0", 2));
    struct Case {
        const char* what;
        std::string file;
        const char* alpha;  // shared, Ann's name and score, Bob's name as read under "alpha"
        const char* cid;    // user 0 under "beta"
    } cases[] = {
        {"Ann's name", spoilPad(find("KVPR", Pair("name", std::string("Ann", 4)))), "yes ? 7 Bob", "Cid"},
        {"Ann's record index", spoilIndex(annRecord), "yes ? ? Bob", "Cid"},
        // The only key lost, and no group of alpha read: its players are alpha's.
        {"the group key of alpha", spoilPad(alphaKey), "yes Ann 7 Bob", "Cid"},
        {"the run's own key, the first chunk", spoilPad(0), "yes Ann 7 Bob", "Cid"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.Path() / "prefs.dat.bad");
        WritePrefsFile(c.file);
        SetSetting("installkey", "alpha");
        TPrefs prefs(true);
        std::string alpha = std::string(prefs.GetString("shared", "?", -1).CStr()) + " " +
            prefs.GetString("name", "?", 0).CStr() + " " + prefs.GetString("score", "?", 0).CStr() + " " +
            prefs.GetString("name", "?", 1).CStr();
        EXPECT_EQ(alpha, c.alpha) << c.what;
        EXPECT_TRUE(prefs.TakeUnreadNotice()) << c.what;
        EXPECT_FALSE(prefs.TakeUnreadNotice()) << c.what;
        prefs.SetString("fresh", "1", -1, true);
        EXPECT_EQ(ReadFileText(dir.Path() / "prefs.dat.bad"), c.file) << c.what;
        SetSetting("installkey", "beta");
        EXPECT_STREQ(TPrefs(false).GetString("name", "?", 0).CStr(), c.cid) << c.what;
        EXPECT_EQ(TPrefs(false).GetNumUsers(), 1) << c.what;
    }
    EXPECT_NE(LogText().find("damaged chunk(s) skipped"), std::string::npos);
}

// Two installations' players as the game keeps them: per installation a shared record and its
// players, each with the keys of a player who has begun the first level and a value of its own for
// each key, so that a value read from another record shows.
struct TSampleFile {
    using TRecord = std::map<TString, TString>;
    std::map<std::string, std::vector<TRecord>> groups;
    std::string file;
    // The group and record each byte's chunk belongs to; record -1 for a group's key, which
    // names all of them. The first chunk, the key of the run that wrote the file, names none.
    std::vector<std::pair<std::string, int>> owners;
};

// A program folder's path and the key of an installation without one, which saves last, so that
// the file's first chunk names the second group; each with the players given.
TSampleFile TwoInstallations(const std::filesystem::path& folder, int firstPlayers, int secondPlayers)
{
    TSampleFile sample;
    std::filesystem::remove(folder / "prefs.dat");
    const std::pair<const char*, int> installs[] = {
        {"/home/ann/games/brasswick/", firstPlayers}, {"unknown", secondPlayers}};
    int id = 0;
    for (const auto& [install, players] : installs) {
        std::vector<TSampleFile::TRecord>& records = sample.groups[install];
        records.push_back({{"curuser", TString::Format("%d", players - 1)}, {"fullscreen", TString::Format("%d", id)}});
        for (int player = 0; player < players; ++player, ++id) {
            TSampleFile::TRecord record = {{"name", TString::Format("Player%d", id)}};
            int value = 1000 * id;
            for (const char* key : {"curlevel", "highlevel", "flamestutorialshowed", "musiclevel", "soundlevel", "soundoff"})
                record[key] = TString::Format("%d", ++value);
            records.push_back(record);
        }
        SetSetting("installkey", install);
        TPrefs prefs(true);
        for (size_t record = 0; record < records.size(); ++record) {
            for (const auto& [key, value] : records[record])
                prefs.SetString(key, value, static_cast<int>(record) - 1, false);
        }
        prefs.Save();
    }
    sample.file = ReadFileText(folder / "prefs.dat");
    const std::vector<TChunk> chunks = Chunks(sample.file, kKey);
    const std::vector<size_t> starts = ChunkStarts(sample.file);
    std::pair<std::string, int> owner{"", -1};
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].tag == "IKEY")
            owner = {i == 0 ? "" : chunks[i].plain.c_str(), -1};
        else if (chunks[i].tag == "USER")
            owner.second = static_cast<unsigned char>(chunks[i].plain[0]);
        sample.owners.resize(i + 1 < starts.size() ? starts[i + 1] : sample.file.size(), owner);
    }
    return sample;
}

TSampleFile TwoInstallationsFivePlayers(const std::filesystem::path& folder)
{
    return TwoInstallations(folder, 3, 2);
}

using TReached = std::set<std::pair<std::string, int>>;

// The records whose chunks lie between the bytes `from` and `to` of the sample file.
TReached Reached(const TSampleFile& sample, size_t from, size_t to)
{
    TReached reached;
    for (size_t at = from; at < to && at < sample.owners.size(); ++at)
        reached.insert(sample.owners[at]);
    return reached;
}

// What a damaged sample file reads as, against what it held: a record the damage did not reach
// keeps every value, one it reached may lose values but never takes another's, and no installation
// gains a player. With `orLeftAside`, a record the damage did not reach may also be left out whole
// (it then stays in the file kept aside), when the load tells of damage. Empty when all is so.
std::string Misread(const TSampleFile& sample, const std::string& damaged, const TReached& hit, bool orLeftAside = false)
{
    const TString missing = "?";
    AssetIndexAdd("user:prefs.dat", damaged.data(), static_cast<int>(damaged.size()));
    std::string wrong;
    for (const auto& [install, records] : sample.groups) {
        SetSetting("installkey", install.c_str());
        TPrefs prefs(false);
        const bool told = prefs.TakeUnreadNotice();
        int lastWhole = 0;  // players up to the last one the damage did not reach
        for (size_t record = 0; record < records.size(); ++record) {
            const bool reached = hit.count({install, -1}) > 0 || hit.count({install, static_cast<int>(record)}) > 0;
            size_t same = 0;
            size_t lost = 0;
            for (const auto& [key, value] : records[record]) {
                const TString read = prefs.GetString(key, missing, static_cast<int>(record) - 1);
                same += read == value;
                lost += read == missing;
                if (!(read == value) && !(read == missing))
                    wrong += install + " record " + std::to_string(record) + " " + key.CStr() + " reads " + read.CStr() + "; ";
            }
            const bool leftAside = orLeftAside && told && lost == records[record].size();
            if (!reached && same < records[record].size() && !leftAside)
                wrong += install + " record " + std::to_string(record) + " lost values; ";
            lastWhole = reached || leftAside ? lastWhole : static_cast<int>(record);
        }
        if (prefs.GetNumUsers() < lastWhole || prefs.GetNumUsers() + 1 > static_cast<int>(records.size()))
            wrong += install + " has " + std::to_string(prefs.GetNumUsers()) + " players; ";
    }
    AssetIndexAdd("user:prefs.dat", nullptr, 0);
    return wrong;
}

// Damage costs at most the players it reached, whether one flipped bit (a flipped length leads
// into the middle of the chunks after; an index that still reads may stand out of order) or a
// zeroed sector of a disk, which takes several chunks at once (a group's key among them, or the
// chunk after it only in part). The players it did not reach keep their places and every value.
TEST_F(PrefsTest, AFlippedBitOrAZeroedSectorCostsAtMostThePlayersItReached)
{
    const TSampleFile sample = TwoInstallationsFivePlayers(dir.Path());
    LogInit(nullptr);  // some twenty thousand loads
    std::vector<std::string> wrong;
    for (size_t bit = 0; bit < sample.file.size() * 8; ++bit) {
        std::string file = sample.file;
        file[bit / 8] = static_cast<char>(file[bit / 8] ^ (1 << (bit % 8)));
        std::string misread = Misread(sample, file, Reached(sample, bit / 8, bit / 8 + 1));
        if (!misread.empty())
            wrong.push_back("bit " + std::to_string(bit) + ": " + misread);
    }
    constexpr size_t kSector = 512;
    for (size_t at = 0; at < sample.file.size(); at += kSector) {
        std::string file = sample.file;
        std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at), std::min(kSector, file.size() - at), '\0');
        std::string misread = Misread(sample, file, Reached(sample, at, at + kSector));
        if (!misread.empty())
            wrong.push_back("sector at " + std::to_string(at) + ": " + misread);
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " damaged files misread, the first: " << wrong.front();
}

// Zeroed bytes over a group's end may have taken the next group's key: the records after them are
// then no one's until a key reads (they stay in the file kept aside), never the group's before
// (whose index they would continue: another installation's players, or another player's values,
// under this one). Every window that covers a group key, at every 4-byte offset, in files whose
// first group has fewer players than the second and more.
TEST_F(PrefsTest, ZeroedBytesOverAGroupsEndGiveNoPlayerToAnotherInstallation)
{
    LogInit(nullptr);
    std::vector<std::string> wrong;
    size_t loads = 0;
    for (auto [first, second] : {std::pair(1, 4), {3, 4}, {4, 1}, {4, 3}}) {
        const TSampleFile sample = TwoInstallations(dir.Path(), first, second);
        const std::vector<TChunk> chunks = Chunks(sample.file, kKey);
        const std::vector<size_t> starts = ChunkStarts(sample.file);
        for (size_t key = 1; key < chunks.size(); ++key) {
            if (chunks[key].tag != "IKEY")
                continue;
            const size_t keyEnd = starts[key + 1];
            for (size_t window : {64, 128, 256, 512}) {
                for (size_t at = starts[key] > window ? (starts[key] - window) / 4 * 4 : 0; at < keyEnd; at += 4) {
                    std::string file = sample.file;
                    const size_t end = std::min(at + window, file.size());
                    std::fill(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(end), '\0');
                    std::string misread = Misread(sample, file, Reached(sample, at, end), true);
                    ++loads;
                    if (!misread.empty()) {
                        wrong.push_back(std::to_string(first) + " and " + std::to_string(second) + " players, " +
                            std::to_string(window) + " bytes at " + std::to_string(at) + ": " + misread);
                    }
                }
            }
        }
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << loads << " damaged files misread, the first: " << wrong.front();
}

// Chunks cut out of the file leave no damaged bytes behind: a lost record index shows only in the
// order of the keys after it, a lost group key in the order of the record indices after it.
TEST_F(PrefsTest, ChunksCutOutCostOnlyThePlayersTheyHeld)
{
    const TSampleFile sample = TwoInstallationsFivePlayers(dir.Path());
    const std::vector<TChunk> chunks = Chunks(sample.file, kKey);
    const std::vector<size_t> starts = ChunkStarts(sample.file);
    const std::string alpha = "/home/ann/games/brasswick/";
    auto chunkOf = [&](const std::string& tag, const std::string& group, int record) {
        for (size_t i = 1; i < chunks.size(); ++i) {
            if (chunks[i].tag == tag && sample.owners[starts[i]] == std::pair(group, record))
                return i;
        }
        ADD_FAILURE() << "no " << tag << " chunk of " << group << " record " << record;
        return size_t(0);
    };
    struct Case {
        const char* what;
        std::vector<size_t> cut;
    } cases[] = {
        {"a player's record index", {chunkOf("USER", alpha, 2)}},
        {"two players' record indices", {chunkOf("USER", alpha, 1), chunkOf("USER", alpha, 2)}},
        {"the shared record's and a player's indices", {chunkOf("USER", "unknown", 0), chunkOf("USER", "unknown", 1)}},
        {"an installation's key", {chunkOf("IKEY", "unknown", -1)}},
    };
    for (const Case& c : cases) {
        std::string file;
        TReached hit;
        for (size_t i = 0; i < chunks.size(); ++i) {
            const size_t end = i + 1 < starts.size() ? starts[i + 1] : sample.file.size();
            const bool cut = std::find(c.cut.begin(), c.cut.end(), i) != c.cut.end();
            if (cut)
                hit.insert(sample.owners[starts[i]]);
            else
                file += sample.file.substr(starts[i], end - starts[i]);
        }
        EXPECT_EQ(Misread(sample, file, hit), "") << c.what;
    }
}

// A group key that is no text, or this installation's with one cipher block turned to noise that
// reads as text (damage that kept the chunk's shape), leaves its players with no installation.
// They are taken as this installation's only when they can be no other's: theirs is the only key
// lost and no group of this installation was read. The file is kept aside and the player told
// either way. Another installation's folder that differs from this one's in a few bytes is no
// damage.
TEST_F(PrefsTest, PlayersUnderALostKeyAreThisInstallationsOnlyWhenNoOneElseCanClaimThem)
{
    const TSampleFile sample = TwoInstallationsFivePlayers(dir.Path());
    const std::vector<TChunk> chunks = Chunks(sample.file, kKey);
    const std::string alpha = "/home/ann/games/brasswick/";
    // The file with the bytes from `at` of the group keys named replaced by `bytes`.
    auto change = [&](const std::set<std::string>& keys, size_t at, const std::string& bytes) {
        std::string file;
        for (size_t i = 0; i < chunks.size(); ++i) {
            std::string plain = chunks[i].plain;
            if (i > 0 && chunks[i].tag == "IKEY" && keys.count(plain.c_str()) > 0)
                plain.replace(at, bytes.size(), bytes);
            file += Chunk(chunks[i].tag.c_str(), plain, kKey);
        }
        return file;
    };
    auto lose = [&](const std::set<std::string>& keys) { return change(keys, 1, "\x01"); };
    // Zeroed from inside this installation's key to the end of the other's: one stretch of damage
    // that took two keys.
    const std::vector<size_t> starts = ChunkStarts(sample.file);
    std::vector<size_t> keys;
    for (size_t i = 1; i < chunks.size(); ++i) {
        if (chunks[i].tag == "IKEY")
            keys.push_back(i);
    }
    std::string twoKeysAtOnce = sample.file;
    std::fill(twoKeysAtOnce.begin() + static_cast<std::ptrdiff_t>(starts[keys[0]] + 8),
        twoKeysAtOnce.begin() + static_cast<std::ptrdiff_t>(starts[keys[1] + 1]), '\0');
    struct Case {
        const char* what;
        std::string file;
        const char* players[2];  // as alpha reads them, then as "unknown" does
        bool taken[2];  // whether it took the lost group as its own
        bool damaged[2];  // whether it saw damage
    } cases[] = {
        {"this installation's key", lose({alpha}), {"Player0 Player1 Player2 ", "Player3 Player4 "}, {true, false},
            {true, true}},
        // Text to another installation, which keeps it as it keeps any group it does not know.
        {"this installation's key, a block of noise that is text", change({alpha}, 8, "Q9v]@x\xd0\x86"),
            {"Player0 Player1 Player2 ", "Player3 Player4 "}, {true, false}, {true, false}},
        {"both keys", lose({alpha, "unknown"}), {"", ""}, {false, false}, {true, true}},
        {"both keys at one go", twoKeysAtOnce, {"", ""}, {false, false}, {true, true}},
        {"another installation's folder beside this one's", change({alpha}, 8, "N/GAMEZ/"), {"", "Player3 Player4 "},
            {false, false}, {false, false}},
    };
    for (const Case& c : cases) {
        for (int reader = 0; reader < 2; ++reader) {
            std::filesystem::remove(dir.Path() / "prefs.dat.bad");
            LogInit(dir.Path().c_str());
            WritePrefsFile(c.file);
            SetSetting("installkey", reader == 0 ? alpha.c_str() : "unknown");
            TPrefs prefs(true);
            std::string players;
            for (int user = 0; user < prefs.GetNumUsers(); ++user)
                players += std::string(prefs.GetString("name", "?", user).CStr()) + " ";
            EXPECT_EQ(players, c.players[reader]) << c.what << ", reader " << reader;
            const std::string log = LogText();
            EXPECT_EQ(log.find("the players under it are read as this installation's") != std::string::npos,
                c.taken[reader])
                << c.what << ", reader " << reader << ": " << log;
            EXPECT_EQ(prefs.TakeUnreadNotice(), c.damaged[reader]) << c.what << ", reader " << reader;
            prefs.SetString("fresh", "1", -1, true);
            EXPECT_EQ(Exists("prefs.dat.bad") ? ReadFileText(dir.Path() / "prefs.dat.bad") : "",
                c.damaged[reader] ? c.file : "")
                << c.what << ", reader " << reader;
        }
    }
}

// Damage that keeps a chunk's shape (a flipped bit in a block before the last, a crafted file) is
// seen by what the chunk holds: a key or group key that is no clean text, or a value that is no
// text, is skipped like any damaged chunk, kept aside, told, and never saved back. A group key of
// another installation is text, and its group is no damage.
TEST_F(PrefsTest, KeysAndValuesThatAreNoTextAreDamage)
{
    const std::string install = "/home/ann/games/brasswick/";  // four blocks once enciphered
    SetSetting("installkey", install.c_str());
    auto key = [](const std::string& text) { return text + '\0'; };
    auto pair = [](const std::string& name, const std::string& value) { return Pair(name, value + '\0'); };
    // The chunks of a file with two installations; each case changes one of them.
    std::vector<std::pair<const char*, std::string>> plain = {{"IKEY", key(install)}, {"IKEY", key(install)},
        {"USER", std::string("\0\0", 2)}, {"KVPR", pair("shared", "yes")}, {"USER", std::string("\1\0", 2)},
        {"KVPR", pair("flamestutorialshowed", "1")}, {"KVPR", pair("name", "Ann")}, {"USER", std::string("\2\0", 2)},
        {"KVPR", pair("name", "Bob")}, {"IKEY", key("beta")}, {"USER", std::string("\0\0", 2)},
        {"USER", std::string("\1\0", 2)}, {"KVPR", pair("name", "Cid")}};
    auto build = [&](size_t changed, const std::string& with) {
        std::string file;
        for (size_t i = 0; i < plain.size(); ++i)
            file += Chunk(plain[i].first, i == changed ? with : plain[i].second, kKey);
        return file;
    };
    // One bit of the second cipher block of a chunk's payload flipped: the pad, in the last
    // block, stays whole.
    auto flipped = [&](size_t chunk) {
        std::string file = build(plain.size(), "");
        file[ChunkStarts(file)[chunk] + 8 + 8 + 3] ^= 0x04;
        return file;
    };
    struct Case {
        const char* what;
        std::string file;
        const char* read;  // shared, Ann's flag and name, Bob's name, then Cid's under "beta"
    } cases[] = {
        {"no damage: two installations", build(plain.size(), ""), "yes 1 Ann Bob Cid"},
        {"a key with a control byte", build(5, pair("flamestutorial\x01showed", "1")), "yes ? Ann Bob Cid"},
        {"a key that is no UTF-8", build(6, pair("n\xe4me", "Ann")), "yes 1 ? Bob Cid"},
        {"a value that is no UTF-8", build(8, pair("name", "B\xc3\x28")), "yes 1 Ann ? Cid"},
        {"a value with a control byte", build(8, pair("name", "B\x1b" "b")), "yes 1 Ann ? Cid"},
        // This installation's key, the only one lost: its players are still its own.
        {"a group key with a control byte", build(1, key("/home/ann/games/\x7f" "brasswick/")), "yes 1 Ann Bob Cid"},
        // Another's: they are not this one's, and its save keeps them only in the copy set aside.
        {"a group key that is no UTF-8", build(9, key("b\xe9ta")), "yes 1 Ann Bob ?"},
        {"a bit flipped inside a key", flipped(5), "yes ? Ann Bob Cid"},
        {"a bit flipped inside a group key", flipped(1), "yes 1 Ann Bob Cid"},
    };
    for (const Case& c : cases) {
        for (const char* name : {"prefs.dat.bad", "prefs.dat.bad.1"})
            std::filesystem::remove(dir.Path() / name);
        WritePrefsFile(c.file);
        SetSetting("installkey", install.c_str());
        TPrefs prefs(true);
        std::string read;
        for (auto [name, user] : {std::pair("shared", -1), {"flamestutorialshowed", 0}, {"name", 0}, {"name", 1}})
            read += std::string(prefs.GetString(name, "?", user).CStr()) + " ";
        const bool damaged = std::string(c.what).find("no damage") == std::string::npos;
        EXPECT_EQ(prefs.TakeUnreadNotice(), damaged) << c.what;
        prefs.SetString("fresh", "1", -1, true);
        EXPECT_EQ(Exists("prefs.dat.bad"), damaged) << c.what;
        // Nothing that is no text went back into the file.
        for (const TChunk& chunk : Chunks(PrefsFile(), kKey)) {
            for (char byte : chunk.tag == "USER" ? std::string() : chunk.plain.substr(chunk.tag == "KVPR" ? 2 : 0))
                EXPECT_TRUE(byte == 0 || (byte >= 0x20 && byte < 0x7f)) << c.what;
        }
        SetSetting("installkey", "beta");
        read += TPrefs(false).GetString("name", "?", 0).CStr();
        EXPECT_EQ(read, c.read) << c.what;
    }

    // The installation's own key is the program folder's path, whatever its bytes.
    SetSetting("installkey", "/home/j\xe9r\xf4me/games/");
    TPrefs(true).SetString("name", "Ann", 0, true);
    TPrefs again(true);
    EXPECT_FALSE(again.TakeUnreadNotice());
    EXPECT_STREQ(again.GetString("name", "", 0).CStr(), "Ann");
}

// A file past 8 MiB, however well formed, is damage (the game's own is a few kilobytes): only its
// first 8 MiB are read, and it is kept aside and told like any damaged file.
TEST_F(PrefsTest, AFileOverTheSizeCapIsReadOnlyToTheCapAndKeptAside)
{
    const std::string big((4u << 20) - 100, 'x');  // a pair of nearly the largest chunk
    std::string file = Chunk("IKEY", std::string("alpha", 6), kKey) + Chunk("IKEY", std::string("alpha", 6), kKey) +
        Chunk("USER", std::string("\0\0", 2), kKey) + Chunk("USER", std::string("\1\0", 2), kKey) +
        Chunk("KVPR", Pair("name", std::string("Ann", 4)), kKey);
    for (const char* key : {"oversize1", "oversize2", "oversize3"})  // after "name", as Save orders keys
        file += Chunk("KVPR", Pair(key, big + '\0'), kKey);
    ASSERT_GT(file.size(), 8u << 20);
    WritePrefsFile(file);
    TPrefs prefs(true);
    EXPECT_STREQ(prefs.GetString("name", "", 0).CStr(), "Ann");
    EXPECT_EQ(prefs.GetString("oversize1", "", 0).Length(), static_cast<int>(big.size()));
    EXPECT_EQ(prefs.GetString("oversize3", "", 0).Length(), 0);
    EXPECT_TRUE(prefs.TakeUnreadNotice());
    EXPECT_NE(LogText().find("more than the 8388608 a preference file may"), std::string::npos);
    prefs.SetString("oversize1", "", 0, true);
    EXPECT_TRUE(ReadFileText(dir.Path() / "prefs.dat.bad") == file);  // not printed: 12 MB
}

// A damaged file costs no more than its size: twice as long, it takes at most twice the bytes
// deciphered and the records made, it makes no record it could not have held (each at least a
// 10-byte index chunk), and a save after it writes no more than it held. Two crafted shapes: all
// chunk headers, each claiming a length that reaches the file's end, where a whole pad stands
// (deciphered to the end from every one of them); and group keys, each followed by a damaged byte
// and a record claiming the highest index (every record below it made, for every key).
TEST_F(PrefsTest, ADamagedFileTwiceAsLongTakesAtMostTwiceTheWork)
{
    const std::string start = Chunk("IKEY", std::string("alpha", 6), kKey) + Chunk("IKEY", std::string("alpha", 6), kKey) +
        Chunk("USER", std::string("\0\0", 2), kKey) + Chunk("KVPR", Pair("name", std::string("Ann", 4)), kKey);
    const std::string pad = Chunk("KVPR", "", kKey).substr(8);
    auto headers = [&](size_t count) {
        std::string file = start;
        const size_t end = start.size() + 8 * count + pad.size();
        while (file.size() < end - pad.size()) {
            const size_t length = end - file.size() - 8;
            file += "KVPR";
            for (int i = 0; i < 4; ++i)
                file += static_cast<char>(length >> (8 * i));
        }
        return file + pad;
    };
    auto claims = [&](size_t count) {
        std::string file = start;
        for (size_t key = 0; key < count; ++key) {
            const std::string name = "k" + std::to_string(key);
            file += Chunk("IKEY", std::string(name.c_str(), name.size() + 1), kKey) + '\x01' +
                Chunk("USER", std::string("\0\4", 2), kKey);
        }
        return file;
    };
    struct TCost {
        uint64_t deciphered;
        uint64_t records;
    };
    auto load = [&](const std::string& file) {
        WritePrefsFile(file);
        TPrefs prefs(false);
        EXPECT_STREQ(prefs.GetString("name", "", -1).CStr(), "Ann");
        EXPECT_TRUE(prefs.TakeUnreadNotice());
        EXPECT_LE(prefs.RecordsMade(), file.size() / 10);
        return TCost{prefs.DecipheredBytes(), prefs.RecordsMade()};
    };
    for (auto [what, shape] : {std::pair<const char*, std::function<std::string(size_t)>>("headers", headers), {"claims", claims}}) {
        const TCost once = load(shape(4096));
        const TCost twice = load(shape(8192));
        EXPECT_LE(twice.deciphered, 2 * once.deciphered) << what << ": bytes deciphered for " << once.deciphered;
        EXPECT_LE(twice.records, 2 * once.records) << what << ": records made for " << once.records;
    }

    const std::string crafted = claims(40000);  // 1 MiB
    ASSERT_GE(crafted.size(), 1u << 20);
    WritePrefsFile(crafted);
    TPrefs(true).SetString("name", "Bob", 0, true);
    EXPECT_LE(PrefsFile().size(), crafted.size());
    EXPECT_EQ(ReadFileText(dir.Path() / "prefs.dat.bad"), crafted);
}

// Every damaged file is kept: a later one never replaces a copy kept before, but takes the next
// number, and the log and the store name the copy it went to.
TEST_F(PrefsTest, EachDamagedFileIsKeptUnderANameOfItsOwn)
{
    TPrefs(true).SetString("name", "Ann", 0, true);
    const std::string good = PrefsFile();
    const char* kept[] = {"prefs.dat.bad", "prefs.dat.bad.1", "prefs.dat.bad.2"};
    for (size_t i = 0; i < std::size(kept); ++i) {
        std::string damaged = good.substr(0, good.size() - 1 - i);
        WritePrefsFile(damaged);
        TPrefs prefs(true);
        EXPECT_EQ(std::string(prefs.KeptFileName().CStr()), "prefs.dat") << "not moved before a save";
        prefs.SetString("fresh", "1", -1, true);
        EXPECT_EQ(std::string(prefs.KeptFileName().CStr()), kept[i]);
        EXPECT_NE(LogText().find(std::string("kept it aside as ") + kept[i] + "\n"), std::string::npos) << kept[i];
        for (size_t earlier = 0; earlier <= i; ++earlier)
            EXPECT_EQ(ReadFileText(dir.Path() / kept[earlier]), good.substr(0, good.size() - 1 - earlier)) << kept[earlier];
    }
}

// A save the program may not open (here a link that leads nowhere but back to itself, which no
// one can open, root neither) is not taken for a missing one: it is kept whole, not written over.
TEST_F(PrefsTest, AFileThatCannotBeOpenedIsNeitherTakenForNoFileNorWrittenOver)
{
    std::filesystem::create_symlink("prefs.dat", dir.Path() / "prefs.dat");
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetNumUsers(), 0);
    EXPECT_TRUE(prefs.TakeUnreadNotice());
    EXPECT_NE(LogText().find("prefs.dat cannot be read (Too many levels of symbolic links)"), std::string::npos);
    EXPECT_FALSE(Exists("prefs.dat.bad"));

    prefs.SetString("name", "Ann", 0, true);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "prefs.dat.bad"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.Path() / "prefs.dat"));
    EXPECT_STREQ(TPrefs(false).GetString("name", "", 0).CStr(), "Ann");
}

// What gives nothing to read is told in one line naming the file and why, and kept aside before
// the first save, which then succeeds: a folder in the file's place, an empty file (the game never
// saves one).
TEST_F(PrefsTest, AFolderOrAnEmptyFileInThePlaceOfTheFileIsToldAndKeptAside)
{
    struct Case {
        const char* what;
        bool folder;
        const char* line;
    } cases[] = {
        {"a folder", true, "ERROR: prefs.dat cannot be read (it is a folder)"},
        {"an empty file", false, "ERROR: prefs.dat is empty"},
    };
    for (const Case& c : cases) {
        for (const char* name : {"prefs.dat", "prefs.dat.bad"})
            std::filesystem::remove_all(dir.Path() / name);
        LogInit(dir.Path().c_str());
        if (c.folder)
            std::filesystem::create_directories(dir.Path() / "prefs.dat" / "inside");
        else
            WritePrefsFile("");
        TPrefs prefs(true);
        std::string log = LogText();
        EXPECT_NE(log.find(c.line), std::string::npos) << c.what << ": " << log;
        EXPECT_EQ(log.find("prefs.dat"), log.rfind("prefs.dat")) << c.what << ": one line";
        EXPECT_TRUE(prefs.TakeUnreadNotice()) << c.what;
        prefs.SetString("name", "Ann", 0, true);
        EXPECT_EQ(LogText().find("could not save"), std::string::npos) << c.what;
        EXPECT_EQ(std::filesystem::is_directory(dir.Path() / "prefs.dat.bad"), c.folder) << c.what;
        EXPECT_STREQ(TPrefs(false).GetString("name", "", 0).CStr(), "Ann") << c.what;
    }
}

// Two installations sharing the user folder run at once: the one that saves last keeps what the
// other saved in between.
TEST_F(PrefsTest, ASaveKeepsWhatAnotherInstallationSavedMeanwhile)
{
    SetSetting("installkey", "alpha");
    TPrefs alpha(true);
    SetSetting("installkey", "beta");
    TPrefs beta(true);
    alpha.SetString("name", "Ann", 0, true);
    beta.SetString("name", "Bob", 0, true);
    alpha.SetString("score", "7", 0, true);
    beta.SetString("score", "8", 0, true);

    SetSetting("installkey", "alpha");
    TPrefs alphaAgain(false);
    EXPECT_STREQ(alphaAgain.GetString("name", "", 0).CStr(), "Ann");
    EXPECT_STREQ(alphaAgain.GetString("score", "", 0).CStr(), "7");
    SetSetting("installkey", "beta");
    TPrefs betaAgain(false);
    EXPECT_STREQ(betaAgain.GetString("name", "", 0).CStr(), "Bob");
    EXPECT_STREQ(betaAgain.GetString("score", "", 0).CStr(), "8");
    EXPECT_FALSE(Exists("prefs.dat.bad"));
}

// Two copies of one installation (allowed to run together): per key, what a copy wrote takes its
// value and every other key the file's; a player one copy added stays, and one it deleted stays
// deleted, also after the other copy saves again; the current player's number follows its player.
TEST_F(PrefsTest, TwoCopiesOfOneInstallationMergeKeyByKey)
{
    {
        TPrefs prefs(true);
        prefs.SetString("curuser", "1", -1, false);
        const char* players[][3] = {{"Ann", "1", "3"}, {"Bob", "2", "4"}, {"Cid", "3", "5"}};
        for (int user = 0; user < 3; ++user) {
            prefs.SetString("name", players[user][0], user, false);
            prefs.SetString("score", players[user][1], user, false);
            prefs.SetString("level", players[user][2], user, false);
        }
        prefs.Save();
    }
    TPrefs first(true);
    TPrefs second(true);
    first.SetUserIndexKey("curuser");
    second.SetUserIndexKey("curuser");

    second.SetString("score", "30", 2, false);  // Cid
    second.SetString("name", "Dan", 3, false);  // a new player
    second.SetString("curuser", "3", -1, true);
    first.SetString("score", "10", 0, false);  // Ann
    first.DeleteUser(1);                       // Bob: Cid is now player 1 here
    first.SetString("curuser", "1", -1, true);
    auto players = [](const TPrefs& prefs) {
        std::string list;
        for (int user = 0; user < prefs.GetNumUsers(); ++user) {
            list += std::string(prefs.GetString("name", "?", user).CStr()) + ":" + prefs.GetString("score", "-", user).CStr() +
                ":" + prefs.GetString("level", "-", user).CStr() + " ";
        }
        return list + "current " + prefs.GetString("curuser", "?", -1).CStr();
    };
    EXPECT_EQ(players(TPrefs(false)), "Ann:10:3 Cid:30:5 Dan:-:- current 1");

    second.SetString("level", "9", 3, true);  // Dan, player 3 to the second copy until it saves
    EXPECT_EQ(players(second), "Ann:10:3 Cid:30:5 Dan:-:9 current 2");
    EXPECT_EQ(players(TPrefs(false)), "Ann:10:3 Cid:30:5 Dan:-:9 current 2");
    first.SetString("level", "6", 1, true);  // Cid
    EXPECT_EQ(players(TPrefs(false)), "Ann:10:3 Cid:30:6 Dan:-:9 current 1");
    EXPECT_FALSE(Exists("prefs.dat.bad"));
}

// Both ends of a meeting point for two processes: each waits there until the other has come.
class TRendezvous {
public:
    TRendezvous()
    {
        EXPECT_EQ(pipe(mToChild), 0);
        EXPECT_EQ(pipe(mToParent), 0);
    }
    ~TRendezvous()
    {
        for (int fd : {mToChild[0], mToChild[1], mToParent[0], mToParent[1]})
            close(fd);
    }
    bool Meet(bool child) const
    {
        char byte = 1;
        return write(child ? mToParent[1] : mToChild[1], &byte, 1) == 1 && read(child ? mToChild[0] : mToParent[0], &byte, 1) == 1;
    }

private:
    int mToChild[2] = {-1, -1};
    int mToParent[2] = {-1, -1};
};

// Two copies of the game, of two installations or of one run twice, saving at the same moment
// (both ended at once, as at a logout) must not lose each other's saves: each round both add a
// player at once, and every player is there at the end.
TEST_F(PrefsTest, CopiesSavingAtTheSameMomentLoseNothing)
{
    constexpr int kRounds = 40;
    for (const char* childKey : {"beta", "alpha"}) {
        std::filesystem::remove(dir.Path() / "prefs.dat");
        TRendezvous meeting;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        const bool inChild = child == 0;
        if (inChild)
            SetSetting("installkey", childKey);
        bool met = true;
        for (int round = 0; round < kRounds && met; ++round) {
            met = meeting.Meet(inChild);  // the other copy's last save is done
            TPrefs prefs(true);
            met = met && meeting.Meet(inChild);
            TString name = TString::Format("%s%d", inChild ? "child" : "parent", round);
            prefs.SetString("name", name, prefs.GetNumUsers(), true);
        }
        if (inChild)
            _exit(met ? 0 : 1);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(met && WIFEXITED(status) && WEXITSTATUS(status) == 0) << childKey;

        std::set<std::string> names;
        for (const char* key : {"alpha", "beta"}) {
            SetSetting("installkey", key);
            TPrefs prefs(false);
            for (int user = 0; user < prefs.GetNumUsers(); ++user)
                names.insert(prefs.GetString("name", "?", user).CStr());
        }
        SetSetting("installkey", "alpha");
        int lost = 0;
        for (int round = 0; round < kRounds; ++round) {
            for (const char* copy : {"child", "parent"})
                lost += names.count(copy + std::to_string(round)) == 0;
        }
        EXPECT_EQ(lost, 0) << "players lost, the child's installation " << childKey;
        EXPECT_FALSE(Exists("prefs.dat.bad")) << childKey;
    }
}

// A copy stopped while it holds the lock (by a debugger, or by a signal in the middle of a save)
// holds another's saves up for a while only: then they are made without the lock, and the log
// says so, once until the lock is had again.
TEST_F(PrefsTest, ASaveWaitsForTheLockOnlyAWhile)
{
    os::TFileLock stopped;
    ASSERT_TRUE(stopped.Acquire((dir.Path() / "prefs.dat.lock").string(), 0)) << stopped.Problem();
    TPrefs prefs(true);
    prefs.SetString("name", "Ann", 0, true);
    EXPECT_STREQ(TPrefs(false).GetString("name", "", 0).CStr(), "Ann");
    const std::string line = "ERROR: could not have prefs.dat.lock (another process held it for 2000 ms)";
    EXPECT_NE(LogText().find(line), std::string::npos) << LogText();

    stopped.Release();
    prefs.SetString("name", "Bob", 0, true);
    EXPECT_STREQ(TPrefs(false).GetString("name", "", 0).CStr(), "Bob");
    EXPECT_EQ(LogText().find(line), LogText().rfind(line));
}

// While a copy stopped in the middle of a save keeps the lock, two copies of one installation that
// each add a player at once save without it, at the same moment (each waited as long for the
// lock): neither may replace the file the other has just written without taking its player. Twenty
// rounds at once, each in a data folder of its own whose lock the test holds throughout.
TEST_F(PrefsTest, CopiesSavingWithoutTheLockAtTheSameMomentLoseNothing)
{
    constexpr int kRounds = 20;
    std::vector<std::filesystem::path> folders;
    std::vector<std::unique_ptr<os::TFileLock>> stopped;
    std::vector<pid_t> copies;
    for (int round = 0; round < kRounds; ++round) {
        folders.push_back(dir.Path() / ("round" + std::to_string(round)));
        std::filesystem::create_directory(folders.back());
        stopped.push_back(std::make_unique<os::TFileLock>());
        ASSERT_TRUE(stopped.back()->Acquire((folders.back() / "prefs.dat.lock").string(), 0)) << stopped.back()->Problem();
        TRendezvous meeting;
        for (int copy = 0; copy < 2; ++copy) {
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child != 0) {
                copies.push_back(child);
                continue;
            }
            LogInit(nullptr);
            AssetIndexReset();
            SetFileFolders(folders.back().c_str(), "", "");
            TPrefs prefs(true);
            const bool met = meeting.Meet(copy == 1);  // both have read the file
            prefs.SetString("name", TString::Format("copy%d", copy), prefs.GetNumUsers(), true);
            _exit(met ? 0 : 1);
        }
    }
    for (pid_t child : copies) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    stopped.clear();
    int lost = 0;
    for (const std::filesystem::path& folder : folders) {
        AssetIndexReset();
        SetFileFolders(folder.c_str(), "", "");
        TPrefs prefs(false);
        std::set<std::string> names;
        for (int user = 0; user < prefs.GetNumUsers(); ++user)
            names.insert(prefs.GetString("name", "?", user).CStr());
        lost += 2 - static_cast<int>(names.count("copy0") + names.count("copy1"));
        EXPECT_FALSE(std::filesystem::exists(folder / "prefs.dat.bad")) << folder;
    }
    EXPECT_EQ(lost, 0) << "players lost in " << kRounds << " rounds";
}

TEST_F(PrefsTest, SavesAskedForDuringAHoldAreMadeOnceWhenTheLastHoldEnds)
{
    TPrefs prefs(true);
    {
        TPrefs::TSaveHold outer(prefs);
        {
            TPrefs::TSaveHold inner(prefs);
            prefs.SetString("name", "Ann", 0, true);
            prefs.SetString("score", "7", 0, true);
        }
        EXPECT_FALSE(Exists("prefs.dat"));
        prefs.SetString("name", "Bob", 1, true);
    }
    TPrefs again(false);
    EXPECT_STREQ(again.GetString("score", "", 0).CStr(), "7");
    EXPECT_STREQ(again.GetString("name", "", 1).CStr(), "Bob");

    {
        TPrefs::TSaveHold hold(prefs);  // nothing asked: nothing written
        prefs.SetString("name", "Cid", 1, false);
    }
    EXPECT_STREQ(TPrefs(false).GetString("name", "", 1).CStr(), "Bob");
}

// A full disk fails every save until space is made: the player and the log hear of it once, and
// again only after a save has succeeded in between.
TEST_F(PrefsTest, FailingSavesAreToldOnceUntilOneSucceeds)
{
    auto failures = [this] {
        std::string log = LogText();
        size_t count = 0;
        for (size_t at = log.find("could not save prefs.dat"); at != std::string::npos;
             at = log.find("could not save prefs.dat", at + 1))
            ++count;
        return count;
    };
    TPrefs prefs(true);
    const std::filesystem::path blocker = TempPath();  // the temporary file cannot be made
    std::filesystem::create_directory(blocker);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(failures(), 1u);
    EXPECT_TRUE(prefs.TakeSaveFailedNotice());
    EXPECT_FALSE(prefs.TakeSaveFailedNotice());

    std::filesystem::remove(blocker);
    EXPECT_TRUE(prefs.Save());
    std::filesystem::create_directory(blocker);
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(failures(), 2u);
    EXPECT_TRUE(prefs.TakeSaveFailedNotice());
}

// A save stopped at any byte (here by a file size limit) must leave the previous file whole.
TEST_F(PrefsTest, SaveInterruptedAtAnyByteLeavesAReadableFile)
{
    TPrefs(true).SetString("name", "Ann", 0, true);
    std::string old = PrefsFile();
    TPrefs(true).SetString("name", "Annabel Lee", 0, true);
    size_t newSize = PrefsFile().size();

    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    for (size_t limit = 0; limit <= newSize; ++limit) {
        WritePrefsFile(old);
        TPrefs prefs(true);
        rlimit capped = saved;
        capped.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &capped);
        prefs.SetString("name", "Annabel Lee", 0, true);
        setrlimit(RLIMIT_FSIZE, &saved);

        std::string expected = limit < newSize ? "Ann" : "Annabel Lee";
        EXPECT_STREQ(TPrefs(false).GetString("name", "", 0).CStr(), expected.c_str()) << limit;
        EXPECT_FALSE(std::filesystem::exists(TempPath())) << limit;
        EXPECT_FALSE(Exists("prefs.dat.bad")) << limit;
    }
    std::signal(SIGXFSZ, previous);
}

TEST_F(PrefsTest, FailedSaveKeepsTheOldFileAndLogs)
{
    TPrefs prefs(true);
    prefs.SetString("name", "Ann", 0, true);
    std::string old = PrefsFile();
    std::filesystem::create_directory(TempPath());  // the temporary file cannot be made
    prefs.SetString("name", "Bob", 0, false);
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(PrefsFile(), old);
    EXPECT_NE(LogText().find("could not save prefs.dat"), std::string::npos);
}

std::string LegacyFile(const std::string& inner, int32_t checkDelta)
{
    int32_t check = 0;
    for (size_t i = 0; i < inner.size(); ++i)
        check ^= static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(inner[i]))) << (8 * (i % 4)));
    TCipher cipher(kKey);
    return "<>\n<data1 data=\"" + std::string(cipher.EncryptString(inner.c_str()).CStr()) + "\"/>\n<data2 data=\"" +
        std::to_string(check + checkDelta) + "\"/>\n";
}

TEST_F(PrefsTest, LegacyFileIsReadAndRewrittenInChunks)
{
    const std::string inner = "<prefs><install qxinstallkey=\"ALPHA\"><r shared=\"yes\"/><r name=\"Ann\"/>"
                              "</install><install qxinstallkey=\"other\"><r x=\"1\"/></install></prefs>";
    WritePrefsFile(LegacyFile(inner, 0));
    {
        TPrefs prefs(true);
        EXPECT_EQ(prefs.GetNumUsers(), 1);
        EXPECT_STREQ(prefs.GetString("shared", "", -1).CStr(), "yes");
        EXPECT_STREQ(prefs.GetString("name", "", 0).CStr(), "Ann");
    }
    EXPECT_EQ(PrefsFile().substr(0, 4), "IKEY");
    EXPECT_STREQ(TPrefs(true).GetString("name", "", 0).CStr(), "Ann");
    SetSetting("installkey", "other");
    EXPECT_STREQ(TPrefs(true).GetString("x", "", -1).CStr(), "1");

    std::string damaged = LegacyFile(inner, 1);
    WritePrefsFile(damaged);
    SetSetting("installkey", "alpha");
    EXPECT_EQ(TPrefs(true).GetNumUsers(), 0);
    EXPECT_EQ(ReadFileText(dir.Path() / "prefs.dat.bad"), damaged);
}

TEST_F(PrefsTest, DeeplyNestedLegacyFileIsReadWithoutExhaustingTheStack)
{
    constexpr int kDepth = 200000;
    std::string inner;
    for (int i = 0; i < kDepth; ++i)
        inner += "<g>";
    inner += "<install qxinstallkey=\"alpha\"><r/><r name=\"Ann\"/></install>";
    WritePrefsFile(LegacyFile(inner, 0));
    SetSetting("installkey", "alpha");
    EXPECT_STREQ(TPrefs(true).GetString("name", "", 0).CStr(), "Ann");
}

}  // namespace
