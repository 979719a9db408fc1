#pragma once

#include <memory>

#include "engine/base/string.h"
#include "engine/files/asset.h"

class TSoundCallBack;
class TSoundData;
class TSoundInstance;
class TSoundStream;

// A sound asset loaded from an Ogg Vorbis file; each Play makes an instance with its own stream.
class TSound : public TAsset {
public:
    // The cached sound for the name, preload flag and group, loaded on a miss; null for an empty
    // name, a name without ".ogg", a missing or undecodable file. "?group=N" in the name sets the
    // group.
    static std::shared_ptr<TSound> Get(TString name, bool preload, int group);

    TSound() = default;
    ~TSound() override;

    const char* GetClassName() const override { return "TSound"; }
    bool IsKindOf(TAssetClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
    static TAssetClassId ClassId();

    std::shared_ptr<TSoundInstance> Play(bool loop);
    // True when the instance was playing.
    bool Stop(const std::shared_ptr<TSoundInstance>& instance);
    // With `next`: queues it to follow the instance's current sound without a gap. Without: a
    // callback restarts a finished instance, and no callback clears the instance's.
    void StartInstance(const std::shared_ptr<TSoundInstance>& instance, TSoundCallBack* callback,
        const std::shared_ptr<TSound>& next);

    const std::shared_ptr<TSoundData>& GetData() const { return mData; }

private:
    bool Load(const TString& name, bool preload, int group);
    void QueueNext(const std::shared_ptr<TSoundInstance>& instance, TSoundCallBack* callback,
        const std::shared_ptr<TSound>& next);
    TSoundStream* StartStream(bool loop);

    std::shared_ptr<TSoundData> mData;
};
