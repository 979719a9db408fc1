#include "engine/net/httprequest.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/files/file.h"
#include "engine/net/simplehttp.h"
#include "engine/os/http.h"
#include "engine/os/time.h"

namespace {

constexpr size_t kChunk = 32768;
// The longest the worker waits for the network in one pass, so a let-go request notices soon.
constexpr int kPassWaitMs = 10;
constexpr auto kLetGoPoll = std::chrono::milliseconds(100);

// Counts the live workers, so the shared session is closed only after the last one has ended, and
// keeps their threads until they are joined: a worker's thread still frees what the TLS library
// kept for it after its work is done, and that must be over before the program ends.
struct TWorkerCount {
    std::mutex mutex;
    std::condition_variable ended;
    int live = 0;
    std::map<std::thread::id, std::thread> threads;
    std::vector<std::thread::id> done;  // workers whose work is over, their threads not yet joined

    // Takes the threads of ended workers out, for joining outside the lock.
    std::vector<std::thread> TakeDone()
    {
        std::vector<std::thread> taken;
        for (std::thread::id id : done) {
            auto found = threads.find(id);
            if (found != threads.end()) {
                taken.push_back(std::move(found->second));
                threads.erase(found);
            }
        }
        done.clear();
        return taken;
    }
};

void JoinAll(std::vector<std::thread>& threads)
{
    for (std::thread& thread : threads)
        thread.join();
}

TWorkerCount& Workers()
{
    static auto* workers = new TWorkerCount;  // outlives static destruction: workers may still end then
    return *workers;
}

}  // namespace

THttpRequest* THttpRequest::Start(const TParams& params, std::shared_ptr<os::THttpSession> session)
{
    auto* request = new THttpRequest(params, std::move(session));
    // The limits count from here, on the engine's clock, which tests can hold and move on.
    request->mStartMs = os::GetMilliseconds();
    // Opened here, on the owner's thread: naming a file goes through the file layer's index,
    // which belongs to the main thread. The worker only writes and closes it.
    if (!params.outputFile.IsEmpty())
        request->mFile = FileOpen(params.outputFile.CStr(), kFileWrite);
    std::vector<std::thread> ended;
    {
        std::lock_guard<std::mutex> lock(Workers().mutex);
        ++Workers().live;
        ended = Workers().TakeDone();
        // Started under the lock, so the worker finds its own thread listed when it ends.
        std::thread worker([request] { request->Run(); });
        Workers().threads.emplace(worker.get_id(), std::move(worker));
    }
    JoinAll(ended);
    return request;
}

bool THttpRequest::WaitForWorkers(int timeoutMs)
{
    std::vector<std::thread> ended;
    bool allEnded;
    {
        std::unique_lock<std::mutex> lock(Workers().mutex);
        allEnded = Workers().ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return Workers().live == 0; });
        ended = Workers().TakeDone();
    }
    JoinAll(ended);
    return allEnded;
}

namespace {

// A text of its own: a copied TString shares its buffer, and the buffer's count of holders is not
// safe to change from two threads.
TString Unshared(const TString& text) { return TString(text.CStr(), text.Length()); }

}  // namespace

THttpRequest::THttpRequest(const TParams& params, std::shared_ptr<os::THttpSession> session)
    : mParams(params), mSession(std::move(session))
{
    mParams.url = Unshared(params.url);
    mParams.outputFile = Unshared(params.outputFile);
    mParams.body = Unshared(params.body);
}

void THttpRequest::Run()
{
    os::THttpRequestSpec wanted;
    wanted.url = mParams.url.CStr();
    wanted.post = mParams.post;
    wanted.body = mParams.body.CStr();
    wanted.httpsRedirectsOnly = (mParams.options & TSimpleHttp::kHttpsRedirectsOnly) != 0;
    wanted.ownServiceOnly = (mParams.options & TSimpleHttp::kOwnServiceOnly) != 0;
    wanted.noCache = mParams.post || wanted.url.compare(0, 6, "https:") == 0 || (mParams.options & TSimpleHttp::kNoCacheWrite) != 0;
    std::string error;
    std::unique_ptr<os::THttpTransfer> transfer = os::THttpTransfer::Start(mSession, wanted, &error);
    if (transfer)
        Read(*transfer);
    else
        Finish(kFailed, std::string("Error creating connection (") + ConnectionKind() + ") " + error);
    transfer.reset();
    if (mFile)
        FileClose(mFile);
    mSession.reset();
    while (!Cancelled())
        std::this_thread::sleep_for(kLetGoPoll);
    delete this;
    std::lock_guard<std::mutex> lock(Workers().mutex);
    Workers().done.push_back(std::this_thread::get_id());
    if (--Workers().live == 0)
        Workers().ended.notify_all();
}

void THttpRequest::Read(os::THttpTransfer& transfer)
{
    if (!mParams.outputFile.IsEmpty() && !mFile) {
        Finish(kFileNotOpened, "Cannot open the output file of an HTTP request");
        return;
    }
    uint32_t lastData = mStartMs;
    char chunk[kChunk];
    while (!Cancelled()) {
        os::THttpTransfer::TQuery state = transfer.Query(kPassWaitMs);
        uint32_t now = os::GetMilliseconds();
        // Past both limits, a request is reported as over the whole one.
        if (now - mStartMs > static_cast<uint32_t>(mParams.deadlineMs)) {
            Finish(kFailed, "HTTP request to " + AddressForLog() + " ended: not done after " +
                std::to_string(mParams.deadlineMs) + " ms");
            return;
        }
        switch (state) {
        case os::THttpTransfer::kFailed:
            Finish(kFailed, mReceived == 0 ? std::string("Error creating connection (") + ConnectionKind() + ") " + transfer.Error()
                                           : "HTTP transfer of " + AddressForLog() + " failed: " + transfer.Error());
            return;
        case os::THttpTransfer::kEnd: {
            long code = transfer.StatusCode();
            if (mFile && !FileClose(mFile)) {
                mFile = nullptr;
                Finish(kFailed, "Cannot write the answer of " + AddressForLog());
                return;
            }
            mFile = nullptr;
            Finish(kDone, code >= 400 ? "HTTP status " + std::to_string(code) + " from " + AddressForLog() : std::string());
            return;
        }
        case os::THttpTransfer::kWaiting:
            if (now - lastData > static_cast<uint32_t>(mParams.timeLimitMs)) {
                Finish(kFailed, "HTTP request to " + AddressForLog() + " ended: no data for " +
                    std::to_string(mParams.timeLimitMs) + " ms");
                return;
            }
            break;
        case os::THttpTransfer::kData:
            while (transfer.Available() > 0) {
                if (!Append(chunk, transfer.Read(chunk, sizeof chunk)))
                    return;
            }
            lastData = now;
            break;
        }
    }
}

bool THttpRequest::Append(const char* data, size_t count)
{
    mReceived += static_cast<int64_t>(count);
    if (mReceived > mParams.maxAnswerBytes) {
        Finish(kFailed, "HTTP answer of " + AddressForLog() + " is over " + std::to_string(mParams.maxAnswerBytes) + " bytes");
        return false;
    }
    if (mFile) {
        FileWrite(mFile, data, static_cast<int>(count));
        return true;
    }
    mBuffer.insert(mBuffer.end() - 1, data, data + count);
    return true;
}

void THttpRequest::Finish(int status, std::string logText)
{
    mLogText = std::move(logText);
    mStatus.store(status, std::memory_order_release);
}

const char* THttpRequest::ConnectionKind() const
{
    if (mParams.url.Substr(0, 6) == "https:")
        return "HTTPS";
    return mParams.post ? "POST" : "InternetOpenUrl";
}

// The address without its query: the query may carry what the log should not keep.
std::string THttpRequest::AddressForLog() const
{
    int query = mParams.url.FindChar('?');
    return (query < 0 ? mParams.url : mParams.url.Substr(0, query)).CStr();
}
