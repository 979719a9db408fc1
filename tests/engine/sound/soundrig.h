#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "engine/files/assetmanager.h"
#include "engine/files/file.h"
#include "engine/os/audio/audiodevice.h"
#include "engine/os/time.h"
#include "engine/sound/sound.h"
#include "engine/sound/soundcallback.h"
#include "engine/sound/soundinstance.h"
#include "engine/sound/soundmanager.h"
#include "engine/sound/soundstream.h"
#include "engine/system/log.h"
#include "tests/support/testenv.h"

namespace soundtest {

inline int Frames(int ms) { return ms * 441 / 10; }

// A sound manager over the hand-stepped mixer and the manual clock. Sounds are the fixtures, opened
// as "user:NAME"; the log goes to a temporary folder.
class SoundRig {
public:
    explicit SoundRig(bool device = true)
    {
        os::UseManualClock(true);
        os::SetManualTime(100000);
        os::UseManualAudio(true);
        os::SetAudioFault(device ? os::AudioFault::kNone : os::AudioFault::kNoDevice);
        SetFileFolders(ostrand::test::Fixture("sound").c_str(), mDir.Path().c_str(), "");
        LogInit(mDir.Path().c_str());
        TAssetManager::SetCurrent(&mAssets);
        mManager = std::make_unique<TSoundManager>();
        mInitResult = mManager->Init();
    }

    ~SoundRig()
    {
        mManager.reset();
        TAssetManager::SetCurrent(nullptr);
        LogInit(nullptr);
        SetFileFolders("", "", "");
        os::SetAudioFault(os::AudioFault::kNone);
        os::UseManualAudio(false);
        os::UseManualClock(false);
    }

    // `ms` of audio: the mixer runs, then the sound thread's pass and the main thread's upkeep,
    // all under the sound lock so that the real sound thread cannot come in between.
    std::vector<int16_t> Tick(int ms = 50)
    {
        std::vector<int16_t> out(static_cast<size_t>(Frames(ms)) * 2);
        mManager->Lock();
        os::AdvanceManualTime(static_cast<uint32_t>(ms));
        if (mManager->GetDevice())
            mManager->GetDevice()->Mix(out.data(), Frames(ms));
        mManager->ServiceStreams();
        mManager->Unlock();
        mManager->Update();
        return out;
    }

    // `ms` of audio appended to what was heard so far.
    void Listen(int ms)
    {
        for (int done = 0; done < ms; done += 50) {
            std::vector<int16_t> part = Tick(50);
            mHeard.insert(mHeard.end(), part.begin(), part.end());
        }
    }

    std::string LogText() const { return ostrand::test::ReadFileText(mDir.Path() / "logfile.txt"); }

    TSoundManager& Manager() { return *mManager; }
    bool InitResult() const { return mInitResult; }
    const std::vector<int16_t>& Heard() const { return mHeard; }
    const ostrand::test::TempDir& Dir() const { return mDir; }

private:
    ostrand::test::TempDir mDir;
    TAssetManager mAssets;
    std::unique_ptr<TSoundManager> mManager;
    bool mInitResult = false;
    std::vector<int16_t> mHeard;
};

// The whole of a fixture decoded by the library alone, as stereo 16-bit samples.
inline std::vector<int16_t> Decoded(const std::string& name)
{
    OggVorbis_File file;
    std::vector<int16_t> samples;
    if (ov_fopen(ostrand::test::Fixture("sound/" + name).c_str(), &file) != 0)
        return samples;
    char chunk[4096];
    int section = 0;
    long got;
    while ((got = ov_read(&file, chunk, sizeof chunk, 0, 2, 1, &section)) > 0) {
        const int16_t* s = reinterpret_cast<const int16_t*>(chunk);
        samples.insert(samples.end(), s, s + got / 2);
    }
    ov_clear(&file);
    return samples;
}

// Records which sounds finished on which instances.
class Recorder : public TSoundCallBack {
public:
    void SoundFinished(const std::shared_ptr<TSoundInstance>& instance, TSound* sound) override
    {
        finished.push_back(sound);
        if (then)
            then(instance, sound);
    }
    std::vector<TSound*> finished;
    std::function<void(const std::shared_ptr<TSoundInstance>&, TSound*)> then;
};

inline bool AllZero(const std::vector<int16_t>& samples, size_t from, size_t to)
{
    for (size_t i = from; i < std::min(to, samples.size()); ++i)
        if (samples[i] != 0)
            return false;
    return true;
}

} // namespace soundtest
