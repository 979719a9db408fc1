/*
 * Detaches the callback from every instance still watching it, so none is left holding a pointer
 * to it.
 */
#include "engine/sound/soundcallback.h"

#include "engine/sound/soundinstance.h"
#include "engine/sound/soundmanager.h"

TSoundCallBack::~TSoundCallBack()
{
    TSoundLock lock;
    std::vector<TSoundInstance*> watched;
    watched.swap(mWatched);
    for (TSoundInstance* instance : watched)
        instance->ForgetCallBack(this);
}
