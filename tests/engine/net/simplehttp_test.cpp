#include "engine/net/simplehttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/net/httprequest.h"
#include "engine/system/log.h"
#include "tests/engine/net/loopback.h"
#include "tests/support/testenv.h"

namespace {

using nettest::TFaultServer;

// Polls like the game does once a frame until the request ends; returns its status.
int Wait(TSimpleHttp& http)
{
    for (int frame = 0; frame < 1000; ++frame) {
        int status = http.GetStatus();
        if (status != 0)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

std::string Contents(TSimpleHttp& http)
{
    const char* text = http.GetContents();
    return text ? text : "<null>";
}

TEST(UrlEncodeTest, EncodesTheReservedBytesOnly)
{
    EXPECT_STREQ(UrlEncode(" \"#$%&+,/:;<=>?@[\\]^`{|}").CStr(),
        "%20%22%23%24%25%26%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D");
    EXPECT_STREQ(UrlEncode("aZ09-._~!'()*\t\xc3\xa9").CStr(), "aZ09-._~!'()*\t\xc3\xa9");
    EXPECT_STREQ(UrlEncode(nullptr).CStr(), "");
}

TEST(SimpleHttpTest, ParametersGoIntoTheQueryOrTheBody)
{
    TSimpleHttp http;
    http.Begin("x", false);
    http.AddParam("a", "b c");
    http.AddParam("d", "e&f");
    EXPECT_STREQ(http.GetUrl().CStr(), "x?a=b%20c&d=e%26f");

    http.Begin("x", true);
    http.AddParam("a", "b c");
    http.AddParam("d", "e&f");
    http.AddIntParam("n", -5);
    EXPECT_STREQ(http.GetBody().CStr(), "a=b%20c&d=e%26f&n=-5");
    EXPECT_STREQ(http.GetUrl().CStr(), "x");
}

TEST(SimpleHttpTest, StatusIsFailedBeforeAnySend)
{
    TSimpleHttp http;
    EXPECT_EQ(http.GetStatus(), 2);
    EXPECT_EQ(http.GetContents(), nullptr);
}

TEST(SimpleHttpTest, AnswersArriveInMemoryAndAnErrorStatusIsLoggedButHandedOn)
{
    ostrand::test::TempDir dir;
    LogInit(dir.Path().c_str());
    TFaultServer server;
    server.Plan({TFaultServer::kReply, 200, "", 0});
    server.Plan({TFaultServer::kReply, 503, "<hiscore><message>busy</message></hiscore>", 0});
    server.Plan({TFaultServer::kReply, 200, "posted", 0});
    TSimpleHttp http;

    http.Begin(server.Url().c_str(), false);
    http.Send(TSimpleHttp::kNoCacheWrite);
    EXPECT_EQ(Wait(http), 1);
    EXPECT_EQ(Contents(http), "");  // an empty answer is still a finished one

    http.Begin(server.Url().c_str(), false);
    http.Send(0);
    EXPECT_EQ(Wait(http), 1);
    EXPECT_EQ(Contents(http), "<hiscore><message>busy</message></hiscore>");
    EXPECT_NE(ostrand::test::ReadFileText(dir.Path() / "logfile.txt").find("HTTP status 503"), std::string::npos);

    http.Begin(server.Url().c_str(), true);
    http.AddParam("a", "b c");
    http.Send(0);
    EXPECT_EQ(Wait(http), 1);
    EXPECT_EQ(Contents(http), "posted");
    ASSERT_EQ(server.Bodies().size(), 3u);
    EXPECT_EQ(server.Bodies()[2], "a=b%20c");
    EXPECT_EQ(server.Requests()[2], "POST /hiscores HTTP/1.1");
    LogInit(nullptr);
}

TEST(SimpleHttpTest, ASecondSendLetsTheFirstRequestGo)
{
    TFaultServer server;
    server.Plan({TFaultServer::kDelayedReply, 200, "first", 300});
    server.Plan({TFaultServer::kReply, 200, "second", 0});
    TSimpleHttp http;
    http.Begin(server.Url().c_str(), false);
    http.Send(0);
    // The server plans by arrival: the second request may go only once the first has arrived.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.Requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server.Requests().size(), 1u);
    http.Send(0);
    EXPECT_EQ(Wait(http), 1);
    EXPECT_EQ(Contents(http), "second");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the first answer has come and gone
    EXPECT_EQ(Contents(http), "second");
}

// Every way a request can go wrong ends in status 2, within the time limits, without contents.
TEST(SimpleHttpTest, FailuresEndInStatusTwo)
{
    struct Case {
        const char* what;
        TFaultServer::TKind kind;
    } cases[] = {
        {"stalled", TFaultServer::kStall},
        {"closed mid-answer", TFaultServer::kCloseMidAnswer},
        {"over the size cap", TFaultServer::kEndless},
        {"trickling a byte at a time", TFaultServer::kTrickle},  // never idle for the time limit
    };
    for (const Case& c : cases) {
        TFaultServer server;
        server.Plan({c.kind, 200, "", 50});
        TSimpleHttp http;
        http.SetTimeLimit(200);
        http.SetDeadline(600);
        http.Begin(server.Url().c_str(), false);
        http.Send(0);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Wait(http), 2) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.what;
        EXPECT_EQ(http.GetContents(), nullptr) << c.what;
    }
    TSimpleHttp http;
    http.Begin(nettest::RefusingUrl().c_str(), false);
    http.Send(0);
    EXPECT_EQ(Wait(http), 2) << "refused";
    http.Begin("ftp://127.0.0.1/x", false);
    http.Send(0);
    EXPECT_EQ(Wait(http), 2) << "not HTTP";
}

// A request let go in the middle of an answer ends its worker soon, so the shared session can be
// closed at shutdown after the last one.
TEST(SimpleHttpTest, WorkersEndOnceTheirRequestsAreLetGo)
{
    TFaultServer server;
    server.Plan({TFaultServer::kStall, 200, "", 0});
    {
        TSimpleHttp http;
        http.Begin(server.Url().c_str(), false);
        http.Send(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(http.GetStatus(), 0);
        EXPECT_FALSE(THttpRequest::WaitForWorkers(0));
    }
    EXPECT_TRUE(THttpRequest::WaitForWorkers(2000));
}

// A request carrying a secret follows no redirect to plain HTTP; others do.
TEST(SimpleHttpTest, RedirectsToPlainHttpAreRefusedForSecrets)
{
    TFaultServer target;
    target.Plan({TFaultServer::kReply, 200, "moved here", 0});
    TFaultServer server;
    server.Plan({TFaultServer::kRedirect, 302, target.Url(), 0});
    TSimpleHttp http;
    http.Begin(server.Url().c_str(), false);
    http.Send(TSimpleHttp::kHttpsRedirectsOnly);
    EXPECT_EQ(Wait(http), 2);
    EXPECT_TRUE(target.Requests().empty());
    http.Send(0);
    EXPECT_EQ(Wait(http), 1);
    EXPECT_EQ(Contents(http), "moved here");
}

// Sets an environment variable for one scope and takes it away again.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::string& value) : mName(name) { setenv(name, value.c_str(), 1); }
    ~TScopedEnv() { unsetenv(mName); }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* mName;
};

// The environment's proxy carries every request but those to this machine, which go straight
// to their server whatever proxy is set; the environment's own exceptions still count.
TEST(SimpleHttpTest, LoopbackAddressesNeverGoThroughTheEnvironmentsProxy)
{
    TFaultServer proxy;
    proxy.Plan({TFaultServer::kReply, 200, "from the proxy", 0});
    const std::string proxyAddress = proxy.Url().substr(0, proxy.Url().rfind('/'));
    for (const char* variable : {"http_proxy", "all_proxy", "ALL_PROXY"}) {
        TScopedEnv set(variable, proxyAddress);
        for (const char* host : {"127.0.0.1", "localhost"}) {
            TFaultServer server;
            server.Plan({TFaultServer::kReply, 200, "direct", 0});
            std::string url = server.Url();
            url.replace(url.find("127.0.0.1"), 9, host);
            TSimpleHttp http;
            http.Begin(url.c_str(), false);
            http.AddParam("password", "s3cret");
            http.Send(0);
            EXPECT_EQ(Wait(http), 1) << variable << " " << host;
            EXPECT_EQ(Contents(http), "direct") << variable << " " << host;
        }
        TSimpleHttp http;
        http.Begin("http://hiscores.invalid/x", false);
        http.Send(0);
        EXPECT_EQ(Wait(http), 1) << variable;
        EXPECT_EQ(Contents(http), "from the proxy") << variable;
    }
    std::vector<std::string> seen = proxy.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "GET http://hiscores.invalid/x HTTP/1.1");

    TScopedEnv set("http_proxy", proxyAddress);
    TScopedEnv except("no_proxy", "invalid");
    TSimpleHttp http;
    http.Begin("http://hiscores.invalid/x", false);
    http.Send(0);
    EXPECT_EQ(Wait(http), 2);
    EXPECT_EQ(proxy.Requests().size(), 3u);
}

TEST(SimpleHttpTest, AnAnswerGoesToAFileWhenOneIsNamed)
{
    ostrand::test::TempDir dir;
    AssetIndexReset();
    SetFileFolders(dir.Path().c_str(), "", "");
    TFaultServer server;
    server.Plan({TFaultServer::kReply, 200, "to the file", 0});
    TSimpleHttp http;
    std::string file = dir / "answer.txt";
    http.Begin(server.Url().c_str(), false, "user:answer.txt");
    http.Send(0);
    EXPECT_EQ(Wait(http), 1);
    EXPECT_EQ(http.GetContents(), nullptr);
    EXPECT_EQ(ostrand::test::ReadFileText(file), "to the file");

    ostrand::test::WriteFileText(dir.Path() / "blocker", "a file where a folder would be");
    http.Begin(server.Url().c_str(), false, "user:blocker/answer.txt");
    http.Send(0);
    EXPECT_EQ(Wait(http), 3);
    SetFileFolders("", "", "");
    AssetIndexReset();
}

}  // namespace
