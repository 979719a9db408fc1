/*
 * One playing of a sound. Pause and SetVolume act on the stream under the sound lock when there is
 * one. Stop and Play go through the owning TSound, reached through the weak data pointer, so they
 * do nothing once the data or its owner is gone. The callback and the callback's watch list are
 * kept in step with each other.
 */
#include "engine/sound/soundinstance.h"

#include <algorithm>

#include "engine/sound/sound.h"
#include "engine/sound/soundcallback.h"
#include "engine/sound/sounddata.h"
#include "engine/sound/soundmanager.h"
#include "engine/sound/soundstream.h"

TSoundInstance::TSoundInstance(TSoundStream* stream, const std::shared_ptr<TSoundData>& data)
    : mStream(stream), mData(data)
{
}

TSoundInstance::~TSoundInstance()
{
    // Leaves the callback's watch list, so the callback's destructor never reaches a freed
    // instance.
    SetCallBack(nullptr);
}

void TSoundInstance::Pause(bool pause)
{
    TSoundLock lock;
    if (mStream)
        mStream->Pause(pause);
}

void TSoundInstance::SetVolume(float volume)
{
    TSoundLock lock;
    if (mStream)
        mStream->SetOwnVolume(volume);
}

TSound* TSoundInstance::GetOwner() const
{
    std::shared_ptr<TSoundData> data = mData.lock();
    return data ? data->GetOwner() : nullptr;
}

void TSoundInstance::Stop()
{
    // shared_from_this needs the instance to be held by a shared_ptr, as TSound::Play creates it.
    if (TSound* owner = GetOwner())
        owner->Stop(shared_from_this());
}

void TSoundInstance::Play(TSoundCallBack* callback, const std::shared_ptr<TSound>& next)
{
    if (TSound* owner = GetOwner())
        owner->StartInstance(shared_from_this(), callback, next);
}

void TSoundInstance::SetCallBack(TSoundCallBack* callback)
{
    TSoundLock lock;
    if (mCallBack)
        std::erase(mCallBack->mWatched, this);
    mCallBack = callback;
    if (callback)
        callback->mWatched.push_back(this);
}

void TSoundInstance::ForgetCallBack(TSoundCallBack* callback)
{
    // Leaves the watch list alone, since the callback's destructor has already taken it.
    if (mCallBack == callback)
        mCallBack = nullptr;
}
