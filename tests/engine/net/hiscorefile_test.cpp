#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/base/cipher.h"
#include "engine/net/hiscorefile.h"
#include "engine/net/hiscoresavefile.h"
#include "engine/net/qxhiscores.h"
#include "tests/engine/net/allocationcount.h"
#include "tests/engine/net/hiscoretest.h"
#include "tests/engine/net/loopback.h"

namespace {

using nettest::Count;
using nettest::HiscoreTest;
using nettest::Repeat;
using nettest::SealText;

// "name score rank" of every local row of the current mode.
std::string Rows(TQxHiscores& client)
{
    std::string text;
    for (int i = 0; i < client.GetScoreCount(true); ++i) {
        char name[32];
        int score = 0, rank = 0;
        client.GetScore(true, i, &rank, name, sizeof name, nullptr, &score, nullptr, 0);
        text += std::string(name) + " " + std::to_string(score) + " " + std::to_string(rank) + ";";
    }
    return text;
}

// The file the steps below write, deciphered; the rows' guids come from the test's counter.
const char kExpectedText[] = R"(<?xml version="1.0"?>
<score
    name="brasswick_endless_easy">
    <row
        rank="1"
        score="5"
        submit="0"
        guid="00000000000000000000000000000004"
        name="Ann"
        version="1.2">
    </row>
</score>
<score
    name="brasswick_story">
    <row
        rank="1"
        score="900"
        submit="0"
        guid="00000000000000000000000000000001"
        name="Ann"
        gameData="level 9"
        serverData="&lt;extra/&gt;"
        version="1.2">
    </row>
    <row
        rank="2"
        score="700"
        submit="0"
        guid="00000000000000000000000000000002"
        name="Bob"
        version="1.2">
    </row>
</score>
)";

TEST_F(HiscoreTest, LocalScoresAreWrittenWholeAndReadBack)
{
    auto client = Client();
    client->SubmitScore(900, true, "level 9", "<extra/>");
    client->SetParameter(TQxHiscores::kPlayerName, "Bob");
    client->SubmitScore(700, true);
    client->SetParameter(TQxHiscores::kPlayerName, "Ann");
    std::filesystem::remove(dir.Path() / "user" / "hiscore.dat");
    client->SubmitScore(800, true);  // not better: the table stays, the file is written anyway
    client->SetParameter(TQxHiscores::kGameMode, "brasswick_endless_easy");
    client->SubmitScore(5, true);
    EXPECT_EQ(FileText(), kExpectedText);
    EXPECT_EQ(FileBytes(), SealText(std::string(kExpectedText, sizeof kExpectedText)));  // with its zero byte

    auto reader = Client();
    EXPECT_EQ(Rows(*reader), "Ann 900 1;Bob 700 2;");
    int score = 0, rank = 0;
    char data[4];
    ASSERT_TRUE(reader->FindPlayerLocalScore(&score, &rank, data, sizeof data));
    EXPECT_EQ(score, 900);
    EXPECT_STREQ(data, "lev");  // cut to the buffer
    EXPECT_TRUE(reader->GetPlayerScore(0, nullptr, nullptr, nullptr, 0));
    reader->SetParameter(TQxHiscores::kGameMode, "none");
    EXPECT_EQ(reader->GetScoreCount(true), 0);
    EXPECT_FALSE(reader->FindPlayerLocalScore(&score, &rank, nullptr, 0));
}

TEST_F(HiscoreTest, WithoutKeepLocalTheFileIsReadButNeverWritten)
{
    Client()->SubmitScore(900, true);
    std::string before = FileBytes();
    auto client = Client(false);
    EXPECT_EQ(Rows(*client), "Ann 900 1;");
    client->SubmitScore(1000, true);
    EXPECT_EQ(Rows(*client), "Ann 1000 1;");
    EXPECT_EQ(FileBytes(), before);
}

// A damaged or cut file leaves every table empty, with one log line naming the file and why.
TEST_F(HiscoreTest, DamagedFilesAreIgnoredWhole)
{
    Client()->SubmitScore(900, true);
    std::string good = FileBytes();
    std::string changed = good;
    changed[10] = static_cast<char>(changed[10] ^ 0x40);
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"one byte changed", changed, "HiScores: Checksum did not match! Ignoring saved score data."},
        {"8 bytes", good.substr(0, 8), "HiScores: hiscore.dat holds 8 bytes, too few for a hiscore file"},
        {"empty", "", "HiScores: hiscore.dat holds 0 bytes, too few for a hiscore file"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.Path() / "logfile.txt");
        WriteFileBytes(c.bytes);
        auto client = Client();
        EXPECT_EQ(client->GetScoreCount(true), 0) << c.what;
        EXPECT_EQ(Count(LogText(), "HiScores:"), 1u) << c.what << ": " << LogText();
        EXPECT_EQ(Count(LogText(), c.logged), 1u) << c.what << ": " << LogText();
    }
}

// A file this run does not take is not written over: before the first write it is renamed to
// hiscore.dat.bad, whole, so the scores in it can still be recovered.
TEST_F(HiscoreTest, AFileThatIsNotTakenIsKeptAsideBeforeTheFirstWrite)
{
    Client()->SubmitScore(900, true);
    std::string good = FileBytes();
    std::string changed = good;
    changed[10] = static_cast<char>(changed[10] ^ 0x40);
    std::string deep = "<score name=\"brasswick_story\">";
    while (deep.size() < (3u << 20))
        deep += "<row>";
    // Exactly the limit is still read; one block more is not.
    auto sized = [](size_t size) {
        std::string text = "<score name=\"brasswick_story\"><row score=\"5\" name=\"Ann\"/></score>";
        text.resize(size - 16, ' ');
        return SealText(text);
    };
    const size_t limit = THiscoreSaveFile::kMaxSize;
    ASSERT_EQ(sized(limit).size(), limit);
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"one byte changed", changed, "Checksum did not match"},
        {"a row inside a row", SealText("<score name=\"brasswick_story\"><row score=\"5\"><row/></row></score>"),
         "nests elements 3 deep"},
        {"three million bytes of nesting", SealText(deep), "deeper than a hiscore file does"},
        {"over 4 MiB", sized(limit + 8), "more than the 4194304 a hiscore file may"},
        {"compressed text", SealText(std::string("ZXML") + std::string(8, '\0')), "holds compressed text"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.Path() / "user" / "hiscore.dat.bad");
        WriteFileBytes(c.bytes);
        auto client = Client();
        EXPECT_EQ(client->GetScoreCount(true), 0) << c.what;
        EXPECT_NE(LogText().find(c.logged), std::string::npos) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "user" / "hiscore.dat.bad")) << c.what;
        client->SubmitScore(100, true);
        EXPECT_EQ(ostrand::test::ReadFileText(dir.Path() / "user" / "hiscore.dat.bad"), c.bytes) << c.what;
        EXPECT_EQ(Rows(*Client()), "Ann 100 1;") << c.what;
    }
    WriteFileBytes(sized(limit));
    EXPECT_EQ(Rows(*Client()), "Ann 5 0;");
}

// As with a damaged file, one the program may not open (a link leading back to itself, which no
// one can open, or a folder in its place) is named in the log with the reason, and kept, never
// written over.
TEST_F(HiscoreTest, AFileThatCannotBeOpenedIsKeptAside)
{
    const std::filesystem::path file = dir.Path() / "user" / "hiscore.dat";
    const struct {
        const char* what;
        std::function<void()> make;
        const char* logged;
    } cases[] = {
        {"a link to itself", [&] { std::filesystem::create_symlink("hiscore.dat", file); },
         "hiscore.dat cannot be read (Too many levels of symbolic links)"},
        {"a folder", [&] { std::filesystem::create_directories(file / "inside"); }, "hiscore.dat cannot be read (it is a folder)"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(file);
        std::filesystem::remove_all(dir.Path() / "user" / "hiscore.dat.bad");
        std::filesystem::remove(dir.Path() / "logfile.txt");
        c.make();
        auto client = Client();
        EXPECT_EQ(Count(LogText(), c.logged), 1u) << c.what << ": " << LogText();
        client->SubmitScore(100, true);
        EXPECT_EQ(Count(LogText(), "kept it aside as hiscore.dat.bad"), 1u) << c.what << ": " << LogText();
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir.Path() / "user" / "hiscore.dat.bad")))
            << c.what;
        EXPECT_EQ(Rows(*Client()), "Ann 100 1;") << c.what;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "user" / "hiscore.dat.bad" / "inside"));
}

// A full disk fails every write: the log and the player hear of it once until a write succeeds.
TEST_F(HiscoreTest, FailingWritesAreToldOnceUntilOneSucceeds)
{
    auto client = Client();
    const std::filesystem::path blocker = dir.Path() / "user" / ("hiscore.dat." + std::to_string(getpid()) + ".tmp");
    std::filesystem::create_directory(blocker);
    client->SubmitScore(100, true);
    client->SubmitScore(200, true);
    std::string log = LogText();
    size_t first = log.find("could not save hiscore.dat");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("could not save hiscore.dat", first + 1), std::string::npos);
    EXPECT_TRUE(client->TakeSaveFailedNotice());
    EXPECT_FALSE(client->TakeSaveFailedNotice());

    std::filesystem::remove(blocker);
    client->SubmitScore(300, true);
    std::filesystem::create_directory(blocker);
    client->SubmitScore(400, true);
    EXPECT_TRUE(client->TakeSaveFailedNotice());
    EXPECT_EQ(Rows(*Client()), "Ann 300 1;");
}

// The key ships with the game, so a file can be made to pass the check word with any content.
TEST_F(HiscoreTest, ACraftedFileIsReadWithinItsLengthAndCutToTheBest500Rows)
{
    std::string text = "<score name=\"brasswick_story\">";
    for (int i = 0; i < 600; ++i)
        text += "<row rank=\"1\" score=\"" + std::to_string(i) + "\" name=\"P\" submit=\"x\"/>";
    text += "</score>";  // and no zero byte behind it
    WriteFileBytes(SealText(text));
    auto client = Client();
    ASSERT_EQ(client->GetScoreCount(true), 500);
    int first = 0, last = 0, rank = 0;
    client->GetScore(true, 0, nullptr, nullptr, 0, nullptr, &first, nullptr, 0);
    client->GetScore(true, 499, &rank, nullptr, 0, nullptr, &last, nullptr, 0);
    EXPECT_EQ(first, 599);
    EXPECT_EQ(last, 100);
    EXPECT_EQ(rank, 500);
    EXPECT_TRUE(client->FindPlayerLocalScore(nullptr, nullptr, nullptr, 0) == false);  // "P" is not the player
}

// A crafted file may hold any number of tables, accounts and medal lists; what lies past the caps
// is not read, and the file is kept aside as damaged.
TEST_F(HiscoreTest, AFileOverACapIsReadToTheCapAndKeptAside)
{
    auto many = [](const char* element, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            std::string key = "p" + std::to_string(i);
            text += std::string("<") + element + " player=\"" + key + "\" user=\"" + key + "\" name=\"" + key +
                "\"><row score=\"1\" name=\"Ann\"/><medal medalname=\"m\"/></" + element + ">";
        }
        return text;
    };
    struct Case {
        const char* element;
        int cap;
    } cases[] = {{"score", 64}, {"user", 1024}, {"medals", 1024}};
    for (const Case& c : cases) {
        for (int extra : {0, 1}) {
            std::filesystem::remove(dir.Path() / "user" / "hiscore.dat.bad");
            std::filesystem::remove(dir.Path() / "logfile.txt");
            const std::string bytes = SealText(many(c.element, c.cap + extra));
            WriteFileBytes(bytes);
            auto client = Client();
            client->SetParameter(TQxHiscores::kGameMode, "none");
            client->SubmitScore(100, true);
            std::string text = FileText();
            size_t count = 0;
            for (size_t at = text.find(std::string("<") + c.element + "\n"); at != std::string::npos;
                 at = text.find(std::string("<") + c.element + "\n", at + 1))
                ++count;
            EXPECT_EQ(count, size_t(c.cap) + (std::string(c.element) == "score")) << c.element << extra;  // and "none"
            EXPECT_EQ(std::filesystem::exists(dir.Path() / "user" / "hiscore.dat.bad"), extra == 1) << c.element;
            EXPECT_EQ(LogText().find("only those were read") != std::string::npos, extra == 1) << c.element;
        }
    }
}

// The file's text grows in one buffer: a copy of all before it per table, account or medal list
// made a save of many small ones take minutes. Counted in what a save allocates: twice the
// accounts take about twice the bytes, where a copy per account took four times as many.
TEST_F(HiscoreTest, TheFileTextIsBuiltInWorkLinearInItsSize)
{
    auto allocatedFor = [](int accounts) {
        THiscoreData data;
        for (int i = 0; i < accounts; ++i) {
            TString player = TString::Format("player%d", i);
            data.accounts[player] = THiscoreAccount{player, player, TString()};
        }
        TCipher cipher(nettest::kKey);
        nettest::TAllocationCount allocated;
        std::vector<uint8_t> file = SealHiscoreFile(data, cipher);
        EXPECT_GT(file.size(), static_cast<size_t>(accounts) * 50);
        EXPECT_EQ(data.accounts.size(), static_cast<size_t>(accounts));
        return static_cast<double>(allocated.Bytes());
    };
    const double half = allocatedFor(15000), whole = allocatedFor(30000);
    EXPECT_LT(whole, 2.5 * half) << half << " bytes for 15000 accounts, " << whole << " for 30000";
}

// A file at the caps (a table of 500 rows, lists of 64 medals, as many as a file the reader takes
// holds once written) is read whole and written back as it was: the writer left out what did not
// fit, so no save is larger than the reader takes.
TEST_F(HiscoreTest, AFileAtTheCapsIsReadWholeAndWrittenBackAsItWas)
{
    THiscoreData data;
    TScoreTable& table = data.tables["brasswick_story"] = TScoreTable("brasswick_story");
    for (int r = 0; r < TScoreTable::kMaxRows; ++r) {
        TScoreRow row;
        row.rank = r + 1;
        row.score = 100000 - r;
        row.name = r == 0 ? TString("Ann") : TString::Format("P%d", r);
        row.guid = TString::Format("%032x", r + 1);
        row.version = "1.2";
        table.Rows().push_back(row);
    }
    for (int l = 0; l < 1024; ++l) {
        data.medals[TString::Format("player%04d", l)] =
            std::vector<THiscoreMedal>(64, THiscoreMedal{"brasswick_expert", "type", "brasswick_story", "level 10", true});
    }
    TCipher cipher(nettest::kKey);
    const std::vector<uint8_t> sealed = SealHiscoreFile(data, cipher);
    const size_t limit = THiscoreSaveFile::kMaxSize;
    ASSERT_LE(sealed.size(), limit);
    ASSERT_GT(sealed.size(), limit - 16 * 1024);  // full but for less than a list
    ASSERT_LT(data.medals.size(), 1024u);
    EXPECT_EQ(Count(LogText(), "they are left out"), 1u);

    const std::string bytes(sealed.begin(), sealed.end());
    WriteFileBytes(bytes);
    std::filesystem::remove(dir.Path() / "logfile.txt");
    auto client = Client();
    EXPECT_EQ(client->GetScoreCount(true), TScoreTable::kMaxRows);
    client->SubmitScore(5, true);  // Ann has more: the table stays, and the file is written again
    EXPECT_EQ(FileBytes(), bytes);
    EXPECT_EQ(Count(LogText(), "HiScores"), 0u) << LogText();
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "user" / "hiscore.dat.bad"));
}

// Past the medals of a list, or past what a file the reader takes can hold once written, what lies
// beyond is not read and the file is kept aside; the save fits, and is read whole at the next
// start. A crafted file of half a million medals in one list, under 4 MiB, was written back as
// 57 MB, which the next start refused.
TEST_F(HiscoreTest, AFileHoldingMoreThanAFileCanHoldWrittenIsReadToTheLimitAndKeptAside)
{
    auto lists = [](int count, int each, const std::string& medal) {
        std::string text = "<score name=\"brasswick_story\"><row score=\"900\" name=\"Bob\"/></score>";
        for (int l = 0; l < count; ++l)
            text += "<medals user=\"p" + std::to_string(l) + "\">" + Repeat(medal, each) + "</medals>";
        return text;
    };
    const std::string accented = "<medal medalname=\"" + Repeat("\xc3\xa9", 20) + "\"/>";  // 40 bytes, 240 written
    const struct {
        const char* what;
        std::string text;
        const char* logged;
    } cases[] = {
        {"half a million medals in a list", lists(1, 490000, "<medal/>"), "or 64 medals in a list; only those were read"},
        {"lists that outgrow the file once written", lists(1000, 64, accented), "records were left out"},
    };
    const size_t limit = THiscoreSaveFile::kMaxSize;
    for (const auto& c : cases) {
        std::filesystem::remove(dir.Path() / "user" / "hiscore.dat.bad");
        std::filesystem::remove(dir.Path() / "logfile.txt");
        const std::string bytes = SealText(c.text);
        ASSERT_LE(bytes.size(), limit) << c.what;
        WriteFileBytes(bytes);
        auto client = Client();
        EXPECT_EQ(Count(LogText(), c.logged), 1u) << c.what << ": " << LogText();
        client->SubmitScore(100, true);
        EXPECT_LE(FileBytes().size(), limit) << c.what;
        EXPECT_EQ(ostrand::test::ReadFileText(dir.Path() / "user" / "hiscore.dat.bad"), bytes) << c.what;
        std::filesystem::remove(dir.Path() / "logfile.txt");
        EXPECT_EQ(Rows(*Client()), "Bob 900 1;Ann 100 2;") << c.what;
        EXPECT_EQ(Count(LogText(), "HiScores"), 0u) << c.what << ": " << LogText();
    }
}

}  // namespace

namespace {

// A remembered password is kept enciphered under a secret of the user's own, in a file only that
// user may read; under another secret it cannot be read back. A key changed or cut short is named
// in the log, once, with what is wrong with it.
TEST_F(HiscoreTest, ARememberedPasswordNeedsTheUsersSecret)
{
    nettest::TFaultServer server;
    PointAt(server.Url());
    auto client = Client();
    client->SubmitScore(900, true);
    ASSERT_TRUE(client->SubmitScoreOnline("ann", "open sesame", true));  // sent: remembered
    client->SubmitScore(1000, true);                                      // the next write stores the account
    std::string text = FileText();
    size_t pass = text.find("pass=\"");
    ASSERT_NE(pass, std::string::npos);
    EXPECT_NE(text.compare(pass, 7, "pass=\"\""), 0);
    EXPECT_EQ(text.find("open sesame"), std::string::npos);

    std::filesystem::path secret = dir.Path() / "user" / "hiscore.key";
    ASSERT_TRUE(std::filesystem::exists(secret));
    EXPECT_EQ(std::filesystem::status(secret).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    TString password;
    ASSERT_TRUE(Client()->GetStoredAccount(nullptr, &password));
    EXPECT_STREQ(password.CStr(), "open sesame");

    std::filesystem::remove(secret);
    ostrand::test::WriteFileText(secret, "0123456789abcdef");  // another secret, or this one changed
    std::filesystem::permissions(secret, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    TString name;
    auto reader = Client();
    ASSERT_TRUE(reader->GetStoredAccount(&name, &password));
    EXPECT_STREQ(name.CStr(), "ann");
    EXPECT_STREQ(password.CStr(), "");
    ASSERT_TRUE(reader->GetStoredAccount(&name, &password));
    EXPECT_EQ(Count(LogText(), "a remembered password does not open with user:hiscore.key (the key was changed or damaged)"), 1u)
        << LogText();

    ostrand::test::WriteFileText(secret, "0123456");  // cut short
    ASSERT_TRUE(Client()->GetStoredAccount(&name, &password));
    EXPECT_STREQ(password.CStr(), "");
    EXPECT_EQ(Count(LogText(), "user:hiscore.key is refused: it holds 7 bytes, not 16 (it is damaged)"), 1u) << LogText();
    EXPECT_EQ(Count(LogText(), "does not open with"), 1u) << "a key made anew was told already";
}

}  // namespace
