#pragma once

#include <atomic>
#include <deque>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "tests/support/testenv.h"

namespace nettest {

// A loopback HTTP server that misbehaves on request. Each connection takes the next planned
// behaviour (the last one repeats) and runs on a thread of its own.
class TFaultServer {
public:
    enum TKind {
        kReply,           // the planned status and body
        kDelayedReply,    // the same after `delayMs`
        kStall,           // reads the request and never answers
        kCloseMidAnswer,  // promises 1000 bytes, sends 100 and closes
        kEndless,         // sends an answer without end until the client gives up
        kRedirect,        // sends the client on to the address in `body`
        kTrickle,         // sends an answer one byte every `delayMs`, without end
    };
    struct TPlan {
        TKind kind = kReply;
        int status = 200;
        std::string body;
        int delayMs = 0;
    };

    TFaultServer();
    ~TFaultServer();

    void Plan(const TPlan& plan);
    std::string Url() const;
    // The request lines received so far ("GET /path?query HTTP/1.1") and POST bodies.
    std::vector<std::string> Requests();
    std::vector<std::string> Bodies();

private:
    void AcceptLoop();
    void Serve(int client, TPlan plan);

    int mListener = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::mutex mMutex;
    std::deque<TPlan> mPlans;
    bool mFrontUsed = false;
    std::vector<std::string> mRequests;
    std::vector<std::string> mBodies;
    std::vector<std::thread> mConnections;
    std::thread mAcceptor;
};

// A socket listening on a free loopback port, which goes into `port`.
int ListenOnLoopback(int& port);
// A connection waiting on `listener`, taken within `waitMs`; -1 when none came.
int AcceptWithin(int listener, int waitMs);
// A connection to a loopback port; -1 when it was refused.
int ConnectToLoopback(int port);
// Sends the whole text, or as much as goes before the connection breaks.
void SendAll(int fd, const std::string& text);
// The port of a loopback address ("http://127.0.0.1:PORT/...").
int PortOf(const std::string& url);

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

// The engine's clock, held still for one test from a time of its own: the HTTP workers count
// their limits on it, so a test moves it past them instead of waiting.
struct THeldClock {
    THeldClock();
    ~THeldClock();
    THeldClock(const THeldClock&) = delete;
    THeldClock& operator=(const THeldClock&) = delete;
};

// The address of a loopback port nobody listens on.
std::string RefusingUrl();

// A client that opens a connection to a loopback address and sends a request's first bytes one
// at a time, a byte every `spacingMs`, until it is destroyed.
class TSlowClient {
public:
    TSlowClient(const std::string& url, int spacingMs);
    ~TSlowClient();
    // True once the connection stands and the first byte went out.
    bool Started() const { return mStarted; }
    // True once it has given up: the connection was refused or broke.
    bool Ended() const { return mEnded; }

private:
    std::atomic<bool> mStop{false};
    std::atomic<bool> mStarted{false};
    std::atomic<bool> mEnded{false};
    std::thread mThread;
};

// The hiscore-server tool, started on a free loopback port for one test.
class THiscoreServerProcess {
public:
    static constexpr uid_t kThisUser = static_cast<uid_t>(-1);

    // With a store file the service keeps its tables there. With a user (only root may name one)
    // the service runs as that user, from a copy of the program in a folder that user can reach:
    // the build folder may lie where only its owner may go (root's home folder is closed to others).
    explicit THiscoreServerProcess(const std::string& key, const std::string& storeFile = std::string(),
        uid_t user = kThisUser);
    ~THiscoreServerProcess();
    // Empty when the service did not start; then Error says why.
    const std::string& Url() const { return mUrl; }
    const std::string& Error() const { return mError; }

private:
    std::string ProgramFor(uid_t user);
    void ReadAddress(int out, int failures, const std::string& program, uid_t user);

    std::unique_ptr<ostrand::test::TempDir> mCopyFolder;
    pid_t mPid = -1;
    std::string mUrl;
    std::string mError;
};

}  // namespace nettest
