#pragma once

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/os/audio/audiodevice.h"
#include "engine/system/clock.h"

class TSoundStream;

// Owns the audio device, every live sound stream, the master and group volumes, and the sound
// thread that keeps the streams' buffers filled. Streams and sounds reach it through
// GetSoundManager(); every public call takes its lock, which the thread holding it may take again.
class TSoundManager {
public:
    TSoundManager();
    virtual ~TSoundManager();
    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // Starts the sound thread and opens the device; true at once when already done. Without a
    // device (false) sounds still play silently and finish by time.
    bool Init();

    void Lock();
    void Unlock();

    // Main-thread upkeep: writes the lines other threads left for the log, releases the streams
    // the thread retired (their finished notifications run here) and delivers the notifications
    // of streams that went on to a queued source.
    void Update();

    // A line for the log from sound code: written at once on the main thread (the one that made
    // the manager); from any other (the sound thread, the decoding worker), which never writes
    // the log, kept for the next Update.
    void Report(const char* line);

    // The master volume times the group's (a group never set counts as 1); -1: the master volume.
    float GetVolume(int group);
    void SetMasterVolume(float volume);
    void SetGroupVolume(int group, float volume);
    // Pauses every stream while the application is inactive and resumes them with their volumes.
    void SetActive(bool active);
    bool IsActive() const { return mActive; }
    bool IsShuttingDown() const { return mShuttingDown; }

    void AddStream(const std::shared_ptr<TSoundStream>& stream);
    void RetireStream(const std::shared_ptr<TSoundStream>& stream);

    // The thread's refill pass: at most every 500 ms, updates every stream and retires those that
    // finished.
    void ServiceStreams();

    // Null without a device.
    os::AudioDevice* GetDevice() { return mDevice.get(); }

private:
    void SoundThreadProc();
    void ApplyVolumes();
    void LogReports();

    TClock mClock;
    bool mInitialised = false;
    bool mShuttingDown = false;
    bool mActive = true;

    std::recursive_mutex mMutex;
    std::unique_ptr<os::AudioDevice> mDevice;
    std::list<std::shared_ptr<TSoundStream>> mStreams;
    std::list<std::shared_ptr<TSoundStream>> mFinished;
    // Other threads' lines, waiting for the main thread. Their own lock: the decoding worker
    // reports while the main thread may hold the manager's lock waiting for it.
    std::mutex mReportsMutex;
    std::vector<std::string> mReports;
    std::thread::id mMainThread = std::this_thread::get_id();
    float mMasterVolume = 1.0f;
    std::map<int, float> mGroupVolumes;
    std::thread mThread;
    std::atomic<bool> mStop{false};
};

// The live sound manager (the last one constructed), or null.
TSoundManager* GetSoundManager();

// Holds the sound manager's lock for a scope; does nothing without a manager.
class TSoundLock {
public:
    explicit TSoundLock(TSoundManager* manager = GetSoundManager()) : mManager(manager)
    {
        if (mManager)
            mManager->Lock();
    }
    ~TSoundLock()
    {
        if (mManager)
            mManager->Unlock();
    }
    TSoundLock(const TSoundLock&) = delete;
    TSoundLock& operator=(const TSoundLock&) = delete;

private:
    TSoundManager* mManager;
};

// A log line from sound code on either thread (TSoundManager::Report; Log without a manager).
void LogSound(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The log line of a failed audio call: "DX Error: ..." with the source unit and line.
void LogDxError(os::AudioResult result, const char* unit, int line);
