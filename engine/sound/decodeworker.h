#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One thread that runs jobs in the order given: short sounds decode there while the program
// starts. A sound wanted sooner has its job hurried to the front, so it waits only for its own
// job (and the one already running).
class TDecodeWorker {
public:
    using TJobId = uint64_t;

    static TDecodeWorker& Get();

    TDecodeWorker(const TDecodeWorker&) = delete;
    TDecodeWorker& operator=(const TDecodeWorker&) = delete;
    ~TDecodeWorker();

    TJobId Add(std::function<void()> job);
    // The job goes to the front of those waiting; nothing when it has started already.
    void Hurry(TJobId id);

private:
    struct TJob {
        TJobId id;
        std::function<void()> run;
    };

    TDecodeWorker() = default;
    void Run();

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<TJob> mJobs;
    TJobId mLastId = 0;
    bool mStop = false;
    std::thread mThread;
};
