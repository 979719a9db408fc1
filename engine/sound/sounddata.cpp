#include "engine/sound/sounddata.h"

#include <chrono>
#include <cstring>

#include "engine/files/file.h"
#include "engine/sound/decodeworker.h"
#include "engine/sound/oggcallbacks.h"
#include "engine/sound/sound.h"
#include "engine/sound/soundcallback.h"
#include "engine/sound/soundinstance.h"
#include "engine/sound/soundmanager.h"
#include "engine/system/log.h"

namespace {

// Sounds up to this long are decoded once when preloaded; longer ones decode as they play.
constexpr double kDecodeWholeSeconds = 2.0;
// Beyond this (a header claiming a huge rate or many channels) the sound decodes as it plays.
constexpr double kMaxWholeBytes = 64.0 * 1024 * 1024;

} // namespace

TSoundData::TSoundData(const TString& name, int group, TSound* owner)
    : mGroup(group), mName(name), mOwner(owner)
{
}

TSoundData::~TSoundData()
{
    WaitForDecoding();
    if (mVorbis)
        ov_clear(mVorbis.get());
}

bool TSoundData::IsLoaded() const
{
    WaitForDecoding();
    return mVorbis != nullptr || mPcm != nullptr;
}

// Whoever waits plays the sound now: its job goes ahead of the sounds still queued.
void TSoundData::WaitForDecoding() const
{
    if (!mDecoded.valid())
        return;
    if (mDecoded.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        TDecodeWorker::Get().Hurry(mDecodeJob);
    mDecoded.wait();
}

bool TSoundData::Load(TFile* file, bool preload)
{
    if (!OpenDecoder(file, preload)) {
        Log("OGG file could not be opened");
        return false;
    }
    vorbis_info* info = ov_info(mVorbis.get(), -1);
    mRate = info ? static_cast<int>(info->rate) : 0;
    mChannels = info ? info->channels : 0;
    mDuration = ov_time_total(mVorbis.get(), -1);
    if (mDuration < 0)
        mDuration = 0;
    if (preload && mDuration <= kDecodeWholeSeconds && WholeBytes() <= kMaxWholeBytes) {
        // Nothing touches the decoder until the job is done: whoever plays the sound waits.
        auto done = std::make_shared<std::promise<void>>();
        mDecoded = done->get_future().share();
        mDecodeJob = TDecodeWorker::Get().Add([this, done] {
            DecodeAll();
            done->set_value();
        });
    }
    return true;
}

bool TSoundData::OpenDecoder(TFile* file, bool preload)
{
    auto decoder = std::make_unique<OggVorbis_File>();
    int result;
    if (preload) {
        std::vector<uint8_t> bytes(static_cast<size_t>(std::max(FileSize(file), 0)));
        int read = FileRead(file, bytes.data(), static_cast<int>(bytes.size()));
        bytes.resize(static_cast<size_t>(std::max(read, 0)));
        FileClose(file);
        result = OpenOggMemory(std::move(bytes), decoder.get());
    } else {
        result = OpenOggFile(file, decoder.get());
        if (result != 0)
            FileClose(file);
    }
    if (result != 0)
        return false;
    mVorbis = std::move(decoder);
    return true;
}

double TSoundData::WholeBytes() const
{
    return (mDuration + 0.1) * mChannels * mRate * 2;
}

void TSoundData::DecodeAll()
{
    mPcmCapacity = static_cast<int>(WholeBytes());
    mPcm = std::make_unique<uint8_t[]>(static_cast<size_t>(mPcmCapacity) + 4);
    memset(mPcm.get(), 0, static_cast<size_t>(mPcmCapacity) + 4);
    uint32_t written = 0;
    int result = ReadDecoder(mPcm.get(), static_cast<uint32_t>(mPcmCapacity), written);
    // On the worker: the line waits for the main thread, which owns the log.
    if (result < 0)
        LogSound("TSoundData: decoding error %d in %s", result, mName.CStr());
    mPcmBytes = static_cast<int>(written);
    ov_clear(mVorbis.get());
    mVorbis.reset();
}

// Reads until the bytes are filled, the data ends (0) or an error other than a hole (< 0).
int TSoundData::ReadDecoder(uint8_t* destination, uint32_t bytes, uint32_t& written)
{
    while (written < bytes) {
        int section = 0;
        long got = ov_read(mVorbis.get(), reinterpret_cast<char*>(destination + written),
            static_cast<int>(bytes - written), 0, 2, 1, &section);
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            return static_cast<int>(got);
        written += static_cast<uint32_t>(got);
    }
    return 1;
}

bool TSoundData::Decode(int64_t& sample, uint8_t* destination, uint32_t bytes, uint32_t& written, bool& failed)
{
    WaitForDecoding();
    if (!mVorbis)
        return false;
    if (ov_pcm_tell(mVorbis.get()) != sample && ov_pcm_seek(mVorbis.get(), sample) != 0) {
        LogSound("TSoundData: cannot seek %s to sample %lld", mName.CStr(), static_cast<long long>(sample));
        failed = true;
        return false;
    }
    int result = ReadDecoder(destination, bytes, written);
    sample = ov_pcm_tell(mVorbis.get());
    if (result < 0) {
        LogSound("TSoundData: decoding error %d in %s", result, mName.CStr());
        failed = true;
    }
    return result > 0;
}

void TSoundData::AddInstance(TSoundStream* stream, const std::shared_ptr<TSoundInstance>& instance)
{
    mInstances[stream] = instance;
}

std::vector<std::shared_ptr<TSoundInstance>> TSoundData::GetInstances() const
{
    std::vector<std::shared_ptr<TSoundInstance>> live;
    for (const auto& entry : mInstances)
        if (auto instance = entry.second.lock())
            live.push_back(instance);
    return live;
}

// A stream that went on to a queued sound has not finished: its instance keeps the stream and now
// belongs to that sound, but the callback still hears that this sound ended.
void TSoundData::Notify(TSoundStream* stream)
{
    auto entry = mInstances.find(stream);
    if (entry == mInstances.end())
        return;
    std::shared_ptr<TSoundInstance> instance = entry->second.lock();
    mInstances.erase(entry);
    if (!instance)
        return;
    bool finished = stream->HasFinished() && instance->GetData().get() == this;
    if (!finished && instance->GetData().get() == this)
        mInstances[stream] = instance;
    if (finished && instance->GetStream() == stream)
        instance->SetStream(nullptr);
    TSoundCallBack* callback = instance->GetCallBack();
    if (!callback)
        return;
    if (finished)
        instance->SetCallBack(nullptr);
    TSoundManager* manager = GetSoundManager();
    if (!manager || !manager->IsShuttingDown())
        callback->SoundFinished(instance, mOwner);
}
