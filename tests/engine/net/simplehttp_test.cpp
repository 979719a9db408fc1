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
using nettest::TScopedEnv;

// Polls like the game does once a frame until the request ends; returns its status. A request
// that never ends is stopped by the test run's own timeout, which stretches with the load.
int Wait(TSimpleHttp& http)
{
    for (;;) {
        int status = http.GetStatus();
        if (status != 0)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Waits until the server has the request, so what follows happens while it runs.
void WaitForArrival(TFaultServer& server, size_t count)
{
    while (server.Requests().size() < count)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::string Contents(TSimpleHttp& http)
{
    const char* text = http.GetContents();
    return text ? text : "<null>";
}

// Letters, digits and the marks go as they are; every other byte is escaped, control bytes, DEL
// and the bytes of UTF-8 text among them.
TEST(UrlEncodeTest, EscapesEveryByteButLettersDigitsAndMarks)
{
    EXPECT_STREQ(UrlEncode(" \"#$%&+,/:;<=>?@[\\]^`{|}").CStr(),
        "%20%22%23%24%25%26%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D");
    EXPECT_STREQ(UrlEncode("aZ09-._~!'()*").CStr(), "aZ09-._~!'()*");
    EXPECT_STREQ(UrlEncode("\x01\t\x1f\x7f\x80\xc3\xa9\xff").CStr(), "%01%09%1F%7F%80%C3%A9%FF");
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

    http.Begin(server.Url().c_str(), false);  // a player's name in UTF-8, a tab and a DEL
    http.AddParam("name", "Zo\xc3\xab\t\x7f");
    http.Send(0);
    EXPECT_EQ(Wait(http), 1);
    ASSERT_EQ(server.Requests().size(), 4u);
    EXPECT_EQ(server.Requests()[3], "GET /hiscores?name=Zo%C3%AB%09%7F HTTP/1.1");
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
    WaitForArrival(server, 1);
    ASSERT_EQ(server.Requests().size(), 1u);
    http.Send(0);
    EXPECT_EQ(Wait(http), 1);
    EXPECT_EQ(Contents(http), "second");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the first answer has come and gone
    EXPECT_EQ(Contents(http), "second");
}

// Every way a request can go wrong ends in status 2, without contents. The limits run on the
// engine's clock, held still here: a stalled server keeps the request running until 30 s without
// data have passed on it, a trickling one until 60 s in all, and the log says which.
TEST(SimpleHttpTest, FailuresEndInStatusTwo)
{
    ostrand::test::TempDir dir;
    LogInit(dir.Path().c_str());
    nettest::THeldClock clock;
    struct Case {
        const char* what;
        TFaultServer::TKind kind;
        uint32_t heldMs;        // the engine's time that passes while the request still runs
        uint32_t thenMs;        // and the time that ends it
        const char* logged;
    } cases[] = {
        {"stalled", TFaultServer::kStall, 29990, 20, "ended: no data for 30000 ms"},
        {"trickling a byte at a time", TFaultServer::kTrickle, 0, 60010, "ended: not done after 60000 ms"},
        {"closed mid-answer", TFaultServer::kCloseMidAnswer, 0, 0, "failed:"},
        {"over the size cap", TFaultServer::kEndless, 0, 0, "is over 1048576 bytes"},
    };
    for (const Case& c : cases) {
        TFaultServer server;
        server.Plan({c.kind, 200, "", 20});
        TSimpleHttp http;
        http.Begin(server.Url().c_str(), false);
        http.Send(0);
        if (c.thenMs > 0) {
            WaitForArrival(server, 1);
            os::AdvanceManualTime(c.heldMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the worker looks again
            EXPECT_EQ(http.GetStatus(), 0) << c.what;
            os::AdvanceManualTime(c.thenMs);
        }
        EXPECT_EQ(Wait(http), 2) << c.what;
        EXPECT_EQ(http.GetContents(), nullptr) << c.what;
        EXPECT_NE(ostrand::test::ReadFileText(dir.Path() / "logfile.txt").find(c.logged), std::string::npos) << c.what;
    }
    LogInit(nullptr);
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
    EXPECT_TRUE(THttpRequest::WaitForWorkers(60000));  // a deadline, not a measure: it returns when they end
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
