/*
 * Runs queued jobs one at a time, in the order they were added, on a single background thread,
 * with one mutex guarding the queue. Add gives each job a rising id and starts the thread the
 * first time it is called. Hurry moves a job that is still waiting to the front. The destructor
 * sets the stop flag and joins the thread once the queue has drained.
 */
#include "engine/sound/decodeworker.h"

#include <algorithm>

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

TDecodeWorker::TJobId TDecodeWorker::Add(std::function<void()> job)
{
    TJobId id;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        id = ++mLastId;
        mJobs.push_back({id, std::move(job)});
        // The thread starts with the first job, so it is never created when no job is added.
        if (!mThread.joinable())
            mThread = std::thread([this] { Run(); });
    }
    mWake.notify_one();
    return id;
}

void TDecodeWorker::Hurry(TJobId id)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto job = mJobs.begin(); job != mJobs.end(); ++job) {
        if (job->id == id) {
            // Rotating [begin, job + 1) puts the job first and keeps the others in order, e.g.
            // waiting ids 4, 5, 6 with 6 hurried become 6, 4, 5.
            std::rotate(mJobs.begin(), job, job + 1);
            return;
        }
    }
}

// Jobs left when the program ends still run: each holds what it works on, and someone may be
// waiting for it.
void TDecodeWorker::Run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mStop || !mJobs.empty(); });
        // The queue is empty here only when stopping, so every queued job runs before the thread
        // ends.
        if (mJobs.empty())
            return;
        std::function<void()> job = std::move(mJobs.front().run);
        mJobs.pop_front();
        // The lock is released during the job so Add and Hurry are not blocked.
        lock.unlock();
        job();
        lock.lock();
    }
}
