#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One thread that runs jobs in the order given: short sounds decode there while the program
// starts, and a sound wanted sooner waits only for its own job.
class TDecodeWorker {
public:
    static TDecodeWorker& Get();

    TDecodeWorker(const TDecodeWorker&) = delete;
    TDecodeWorker& operator=(const TDecodeWorker&) = delete;
    ~TDecodeWorker();

    void Add(std::function<void()> job);

private:
    TDecodeWorker() = default;
    void Run();

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mJobs;
    bool mStop = false;
    std::thread mThread;
};
