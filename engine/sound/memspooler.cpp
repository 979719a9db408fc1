#include "engine/sound/memspooler.h"

#include <algorithm>
#include <cstring>

#include "engine/sound/sounddata.h"

TMemSpooler::TMemSpooler(const std::shared_ptr<TSoundData>& data) : mData(data) {}

// What the source does not fill stays silent.
bool TMemSpooler::Read(uint32_t bytes, uint8_t* destination, uint32_t& written, bool loop)
{
    written = 0;
    bool more = ReadLooping(bytes, destination, written, loop);
    memset(destination + written, 0, bytes - written);
    return more;
}

// A looping source starts again from its beginning as often as the bytes asked for need, so a
// sound shorter than the request still fills it; one with nothing to repeat ends.
bool TMemSpooler::ReadLooping(uint32_t bytes, uint8_t* destination, uint32_t& written, bool loop)
{
    std::shared_ptr<TSoundData> data = mData.lock();
    if (!data || mFailed)
        return false;
    bool more = ReadFrom(*data, bytes, destination, written);
    while (!more && loop && !mFailed) {
        Rewind();
        if (written == bytes)
            return true;
        uint32_t got = 0;
        more = ReadFrom(*data, bytes - written, destination + written, got);
        written += got;
        if (got == 0)
            return false;
    }
    return more;
}

bool TMemSpooler::ReadFrom(TSoundData& data, uint32_t bytes, uint8_t* destination, uint32_t& written)
{
    if (!data.GetPcm())
        return data.Decode(mPosition, destination, bytes, written, mFailed);
    int64_t remaining = std::max<int64_t>(data.GetPcmBytes() - mPosition, 0);
    written = static_cast<uint32_t>(std::min<int64_t>(remaining, bytes));
    memcpy(destination, data.GetPcm() + mPosition, written);
    mPosition += written;
    return remaining >= bytes;
}

// Whole frames: a byte offset into interleaved PCM, or a sample position for the decoder.
void TMemSpooler::SeekTime(double seconds)
{
    std::shared_ptr<TSoundData> data = mData.lock();
    if (!data)
        return;
    int64_t frame = static_cast<int64_t>(std::max(seconds, 0.0) * data->GetRate());
    if (!data->GetPcm()) {
        mPosition = frame;
        return;
    }
    int frameBytes = data->GetChannels() * 2;
    mPosition = std::min<int64_t>(frame * frameBytes, data->GetPcmBytes() / frameBytes * frameBytes);
}

double TMemSpooler::GetTime()
{
    std::shared_ptr<TSoundData> data = mData.lock();
    return data ? data->GetDuration() : 0;
}

void TMemSpooler::Rewind()
{
    mPosition = 0;
}
