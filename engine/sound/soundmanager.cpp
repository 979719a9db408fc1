/*
 * Runs the sound manager's life cycle and the stream bookkeeping it shares with its sound thread.
 * The constructor publishes the manager through an atomic global that GetSoundManager and LogSound
 * read, and Init starts the thread and opens the device. Every 50 ms the thread takes the
 * recursive lock and calls ServiceStreams, which moves finished streams from mStreams to
 * mFinished. The main thread's Update then releases those streams and delivers pending
 * notifications. Report holds other threads' log lines under a separate mutex until LogReports
 * writes them on the main thread.
 */
#include "engine/sound/soundmanager.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

#include "engine/os/time.h"
#include "engine/sound/soundstream.h"
#include "engine/system/log.h"

namespace {

// Passed to LogDxError as the source unit of this file's audio failures.
const char kManagerUnit[] = "soundmanager.cpp";
constexpr int kThreadPeriodMs = 50;
// With the 50 ms thread period, about one wake in ten does a refill pass.
constexpr uint32_t kServicePeriodMs = 500;

// Read by the decoding worker too, when it reports.
std::atomic<TSoundManager*> gSoundManager{nullptr};

} // namespace

TSoundManager* GetSoundManager()
{
    return gSoundManager;
}

void LogSound(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The line is formatted before the manager is checked, so both branches log the same text.
    TString line = TString::FormatV(format, args);
    va_end(args);
    if (TSoundManager* manager = GetSoundManager())
        manager->Report(line.CStr());
    else
        Log("%s", line.CStr());
}

void LogDxError(os::AudioResult result, const char* unit, int line)
{
    LogSound("DX Error: %s (0x%x), File %s, Line %d", "", static_cast<unsigned>(result), unit, line);
}

TSoundManager::TSoundManager()
{
    // The last manager constructed replaces any earlier one in the global.
    gSoundManager = this;
}

// The thread may never have started (no Init); the streams go before the device they play on.
TSoundManager::~TSoundManager()
{
    // mStop is set under the lock, and the thread checks it again after taking the lock, so no
    // service pass begins once the destructor has it.
    Lock();
    mStop = true;
    Unlock();
    if (mThread.joinable())
        mThread.join();
    // Flushes lines the thread left before it stopped.
    LogReports();
    Lock();
    mShuttingDown = true;
    // Each list is swapped into a local before clearing, so stream destructors, which take the
    // recursive lock and deliver notifications, run while the members are already empty.
    std::list<std::shared_ptr<TSoundStream>> finished;
    finished.swap(mFinished);
    finished.clear();
    std::list<std::shared_ptr<TSoundStream>> streams;
    streams.swap(mStreams);
    streams.clear();
    mDevice.reset();
    Unlock();
    // Cleared only if no later manager has replaced this one.
    if (gSoundManager == this)
        gSoundManager = nullptr;
}

bool TSoundManager::Init()
{
    TSoundLock lock(this);
    if (mInitialised)
        return true;
    // The thread is started before the device opens, and it stays running if the open fails. A
    // later Init then retries only the device, because mInitialised is still false and the thread
    // is joinable.
    if (!mThread.joinable())
        mThread = std::thread(&TSoundManager::SoundThreadProc, this);
    mClock.Reset();
    mClock.Start();
    os::AudioResult result = os::kAudioOk;
    mDevice = os::AudioDevice::Open(os::AudioFormat{os::AudioDevice::kRate, 2, 16}, result);
    if (!mDevice) {
        LogDxError(result, kManagerUnit, __LINE__);
        return false;
    }
    mInitialised = true;
    return true;
}

// A recursive lock: sound calls nest (a callback run under the lock plays a sound).
void TSoundManager::Lock()
{
    mMutex.lock();
}

void TSoundManager::Unlock()
{
    mMutex.unlock();
}

void TSoundManager::SoundThreadProc()
{
    while (!mStop) {
        Lock();
        if (!mStop)
            ServiceStreams();
        Unlock();
        os::SleepMs(kThreadPeriodMs);
    }
}

void TSoundManager::ServiceStreams()
{
    TSoundLock lock(this);
    // Returns until 500 ms have passed on mClock since the last pass.
    if (mClock.GetTime() < kServicePeriodMs)
        return;
    mClock.Reset();
    mClock.Start();
    // RetireStream erases from mStreams, which invalidates the iteration, so the scan restarts
    // after each retirement and earlier streams are updated again. For example, two finished
    // streams cost three scans.
    for (bool again = true; again;) {
        again = false;
        for (const auto& stream : mStreams) {
            if (!stream->Update(false)) {
                RetireStream(stream);
                again = true;
                break;
            }
        }
    }
}

void TSoundManager::Report(const char* line)
{
    // mMainThread is the thread that constructed the manager.
    if (std::this_thread::get_id() == mMainThread) {
        Log("%s", line);
        return;
    }
    std::lock_guard<std::mutex> lock(mReportsMutex);
    mReports.emplace_back(line);
}

// Written outside the lock, so that the sound thread does not wait for the file.
void TSoundManager::LogReports()
{
    std::vector<std::string> reports;
    {
        std::lock_guard<std::mutex> lock(mReportsMutex);
        reports.swap(mReports);
    }
    for (const std::string& line : reports)
        Log("%s", line.c_str());
}

// Callbacks run from here may start and stop sounds, so they walk copies of the lists.
void TSoundManager::Update()
{
    LogReports();
    TSoundLock lock(this);
    std::list<std::shared_ptr<TSoundStream>> finished;
    // Dropping the last references here runs retired streams' destructors on the main thread.
    finished.swap(mFinished);
    finished.clear();
    // The copied shared_ptrs keep every stream alive while its callbacks run.
    std::vector<std::shared_ptr<TSoundStream>> live(mStreams.begin(), mStreams.end());
    for (const auto& stream : live)
        stream->DeliverPending();
}

float TSoundManager::GetVolume(int group)
{
    TSoundLock lock(this);
    auto entry = mGroupVolumes.find(group);
    // For example, master 0.5 and group 0.8 give 0.4. A group absent from the map yields the
    // master volume alone.
    return entry == mGroupVolumes.end() ? mMasterVolume : mMasterVolume * entry->second;
}

void TSoundManager::SetMasterVolume(float volume)
{
    TSoundLock lock(this);
    mMasterVolume = volume;
    ApplyVolumes();
}

void TSoundManager::SetGroupVolume(int group, float volume)
{
    TSoundLock lock(this);
    mGroupVolumes[group] = volume;
    ApplyVolumes();
}

void TSoundManager::ApplyVolumes()
{
    for (const auto& stream : mStreams)
        stream->ApplyVolume();
}

void TSoundManager::SetActive(bool active)
{
    TSoundLock lock(this);
    mActive = active;
    for (const auto& stream : mStreams) {
        stream->PauseForApp(!active);
        if (active)
            stream->ApplyVolume();
    }
}

void TSoundManager::AddStream(const std::shared_ptr<TSoundStream>& stream)
{
    TSoundLock lock(this);
    mStreams.push_back(stream);
}

void TSoundManager::RetireStream(const std::shared_ptr<TSoundStream>& stream)
{
    TSoundLock lock(this);
    auto found = std::find(mStreams.begin(), mStreams.end(), stream);
    // A stream not in the list, such as one already retired, is ignored, so it never enters
    // mFinished twice.
    if (found == mStreams.end())
        return;
    // Kept in mFinished so that its release, and the notifications its destructor sends, happen in
    // Update rather than on the sound thread.
    mFinished.push_back(stream);
    mStreams.erase(found);
}
