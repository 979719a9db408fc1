#include "game/app/extendedsound.h"

#include "engine/data/prefs.h"
#include "engine/files/xmlnode.h"
#include "engine/platform/platform.h"
#include "engine/sound/sound.h"
#include "engine/sound/soundinstance.h"
#include "engine/system/task.h"
#include "game/app/userprofilemanager.h"

namespace {

// The end of a sound's delay. It holds the sound weakly: a sound freed before the delay ends
// (the table reloaded, the audio manager gone) is simply not played.
class TSoundDelay : public TAnimTask {
public:
    explicit TSoundDelay(const std::shared_ptr<TExtendedSound>& sound) : mSound(sound) {}

    bool Animate() override
    {
        if (auto sound = mSound.lock())
            sound->DelayDone();
        return false;
    }

private:
    std::weak_ptr<TExtendedSound> mSound;
};

}  // namespace

TExtendedSound::TExtendedSound(TXmlNode* element, const std::shared_ptr<TSound>& sound)
    : mSound(sound),
      mVolume(element->GetAttribute("volume").ToFloat()),
      mDelay(element->GetAttribute("delay").ToInt()),
      mMaxInstances(element->GetAttribute("max_instances").ToInt())
{
}

TExtendedSound::~TExtendedSound()
{
    for (auto& instance : mInstances)
        instance->Stop();
    mInstances.clear();
    mSound.reset();
}

void TExtendedSound::Play()
{
    if (++mPending == 1)
        Start();
}

void TExtendedSound::DelayDone()
{
    --mPending;
    if (mPending > 0)
        Start();
}

// The current player's effect level (half volume when none is stored) and mute switch.
float TExtendedSound::EffectVolume() const
{
    TUserProfileManager* profiles = TUserProfileManager::Get();
    if (!profiles)
        return 0.5f * mVolume / 100.0f;
    TPrefs* prefs = profiles->GetPrefs();
    int user = prefs->GetInt("curuser", -1, -1);
    float level = static_cast<float>(prefs->GetInt("soundlevel", 500, user)) / 1000.0f;
    float on = 1.0f - static_cast<float>(prefs->GetInt("soundoff", 0, user));
    return on * level * mVolume / 100.0f;
}

// Without a platform task list (tools, tests) a request has no delay: it ends once started.
void TExtendedSound::ScheduleDelay()
{
    TPlatform* platform = GetPlatform();
    if (!platform || !platform->GetTaskList()) {
        --mPending;
        return;
    }
    auto delay = new TSoundDelay(std::static_pointer_cast<TExtendedSound>(shared_from_this()));
    delay->SetTiming(mDelay, false, true, false);
    platform->AddTask(delay);
}

void TExtendedSound::Start()
{
    ScheduleDelay();
    std::shared_ptr<TSoundInstance> instance = mSound ? mSound->Play(false) : nullptr;
    if (!instance)
        return;
    instance->SetVolume(EffectVolume());
    instance->Play(this, nullptr);
    mInstances.push_back(instance);
    if (mInstances.size() > static_cast<uint32_t>(mMaxInstances))
        mInstances.front()->Stop();
}

// Whichever instance finished, the oldest leaves the list.
void TExtendedSound::SoundFinished(const std::shared_ptr<TSoundInstance>&, TSound*)
{
    if (!mInstances.empty())
        mInstances.pop_front();
}
