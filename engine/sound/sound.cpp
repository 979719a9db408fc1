/*
 * Sound assets loaded from Ogg Vorbis files. Get strips an optional "?group=N" query and builds a
 * cache key from the name, the preload flag and the group; on a miss it creates, registers and
 * loads a new TSound. Play, Stop and StartInstance run under TSoundLock. Playing creates a stream
 * over a TMemSpooler that reads the shared TSoundData, and records the instance in the data under
 * that stream so the data's Notify can find it. The destructor stops every live instance and
 * detaches the data from its owner.
 */
#include "engine/sound/sound.h"

#include <cctype>

#include "engine/files/assetmanager.h"
#include "engine/files/assetmap.h"
#include "engine/files/file.h"
#include "engine/sound/memspooler.h"
#include "engine/sound/soundcallback.h"
#include "engine/sound/sounddata.h"
#include "engine/sound/soundinstance.h"
#include "engine/sound/soundmanager.h"
#include "engine/sound/soundstream.h"
#include "engine/system/log.h"

namespace {

constexpr float kBufferSeconds = 2.0f;

bool NamesOgg(TString name)
{
    name.ToLower();
    // A case-insensitive substring test, so "Music.OGG" and "a.ogg.bak" both pass.
    return name.Find(".ogg") >= 0;
}

} // namespace

TAssetClassId TSound::ClassId()
{
    static const char token = 0;
    return &token;
}

std::shared_ptr<TSound> TSound::Get(TString name, bool preload, int group)
{
    if (name.IsEmpty())
        return nullptr;
    int question = name.FindChar('?');
    if (question >= 0) {
        TString query = name.Substr(question + 1);
        int at = query.Find("group=");
        // 6 is the length of "group="; e.g. "boom.ogg?group=3" gives group 3 and name "boom.ogg".
        // A query without "group=" keeps the group argument.
        if (at >= 0)
            group = query.Substr(at + 6).ToInt();
        name = name.Substr(0, question);
    }
    // E.g. "boom.ogg;1;3"; one file loaded with another preload flag or group becomes a separate
    // asset.
    TString key = TString::Format("%s;%d;%d", name.CStr(), preload ? 1 : 0, group);
    TAssetManager* manager = TAssetManager::Current();
    if (manager)
        if (auto cached = AssetAs<TSound>(manager->Get(key).get()))
            return cached;
    auto sound = std::make_shared<TSound>();
    if (manager)
        manager->Register(key, sound);
    return sound->Load(name, preload, group) ? sound : nullptr;
}

bool TSound::Load(const TString& name, bool preload, int group)
{
    // The data exists even when the checks below fail; Play then refuses the sound, since IsLoaded
    // finds neither a decoder nor PCM.
    mData = std::make_shared<TSoundData>(name, group, this);
    if (!NamesOgg(name))
        return false;
    TFile* file = FileOpen(name.CStr(), kFileRead);
    if (!file) {
        Log("TSound::Get: OGG file not found: %s", name.CStr());
        return false;
    }
    if (!mData->Load(file, preload)) {
        Log("TSound::Get: Error loading %s", name.CStr());
        return false;
    }
    return true;
}

TSound::~TSound()
{
    if (!mData)
        return;
    // Stops every live instance under the lock. ForgetOwner makes later callbacks receive a null
    // sound, and instances no longer find an owner for Stop or Play.
    TSoundLock lock;
    for (const auto& instance : mData->GetInstances())
        Stop(instance);
    mData->ForgetOwner();
}

// A sound that fits its buffer plays it once; a longer or looping one is refilled as it loops.
TSoundStream* TSound::StartStream(bool loop)
{
    // The data goes to both the spooler and the stream; the buffer holds 16-bit samples and lasts
    // kBufferSeconds.
    auto stream = TSoundStream::Create(std::make_unique<TMemSpooler>(mData), loop, mData->GetGroup(), mData);
    stream->CreateBuffer(mData->GetRate(), mData->GetChannels(), 16, kBufferSeconds);
    // True only for a non-looping sound shorter than its buffer, e.g. 1.5 s against 2 s.
    stream->Play(!loop && stream->GetBufferSeconds() > mData->GetDuration());
    return stream.get();
}

std::shared_ptr<TSoundInstance> TSound::Play(bool loop)
{
    if (!mData || !mData->IsLoaded()) {
        Log("Play of uninitialized sound");
        return nullptr;
    }
    if (!GetSoundManager()) {
        Log("No Sound Manager");
        return nullptr;
    }
    TSoundLock lock;
    TSoundStream* stream = StartStream(loop);
    auto instance = std::make_shared<TSoundInstance>(stream, mData);
    // Keyed by the stream, so Notify from that stream finds this instance.
    mData->AddInstance(stream, instance);
    return instance;
}

bool TSound::Stop(const std::shared_ptr<TSoundInstance>& instance)
{
    TSoundLock lock;
    if (!instance || !instance->GetStream())
        return false;
    TSoundStream* stream = instance->GetStream();
    // The pointer is cleared before stopping; an instance already finished or stopped has no
    // stream and returns false above.
    instance->SetStream(nullptr);
    stream->Stop();
    return true;
}

void TSound::StartInstance(const std::shared_ptr<TSoundInstance>& instance, TSoundCallBack* callback,
    const std::shared_ptr<TSound>& next)
{
    if (!instance)
        return;
    TSoundLock lock;
    if (next) {
        QueueNext(instance, callback, next);
        return;
    }
    // A finished instance gets a new stream, with a buffer, over this sound.
    if (callback && !instance->GetStream() && mData && mData->IsLoaded() && GetSoundManager()) {
        TSoundStream* stream = StartStream(false);
        instance->SetStream(stream);
        instance->SetData(mData);
        mData->AddInstance(stream, instance);
    }
    instance->SetCallBack(callback);
}

void TSound::QueueNext(const std::shared_ptr<TSoundInstance>& instance, TSoundCallBack* callback,
    const std::shared_ptr<TSound>& next)
{
    const std::shared_ptr<TSoundData>& nextData = next->GetData();
    TSoundStream* stream = instance->GetStream();
    // Needs a stream still playing and loaded next data; otherwise nothing changes, the callback
    // included.
    if (!stream || !nextData || !nextData->IsLoaded())
        return;
    if (!stream->QueueSpooler(std::make_unique<TMemSpooler>(nextData), nextData))
        return;
    // The instance now belongs to the next data. When the old data is notified it sees this, does
    // not re-add the instance, and still calls the callback.
    instance->SetData(nextData);
    nextData->AddInstance(stream, instance);
    // A null callback keeps the existing one, unlike StartInstance without `next`.
    if (callback)
        instance->SetCallBack(callback);
}
