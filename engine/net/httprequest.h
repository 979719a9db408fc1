#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/string.h"

namespace os {
class THttpSession;
class THttpTransfer;
}

// One running request. Its worker thread reads the answer and then waits until the owner lets the
// request go (Release); only then does the worker free the request, so the owner never touches a
// freed one. The owner reads the status and, once it is kDone, the contents; the worker publishes
// the data before the status.
class THttpRequest {
public:
    enum TStatus { kRunning = 0, kDone = 1, kFailed = 2, kFileNotOpened = 3 };

    struct TParams {
        TString url;
        TString outputFile;  // empty: the answer stays in memory
        TString body;
        bool post = false;
        int options = 0;
        int timeLimitMs = 0;        // this long without data ends the request as a failure
        int deadlineMs = 0;         // this long in all ends it as a failure, however data comes
        int64_t maxAnswerBytes = 0; // a longer answer ends the request as a failure
    };

    // Starts the worker; the request belongs to it from now on.
    static THttpRequest* Start(const TParams& params, std::shared_ptr<os::THttpSession> session);

    int GetStatus() const { return mStatus.load(std::memory_order_acquire); }
    // The answer and a zero byte behind it; valid once the status is kDone.
    const char* GetContents() const { return mBuffer.data(); }
    // What went wrong or looked wrong (an HTTP error status), for the owner to log; empty when
    // nothing did. Valid once the status is no longer kRunning.
    const std::string& GetLogText() const { return mLogText; }
    // Lets the request go: a running one stops at its next pass and nobody reads it any more.
    void Release() { mCancel.store(true, std::memory_order_release); }

    // Waits at most `timeoutMs` for every worker to end; true when none is left.
    static bool WaitForWorkers(int timeoutMs);

private:
    THttpRequest(const TParams& params, std::shared_ptr<os::THttpSession> session);
    void Run();
    void Read(os::THttpTransfer& transfer);
    bool Append(const char* data, size_t count);
    void Finish(int status, std::string logText = std::string());
    const char* ConnectionKind() const;
    std::string AddressForLog() const;
    bool Cancelled() const { return mCancel.load(std::memory_order_acquire); }

    TParams mParams;
    std::shared_ptr<os::THttpSession> mSession;
    class TFile* mFile = nullptr;
    uint32_t mStartMs = 0;
    int64_t mReceived = 0;
    std::vector<char> mBuffer{0};
    std::string mLogText;
    std::atomic<bool> mCancel{false};
    std::atomic<int> mStatus{kRunning};
};
