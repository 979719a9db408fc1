#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "engine/base/string.h"
#include "engine/sound/soundstream.h"

class TFile;
class TSound;
class TSoundInstance;

// The audio of one sound, shared by its instances: fully decoded PCM for a short preloaded sound,
// else the open Ogg Vorbis decoder that the spoolers take turns at. As the notify target of the
// streams that play it, it tells an instance's callback when the sound has ended.
class TSoundData : public TStreamNotify {
public:
    TSoundData(const TString& name, int group, TSound* owner);
    ~TSoundData() override;
    TSoundData(const TSoundData&) = delete;
    TSoundData& operator=(const TSoundData&) = delete;

    // Takes the file: preloaded, it is read whole and closed; else the decoder reads it while
    // playing. False (file closed, "OGG file could not be opened" logged) when it is no Ogg Vorbis.
    // A short preloaded sound is decoded whole on the decoding worker.
    bool Load(TFile* file, bool preload);
    // Waits for the decoding of a short sound when it is still under way.
    bool IsLoaded() const;

    // Decodes 16-bit PCM at the sample position `sample` (moved on) into `destination`; false at
    // the end of the data or on an error (`failed`, logged). Holes in the data are skipped.
    bool Decode(int64_t& sample, uint8_t* destination, uint32_t bytes, uint32_t& written, bool& failed);

    void Notify(TSoundStream* stream) override;
    void AddInstance(TSoundStream* stream, const std::shared_ptr<TSoundInstance>& instance);
    std::vector<std::shared_ptr<TSoundInstance>> GetInstances() const;
    void ForgetOwner() { mOwner = nullptr; }
    TSound* GetOwner() const { return mOwner; }

    int GetGroup() const { return mGroup; }
    int GetRate() const { return mRate; }
    int GetChannels() const { return mChannels; }
    double GetDuration() const { return mDuration; }
    // The whole sound's PCM (null when it is decoded while playing); both wait for the decoding
    // worker, as IsLoaded does, so that nothing reads the sound while it is being decoded.
    const uint8_t* GetPcm() const { WaitForDecoding(); return mPcm.get(); }
    int GetPcmBytes() const { WaitForDecoding(); return mPcmBytes; }
    const TString& GetName() const { return mName; }

private:
    void WaitForDecoding() const;
    bool OpenDecoder(TFile* file, bool preload);
    double WholeBytes() const;
    void DecodeAll();
    int ReadDecoder(uint8_t* destination, uint32_t bytes, uint32_t& written);

    // Keyed by the stream the instance plays on when the stream was tied to it.
    std::map<TSoundStream*, std::weak_ptr<TSoundInstance>> mInstances;
    int mGroup;
    std::unique_ptr<uint8_t[]> mPcm;
    int mRate = 0;
    int mChannels = 0;
    double mDuration = 0;
    int mPcmCapacity = 0;
    int mPcmBytes = 0;
    std::unique_ptr<OggVorbis_File> mVorbis;
    TString mName;
    TSound* mOwner;
    std::shared_future<void> mDecoded;  // valid while a decoding on the worker may run
    uint64_t mDecodeJob = 0;
};
