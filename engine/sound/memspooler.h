#pragma once

#include <memory>

#include "engine/sound/soundstream.h"

class TSoundData;

// PCM from a sound's data: copied from its decoded samples, or decoded from its Ogg Vorbis stream
// at this spooler's own position (the decoder is shared by every spooler of the sound).
class TMemSpooler : public TStreamSpooler {
public:
    explicit TMemSpooler(const std::shared_ptr<TSoundData>& data);

    bool Read(uint32_t bytes, uint8_t* destination, uint32_t& written, bool loop) override;
    void SeekTime(double seconds) override;
    double GetTime() override;
    void Rewind() override;
    bool Failed() const override { return mFailed; }

private:
    bool ReadLooping(uint32_t bytes, uint8_t* destination, uint32_t& written, bool loop);
    bool ReadFrom(TSoundData& data, uint32_t bytes, uint8_t* destination, uint32_t& written);

    std::weak_ptr<TSoundData> mData;
    int64_t mPosition = 0;  // a byte offset into decoded PCM, else a sample position
    bool mFailed = false;
};
