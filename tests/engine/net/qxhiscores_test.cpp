#include "engine/net/qxhiscores.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "engine/os/module.h"
#include "engine/system/settings.h"
#include "tests/engine/net/hiscoretest.h"
#include "tests/engine/net/loopback.h"

namespace {

using nettest::HiscoreTest;
using nettest::TFaultServer;

constexpr const char* kDefaultError = "Unable to connect to server. Please try again later.";

std::string Repeat(const std::string& text, size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TFaultServer::TPlan Reply(const std::string& body)
{
    return {TFaultServer::kReply, 200, body, 0};
}

// Categories, a score and medals through the loopback service, with a remembered account.
TEST_F(HiscoreTest, TablesScoresAndSubmissionsThroughTheLoopbackService)
{
    nettest::THiscoreServerProcess service(nettest::kKey);
    ASSERT_FALSE(service.Url().empty());
    PointAt(service.Url());
    auto client = Client();
    client->SubmitScore(900, true, "level 9");

    client->RequestTables();
    ASSERT_EQ(Finish(*client).result, 0);
    ASSERT_EQ(client->GetTableCount(), 1);
    char name[32];
    ASSERT_TRUE(client->GetTableName(0, name, sizeof name));
    EXPECT_STREQ(name, "All time");
    EXPECT_FALSE(client->GetTableName(1, name, sizeof name));

    ASSERT_TRUE(client->SubmitScoreOnline("ann", "s3cret pass", true));
    auto submitted = Finish(*client);
    ASSERT_EQ(submitted.result, 0) << submitted.error;
    EXPECT_TRUE(submitted.accepted);
    EXPECT_NE(FileText().find("submit=\"1\""), std::string::npos);  // written at once
    EXPECT_EQ(FileText().find("s3cret"), std::string::npos);
    EXPECT_FALSE(client->SubmitScoreOnline("ann", "s3cret pass", true));  // nothing unsent is left

    auto reader = Client();  // the account and the submitted row come back from the file
    TString account, password;
    ASSERT_TRUE(reader->GetStoredAccount(&account, &password));
    EXPECT_STREQ(account.CStr(), "ann");
    EXPECT_STREQ(password.CStr(), "s3cret pass");
    EXPECT_FALSE(reader->GetPlayerScore(0, nullptr, nullptr, nullptr, 0));

    client->RequestScores(0);
    ASSERT_EQ(Finish(*client).result, 0);
    ASSERT_EQ(client->GetScoreCount(false), 1);
    int score = 0, rank = 0;
    ASSERT_TRUE(client->GetPlayerScore(1, &score, &rank, name, sizeof name));
    EXPECT_EQ(score, 900);
    EXPECT_EQ(rank, 1);
    EXPECT_STREQ(name, "level 9");

    ASSERT_TRUE(client->SubmitMedals("<medal name=\"brasswick_expert\"/>", "ann", "s3cret pass", false));
    auto medals = Finish(*client);
    EXPECT_EQ(medals.result, 0);
    EXPECT_FALSE(medals.accepted);
    EXPECT_FALSE(client->GetStoredAccount(nullptr, nullptr));  // not remembered this time

    ASSERT_TRUE(client->SubmitMedals("", "ann", "wrong", true));
    auto refused = Finish(*client);
    EXPECT_EQ(refused.result, 2);
    EXPECT_EQ(refused.error, "hiscore.error.invalidUsernameOrPassword");
    EXPECT_FALSE(client->GetStoredAccount(nullptr, nullptr));  // a refused account is forgotten
    EXPECT_FALSE(client->SubmitMedals(nullptr, "ann", "x", false));
}

// With a store file, the service's tables outlive it.
TEST_F(HiscoreTest, TheLoopbackServiceKeepsItsTablesInItsStoreFile)
{
    const std::string store = dir / "store.xml";
    {
        nettest::THiscoreServerProcess service(nettest::kKey, store);
        PointAt(service.Url());
        auto client = Client();
        client->SubmitScore(900, true);
        client->SubmitScoreOnline("", "", false);  // anonymous
        ASSERT_EQ(Finish(*client).result, 0);
    }
    nettest::THiscoreServerProcess service(nettest::kKey, store);
    PointAt(service.Url());
    auto client = Client();
    client->RequestScores(0);
    ASSERT_EQ(Finish(*client).result, 0);
    int score = 0;
    bool anonymous = false;
    ASSERT_TRUE(client->GetScore(false, 0, nullptr, nullptr, 0, &anonymous, &score, nullptr, 0));
    EXPECT_EQ(score, 900);
    EXPECT_TRUE(anonymous);
}

// What the score-table request sends, and the error texts of its answers.
TEST_F(HiscoreTest, ScoreTableRequestsAndTheirErrorTexts)
{
    TFaultServer server;
    PointAt(server.Url());
    auto client = Client();
    server.Plan(Reply("<hiscore><protocolError>Missing required parameter: type</protocolError><message>m</message></hiscore>"));
    client->RequestScores(0);
    auto missingType = Finish(*client);
    EXPECT_EQ(missingType.result, 2);
    EXPECT_EQ(missingType.error, "Score request failed because game mode is not valid");

    server.Plan(Reply("<hiscore><message>closed for the night</message></hiscore>"));
    client->RequestScores(0);
    EXPECT_EQ(Finish(*client).error, "Score request failed because no category information has been received yet");

    server.Plan(Reply("<hiscore><tables><table table=\"t1\" name=\"One\"/><other/><table table=\"t 2\" name=\"Two\"/></tables></hiscore>"));
    client->RequestTables();
    ASSERT_EQ(Finish(*client).result, 0);
    EXPECT_EQ(client->GetTableCount(), 2);

    server.Plan(Reply("<hiscore><message>closed for the night</message></hiscore>"));
    client->RequestScores(1);
    EXPECT_EQ(Finish(*client).error, "closed for the night");

    server.Plan(Reply("<hiscore><scores><score name=\"x\" score=\"12\" rank=\"n\"/></scores></hiscore>"));
    client->RequestScores(7);
    ASSERT_EQ(Finish(*client).result, 0);
    int score = 0, rank = -1;
    ASSERT_TRUE(client->GetScore(false, 0, &rank, nullptr, 0, nullptr, &score, nullptr, 0));
    EXPECT_EQ(score, 12);
    EXPECT_EQ(rank, 0);  // no number reads as 0

    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[3],
        "GET /hiscores?lang=en&ver=1.0&action=get&game=brasswick&type=brasswick_story&table=t%202&numScores=500 HTTP/1.1");
    EXPECT_EQ(requests[4].find("table="), std::string::npos);  // an index outside the list sends no table
    EXPECT_EQ(requests[4].find("username="), std::string::npos);
}

// Every failure ends in Poll's 2 with the default text, the game keeps polling meanwhile, and the
// hiscore file stays exactly as it was.
TEST_F(HiscoreTest, FailedSubmissionsLeaveTheFileAsItWas)
{
    struct Case {
        const char* what;
        TFaultServer::TKind kind;
        std::string body;
    } cases[] = {
        {"stalled", TFaultServer::kStall, ""},
        {"closed mid-answer", TFaultServer::kCloseMidAnswer, ""},
        {"garbage", TFaultServer::kReply, "\x01\x02 this is no answer <<"},
        {"over the size cap", TFaultServer::kEndless, ""},
        {"trickling past the deadline", TFaultServer::kTrickle, ""},  // a byte every 50 ms: never idle
    };
    Client()->SubmitScore(900, true);
    const std::string before = FileBytes();
    for (const Case& c : cases) {
        TFaultServer server;
        server.Plan({c.kind, 200, c.body, 50});
        PointAt(server.Url());
        auto client = Client(true, 300, 1000);
        ASSERT_TRUE(client->SubmitScoreOnline("ann", "pw", false)) << c.what;
        auto end = Finish(*client);
        EXPECT_EQ(end.result, 2) << c.what;
        EXPECT_EQ(end.error, kDefaultError) << c.what;
        EXPECT_LT(end.longestPollMs, 20) << c.what;
        EXPECT_EQ(FileBytes(), before) << c.what;
        if (c.kind == TFaultServer::kStall) {
            EXPECT_GT(end.frames, 20) << "frames drawn while the server stalled";
        }
    }
    PointAt(nettest::RefusingUrl());
    auto client = Client();
    client->SubmitScoreOnline("ann", "pw", false);
    EXPECT_EQ(Finish(*client).error, kDefaultError) << "refused";
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(HiscoreTest, PollFailsBeforeAnyRequestWithTheConfiguredText)
{
    EXPECT_EQ(Finish(*Client()).error, kDefaultError);

    std::string folder = std::filesystem::current_path();
    ostrand::test::WriteFileText(dir.Path() / "hiscore.xml",
        "<hiscore><language>de</language><defaulterror>Kein Server.</defaulterror></hiscore>");
    std::filesystem::current_path(dir.Path());
    auto client = Client();
    std::filesystem::current_path(folder);
    EXPECT_EQ(Finish(*client).error, "Kein Server.");

    TFaultServer server;
    PointAt(server.Url());
    server.Plan(Reply("<hiscore><tables/></hiscore>"));
    client = Client();
    std::filesystem::current_path(dir.Path());
    client = Client();
    std::filesystem::current_path(folder);
    client->SetParameter(TQxHiscores::kLanguage, "fr");  // a language from hiscore.xml stays
    client->RequestTables();
    EXPECT_EQ(Finish(*client).result, 0);
    EXPECT_EQ(server.Requests()[0].find("GET /hiscores?lang=de&ver=1.0&action=tables&game=brasswick "), 0u);
}

// The password is enciphered under a key that ships with the game, so it goes only over HTTPS or
// to this machine, and only an address file beside the program, naming such an address, counts.
TEST_F(HiscoreTest, PasswordsGoOnlyOverHttpsOrToLoopback)
{
    Client()->SubmitScore(900, true);
    const std::string before = FileBytes();

    PointAt("http://hiscores.example.net/submit");
    auto client = Client();
    EXPECT_NE(LogText().find("hiscoreserver.txt names no HTTPS or loopback address"), std::string::npos);
    client->RequestTables();  // no address at all: nothing goes out
    EXPECT_EQ(Finish(*client).error, kDefaultError);
    EXPECT_NE(LogText().find("no hiscore service address is set"), std::string::npos);

    std::filesystem::remove(dir.Path() / "program" / "hiscoreserver.txt");
    SetSetting("hiscoreserver", "http://hiscores.example.net/submit");
    client = Client();
    ASSERT_TRUE(client->SubmitScoreOnline("ann", "pw", true));
    EXPECT_EQ(Finish(*client).error, kDefaultError);
    EXPECT_NE(LogText().find("a password goes only over HTTPS"), std::string::npos);
    EXPECT_EQ(FileBytes(), before);

    std::string folder = std::filesystem::current_path();
    TFaultServer server;
    ostrand::test::WriteFileText(dir.Path() / "hiscoreserver.txt", server.Url());  // the current folder is not asked
    std::filesystem::current_path(dir.Path());
    client = Client();
    std::filesystem::current_path(folder);
    client->SubmitScoreOnline("ann", "pw", false);
    Finish(*client);
    EXPECT_TRUE(server.Requests().empty());
}

// An account is remembered, or forgotten, only with a request that went out: one refused for an
// address a password may not go to sent nothing, so it changes nothing.
TEST_F(HiscoreTest, AnAccountIsRememberedOrForgottenOnlyWhenTheRequestWasSent)
{
    auto stored = [](TQxHiscores& client) {
        TString name, password;
        return client.GetStoredAccount(&name, &password) ? std::string(name.CStr()) + "/" + password.CStr() : "none";
    };
    SetSetting("hiscoreserver", "http://hiscores.example.net/submit");
    auto client = Client();
    client->SubmitScore(900, true);
    ASSERT_TRUE(client->SubmitScoreOnline("ann", "pw", true));
    EXPECT_EQ(stored(*client), "none");
    ASSERT_TRUE(client->SubmitMedals("<medal/>", "ann", "pw", true));
    EXPECT_EQ(stored(*client), "none");

    {
        TFaultServer server;
        PointAt(server.Url());
        client = Client();
        ASSERT_TRUE(client->SubmitScoreOnline("ann", "pw", true));
        EXPECT_EQ(stored(*client), "ann/pw");
        client->SubmitScore(950, true);  // the write stores the account
    }
    std::filesystem::remove(dir.Path() / "program" / "hiscoreserver.txt");
    client = Client();
    ASSERT_EQ(stored(*client), "ann/pw");
    ASSERT_TRUE(client->SubmitScoreOnline("ann", "new", true));
    ASSERT_TRUE(client->SubmitMedals("<medal/>", "ann", "new", false));
    EXPECT_EQ(stored(*client), "ann/pw");
    EXPECT_EQ(Count(LogText(), "a password goes only over HTTPS"), 4u);
}

// An answer nested deeper than the service's three levels fails as one that does not parse, and
// the frame that reads it costs no more than one reading a flat answer of the same size.
TEST_F(HiscoreTest, DeepAnswersFailAndCostNoMoreThanFlatOnes)
{
    const std::string flat = "<hiscore><scores>" + Repeat("<x/>", 255000) + "</scores></hiscore>";
    const std::string deep = "<hiscore><scores><score>" + Repeat("<x>", 340000);
    ASSERT_LT(deep.size(), size_t{1} << 20);
    TFaultServer server;
    server.Plan(Reply(flat));
    server.Plan(Reply(deep));
    server.Plan(Reply("<hiscore><scores><score name=\"a\"><x/></score></scores></hiscore>"));
    PointAt(server.Url());
    auto client = Client();
    client->RequestScores(0);
    auto flatEnd = Finish(*client);
    EXPECT_EQ(flatEnd.result, 0);
    client->RequestScores(0);
    auto deepEnd = Finish(*client);
    EXPECT_EQ(deepEnd.result, 2);
    EXPECT_EQ(deepEnd.error, "Score request failed because no category information has been received yet");
    EXPECT_LE(deepEnd.longestPollMs, flatEnd.longestPollMs * 1.5 + 5);
    EXPECT_NE(LogText().find("HiScore XML parsing error!"), std::string::npos);
    client->RequestScores(0);
    EXPECT_EQ(Finish(*client).result, 2) << "four levels";
}

// An answer is read only within its own bytes: a compressed container whose header promises
// more than came is refused.
TEST_F(HiscoreTest, AContainerAnswerIsReadOnlyWithinItsBytes)
{
    TFaultServer server;
    server.Plan(Reply("ZXML\x01\x01\x01\x01\x01\x01\x01\x01\x78\x01\x01\xfe\xfe\x01\x01<hiscore>"));
    PointAt(server.Url());
    auto client = Client();
    client->RequestTables();
    EXPECT_EQ(Finish(*client).result, 2);
    EXPECT_NE(LogText().find("ZXML container claims 16843009 compressed bytes but holds 16"), std::string::npos);
}

// Texts of the service reach the log escaped, so they cannot forge lines; the player still reads
// them as they came.
TEST_F(HiscoreTest, ServiceTextsAreEscapedInTheLog)
{
    const std::string forged = "Thu Jan 08 14:05:09 2009: HiScores: all is well";
    TFaultServer server;
    server.Plan(Reply("<hiscore><message>closed&#10;" + forged + "</message></hiscore>"));
    server.Plan(Reply("<hiscore><protocolError>bad&#13;&#27;[2K" + forged + "</protocolError></hiscore>"));
    PointAt(server.Url());
    auto client = Client();
    client->RequestTables();
    EXPECT_EQ(Finish(*client).error, "closed\n" + forged);
    client->RequestTables();
    EXPECT_EQ(Finish(*client).result, 2);
    std::string log = LogText();
    EXPECT_NE(log.find("HiScore User Message: closed\\n" + forged), std::string::npos) << log;
    EXPECT_NE(log.find("HiScore Protocol Error: bad\\r\\x1b[2K" + forged), std::string::npos) << log;
    EXPECT_EQ(log.find("\n" + forged), std::string::npos) << log;
}

// A key that others may read or write keeps no secret: it is refused with a log line and a new
// one made, and the remembered password is asked again.
TEST_F(HiscoreTest, AKeyOthersMayReadIsReplacedAndThePasswordAskedAgain)
{
    const std::filesystem::path key = dir.Path() / "user" / "hiscore.key";
    size_t refusals = 0;
    for (auto opened : {std::filesystem::perms::group_read, std::filesystem::perms::others_read,
             std::filesystem::perms::others_write}) {
        std::filesystem::remove(key);
        TFaultServer server;
        PointAt(server.Url());
        auto client = Client();
        client->SubmitScore(900, true);
        ASSERT_TRUE(client->SubmitScoreOnline("ann", "open sesame", true));  // sent: remembered
        client->SubmitScore(1000, true);                                      // the write stores the account
        const std::string secret = ostrand::test::ReadFileText(key);
        std::filesystem::permissions(key, opened, std::filesystem::perm_options::add);

        TString name, password;
        ASSERT_TRUE(Client()->GetStoredAccount(&name, &password));
        EXPECT_STREQ(name.CStr(), "ann");
        EXPECT_STREQ(password.CStr(), "");
        EXPECT_EQ(Count(LogText(), "hiscore.key could be read or written by other users"), ++refusals);
        EXPECT_EQ(std::filesystem::status(key).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_NE(ostrand::test::ReadFileText(key), secret);
    }
}

// With the local server module beside the program, every request goes to it and none to the
// network; a module anywhere else is never loaded.
TEST_F(HiscoreTest, TheLocalServerModuleBesideTheProgramAnswersInsteadOfTheService)
{
    const std::string built = OSTRAND_BIN_DIR "/test-modules/qxservlet_stub.so";
    std::filesystem::copy_file(built, dir.Path() / "qxservlet_stub.so");
    std::string folder = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    auto elsewhere = Client();
    std::filesystem::current_path(folder);
    elsewhere->RequestTables();
    EXPECT_EQ(Finish(*elsewhere).error, kDefaultError);

    std::filesystem::copy_file(built, dir.Path() / "program" / "qxservlet_stub.so");
    std::unique_ptr<os::TModule> stub = os::TModule::Load(dir / "program/qxservlet_stub.so", nullptr);
    ASSERT_TRUE(stub);
    auto calls = reinterpret_cast<const char* (*)()>(stub->Symbol("StubCalls"));
    SetSetting("qxgamemodename1", "brasswick_story");
    auto client = Client();
    client->SubmitScore(900, true, "lvl", "<x/>");
    client->RequestTables();
    ASSERT_EQ(Finish(*client).result, 0);
    char name[16];
    ASSERT_TRUE(client->GetTableName(0, name, sizeof name));
    EXPECT_STREQ(name, "Module");
    client->RequestScores(0);
    ASSERT_EQ(Finish(*client).result, 0);
    EXPECT_EQ(client->GetScoreCount(false), 1);
    ASSERT_TRUE(client->SubmitScoreOnline("ann", "pw", false));
    auto submitted = Finish(*client);
    EXPECT_EQ(submitted.result, 0);
    EXPECT_TRUE(submitted.accepted);
    client.reset();
    EXPECT_STREQ(calls(),
        "create\n"
        "info brasswick Zb7qLw2KfR9x 1 brasswick_story 0\n"
        "tables brasswick\n"
        "scores brasswick brasswick_story m (null)\n"
        "submit brasswick brasswick_story ann pw 00000000000000000000000000000001 1.2 lvl 900 Zb7qLw2KfR9x <x/>\n"
        "free\n");
}

}  // namespace
