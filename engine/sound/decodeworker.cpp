#include "engine/sound/decodeworker.h"

TDecodeWorker& TDecodeWorker::Get()
{
    static TDecodeWorker worker;
    return worker;
}

TDecodeWorker::~TDecodeWorker()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
}

void TDecodeWorker::Add(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mJobs.push_back(std::move(job));
        if (!mThread.joinable())
            mThread = std::thread([this] { Run(); });
    }
    mWake.notify_one();
}

// Jobs left when the program ends still run: each holds what it works on, and someone may be
// waiting for it.
void TDecodeWorker::Run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mStop || !mJobs.empty(); });
        if (mJobs.empty())
            return;
        std::function<void()> job = std::move(mJobs.front());
        mJobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}
