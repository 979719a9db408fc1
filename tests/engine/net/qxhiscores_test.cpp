#include "engine/net/qxhiscores.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

#include "engine/base/cipher.h"
#include "engine/os/http.h"
#include "engine/os/module.h"
#include "engine/os/time.h"
#include "engine/system/settings.h"
#include "tests/engine/net/hiscoretest.h"
#include "tests/engine/net/loopback.h"
#include "tests/engine/net/tlsfront.h"

namespace {

using nettest::Count;
using nettest::HiscoreTest;
using nettest::Repeat;
using nettest::TFaultServer;
using nettest::TScopedEnv;

constexpr const char* kDefaultError = "Unable to connect to server. Please try again later.";

TFaultServer::TPlan Reply(const std::string& body)
{
    return {TFaultServer::kReply, 200, body, 0};
}

// Categories, a score and medals through the loopback service, with a remembered account.
TEST_F(HiscoreTest, TablesScoresAndSubmissionsThroughTheLoopbackService)
{
    nettest::THiscoreServerProcess service(nettest::kKey);
    ASSERT_FALSE(service.Url().empty()) << service.Error();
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
// hiscore file stays exactly as it was. The request's limits run on the engine's clock, held still
// here: a stalled or trickling service keeps the game's frames going until the clock passes 30 s
// without data or 60 s in all.
TEST_F(HiscoreTest, FailedSubmissionsLeaveTheFileAsItWas)
{
    struct Case {
        const char* what;
        TFaultServer::TKind kind;
        std::string body;
        uint32_t endsAfterMs;  // on the engine's clock; 0: it ends by itself
    } cases[] = {
        {"stalled", TFaultServer::kStall, "", 30001},
        {"closed mid-answer", TFaultServer::kCloseMidAnswer, "", 0},
        {"garbage", TFaultServer::kReply, "\x01\x02 this is no answer <<", 0},
        {"over the size cap", TFaultServer::kEndless, "", 0},
        {"trickling past the deadline", TFaultServer::kTrickle, "", 60001},  // a byte every 20 ms: never idle
    };
    Client()->SubmitScore(900, true);
    const std::string before = FileBytes();
    nettest::THeldClock clock;
    for (const Case& c : cases) {
        TFaultServer server;
        server.Plan({c.kind, 200, c.body, 20});
        PointAt(server.Url());
        auto client = Client();
        ASSERT_TRUE(client->SubmitScoreOnline("ann", "pw", false)) << c.what;
        if (c.endsAfterMs > 0) {
            EXPECT_EQ(Finish(*client, 30).result, 1) << c.what << ": frames go on while the request runs";
            os::AdvanceManualTime(c.endsAfterMs);
        }
        auto end = Finish(*client);
        EXPECT_EQ(end.result, 2) << c.what;
        EXPECT_EQ(end.error, kDefaultError) << c.what;
        EXPECT_EQ(FileBytes(), before) << c.what;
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

// Any HTTP or HTTPS address in the address file beside the program is taken: score tables carry
// no password. The password is enciphered under a key that ships with the game, so it goes only
// over HTTPS or to this user's service on this machine. Only the file beside the program counts.
TEST_F(HiscoreTest, AnyHttpAddressIsTakenButPasswordsGoOnlyOverHttpsOrToThisUsersService)
{
    Client()->SubmitScore(900, true);
    const std::string before = FileBytes();

    TFaultServer proxy;  // the address lies elsewhere: the environment's proxy carries the request
    proxy.Plan(Reply("<hiscore><tables><table table=\"t\" name=\"All time\"/></tables></hiscore>"));
    TScopedEnv via("http_proxy", proxy.Url().substr(0, proxy.Url().rfind('/')));
    PointAt("http://hiscores.example.net/submit");
    auto client = Client();
    client->RequestTables();
    EXPECT_EQ(Finish(*client).result, 0);
    EXPECT_EQ(client->GetTableCount(), 1);
    ASSERT_TRUE(client->SubmitScoreOnline("ann", "pw", true));
    EXPECT_EQ(Finish(*client).error, kDefaultError);
    EXPECT_EQ(Count(LogText(), "a password goes only over HTTPS or to this user's service on this machine"), 1u);
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests()[0].find("GET http://hiscores.example.net/submit?lang=en&ver=1.0&action=tables"), 0u);
    EXPECT_EQ(FileBytes(), before);

    PointAt("ftp://hiscores.example.net/submit");
    client = Client();
    EXPECT_NE(LogText().find("hiscoreserver.txt names no HTTP or HTTPS address and is ignored"), std::string::npos);
    client->RequestTables();  // no address at all: nothing goes out
    EXPECT_EQ(Finish(*client).error, kDefaultError);
    EXPECT_NE(LogText().find("no hiscore service address is set"), std::string::npos);
    EXPECT_EQ(proxy.Requests().size(), 1u);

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

// An answer nested deeper than the service's three levels, or holding more elements than a table
// of 500 scores needs several times over, fails as one that does not parse: its reading stops at
// the limit (XmlReader.AParseStopsAtItsLimits counts that work), so no answer of the 1 MiB a
// request may bring holds up the frame that reads it. A table of 500 scores is read whole.
TEST_F(HiscoreTest, AnswersPastTheLimitsFailAsUnparsed)
{
    std::string table = "<hiscore><scores>";
    for (int i = 0; i < TScoreTable::kMaxRows; ++i)
        table += "<score name=\"p" + std::to_string(i) + "\" score=\"" + std::to_string(1000 - i) + "\"/>";
    table += "</scores></hiscore>";
    const struct {
        const char* what;
        std::string answer;
        int result;
    } cases[] = {
        {"500 scores", table, 0},
        {"262,000 small elements", "<hiscore><scores>" + Repeat("<x/>", 262000) + "</scores></hiscore>", 2},
        {"340,000 levels", "<hiscore><scores><score>" + Repeat("<x>", 340000), 2},
        {"four levels", "<hiscore><scores><score name=\"a\"><x/></score></scores></hiscore>", 2},
    };
    TFaultServer server;
    for (const auto& c : cases) {
        ASSERT_LT(c.answer.size(), size_t{1} << 20) << c.what;
        server.Plan(Reply(c.answer));
    }
    PointAt(server.Url());
    auto client = Client();
    for (const auto& c : cases) {
        std::filesystem::remove(dir.Path() / "logfile.txt");
        client->RequestScores(0);
        auto end = Finish(*client);
        EXPECT_EQ(end.result, c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(client->GetScoreCount(false), TScoreTable::kMaxRows) << c.what;
            continue;
        }
        EXPECT_EQ(end.error, "Score request failed because no category information has been received yet") << c.what;
        EXPECT_EQ(Count(LogText(), "HiScore XML parsing error!"), 1u) << c.what;
    }
}

// On the loopback address a port is anyone's who took it first: a password goes over plain HTTP
// only to a service of this user. A service another user runs there (here as "nobody") gets score
// tables, which carry no password, but never a submission: its table shows no score afterwards.
TEST_F(HiscoreTest, APasswordGoesOverPlainHttpOnlyToThisUsersService)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can start a service as another user";
    nettest::THiscoreServerProcess foreign(nettest::kKey, std::string(), 65534);
    ASSERT_FALSE(foreign.Url().empty()) << "the service of user 65534 did not start: " << foreign.Error();
    PointAt(foreign.Url());
    auto client = Client();
    client->SubmitScore(900, true);
    ASSERT_TRUE(client->SubmitScoreOnline("ann", "s3cret", false));
    EXPECT_EQ(Finish(*client).error, kDefaultError);
    ASSERT_TRUE(client->SubmitMedals("<medal name=\"brasswick_expert\"/>", "ann", "s3cret", false));
    EXPECT_EQ(Finish(*client).error, kDefaultError);
    EXPECT_EQ(Count(LogText(), "is not known to be this user's; nothing was sent to it"), 2u) << LogText();
    EXPECT_TRUE(client->GetPlayerScore(0, nullptr, nullptr, nullptr, 0)) << "the score is still unsent";
    client->RequestScores(0);
    ASSERT_EQ(Finish(*client).result, 0);
    EXPECT_EQ(client->GetScoreCount(false), 0);

    nettest::THiscoreServerProcess own(nettest::kKey);
    PointAt(own.Url());
    client = Client();
    ASSERT_TRUE(client->SubmitScoreOnline("ann", "s3cret", false));
    auto submitted = Finish(*client);
    EXPECT_EQ(submitted.result, 0) << submitted.error;
    EXPECT_TRUE(submitted.accepted);
}

// The deciphered score document of a submission's request line.
std::string SubmittedScore(const std::string& request)
{
    size_t from = request.find("&score=") + 7;
    std::string sealed;
    for (size_t at = from; at < request.size() && request[at] != ' ' && request[at] != '&'; ++at) {
        bool escape = request[at] == '%' && at + 2 < request.size();
        sealed += escape ? static_cast<char>(std::stoi(request.substr(at + 1, 2), nullptr, 16)) : request[at];
        at += escape ? 2 : 0;
    }
    return TCipher(nettest::kKey).DecryptString(sealed.c_str()).CStr();
}

// Server certificates are checked against the authorities of a file only the test names.
struct TTrustOnly {
    explicit TTrustOnly(const std::string& caFile) { os::TrustOnlyAuthoritiesIn(caFile); }
    ~TTrustOnly() { os::TrustOnlyAuthoritiesIn(std::string()); }
};

// Over HTTPS a password goes to any address, but only once the server has shown a certificate
// that an authority the client trusts made for that server's name (here an authority of the
// test's own, trusted in place of the system's). A certificate that certifies itself, or one made
// for another name, ends the connection before anything is sent on it.
TEST_F(HiscoreTest, APasswordGoesOverHttpsOnlyToACertifiedServer)
{
    nettest::TTestAuthority authority;
    ostrand::test::WriteFileText(dir.Path() / "authority.pem", authority.Pem());
    TTrustOnly trust(dir / "authority.pem");
    const struct {
        const char* what;
        const nettest::TIdentity& identity;
        bool sent;
    } cases[] = {
        {"self-signed", authority.selfSigned, false},
        {"made for another host name", authority.wrongHost, false},
        {"made by the trusted authority", authority.trusted, true},
    };
    size_t refused = 0;
    for (const auto& c : cases) {
        TFaultServer service;
        service.Plan(Reply("<hiscore><score rank=\"1\" score=\"900\"/></hiscore>"));
        nettest::TTlsFront front(c.identity, service.Url());
        PointAt(front.Url());
        auto client = Client();
        client->SubmitScore(900, true);
        ASSERT_TRUE(client->SubmitScoreOnline("ann", "s3cret", false)) << c.what;
        auto end = Finish(*client);
        EXPECT_EQ(end.accepted, c.sent) << c.what << ": " << end.error;
        std::vector<std::string> requests = service.Requests();
        ASSERT_EQ(requests.size(), c.sent ? 1u : 0u) << c.what;
        if (c.sent)
            EXPECT_NE(SubmittedScore(requests[0]).find("password=\"s3cret\""), std::string::npos) << requests[0];
        else
            EXPECT_EQ(Count(LogText(), "(HTTPS) SSL peer certificate or SSH remote key was not OK"), ++refused) << c.what;
    }
}

// The loopback service answers each connection on its own: a client that sends its request a byte
// at a time (here one a second, never idle long enough to be dropped) holds up no other.
TEST_F(HiscoreTest, TheLoopbackServiceAnswersBesideASlowClient)
{
    nettest::THiscoreServerProcess service(nettest::kKey);
    ASSERT_FALSE(service.Url().empty()) << service.Error();
    nettest::TSlowClient slow(service.Url(), 1000);
    while (!slow.Started() && !slow.Ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(slow.Started()) << "the slow client could not connect to " << service.Url();
    PointAt(service.Url());
    auto client = Client();
    client->RequestTables();
    auto end = Finish(*client);
    EXPECT_EQ(end.result, 0) << end.error;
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
        EXPECT_EQ(Count(LogText(), "hiscore.key is refused: it could be read or written by other users"), ++refusals);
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
