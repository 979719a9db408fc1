#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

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

// The address of a loopback port nobody listens on.
std::string RefusingUrl();

// The hiscore-server tool, started on a free loopback port for one test.
class THiscoreServerProcess {
public:
    // With a store file the service keeps its tables there.
    explicit THiscoreServerProcess(const std::string& key, const std::string& storeFile = std::string());
    ~THiscoreServerProcess();
    const std::string& Url() const { return mUrl; }

private:
    pid_t mPid = -1;
    std::string mUrl;
};

}  // namespace nettest
