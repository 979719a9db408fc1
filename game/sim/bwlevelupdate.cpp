// The level over time: the per-frame update, the clock, the goal messages, the endless mode and
// the finish test.
#include "game/sim/bwlevel.h"

#include <algorithm>

#include "game/app/audiomanager.h"
#include "game/app/userdata.h"
// GCC 12 takes the registries' swap of their finished set with a local one for a dangling
// pointer once Flush is inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#include "game/sim/fxregistry.h"
#pragma GCC diagnostic pop
#include "game/sim/bwflytext.h"
#include "game/sim/bwfxhippieheart.h"
#include "game/sim/bwfxnoise.h"
#include "game/sim/bwfxnote.h"
#include "game/sim/bwfxsnowflake.h"
#include "game/sim/bwgameobject.h"
#include "game/sim/bwlevelroles.h"
#include "game/sim/gametext.h"

namespace {

constexpr int kDirtyPlate = 2;
constexpr int kTypeRoom = 5;
constexpr int kMostExtraPlaces = 3;

TUserData& Data()
{
    return *TUserData::Get();
}

// One frame of every live effect of the class; those that finished leave at once.
template <class T>
void StepEffects()
{
    T::ForEach([](T* effect) { effect->Update(); });
    T::Flush();
}

void PlaySound(const char* name)
{
    if (TAudioManager* audio = TAudioManager::Get())
        audio->PlaySound(name);
}

}  // namespace

void TBWLevel::Update(float dt)
{
    for (TBWGameObject* object : mObjects)
        object->Update(dt);
    StepEffects<TBWFlyText>();
    StepEffects<TBWFXNote>();
    StepEffects<TBWFXHippieHeart>();
    StepEffects<TBWFXNoise>();
    StepEffects<TBWFXSnowflake>();
    UpdateCursor();
    TUserData& data = Data();
    if (!mClockStopped)
        data.SetLevelTime(data.GetLevelTime() - dt);
    if (data.GetCurrGameMode() == 0)
        UpdateStory();
    else
        UpdateEndless(dt);
    if (mEndCountdownRunning)
        mEndCountdown -= dt;
}

void TBWLevel::UpdateStory()
{
    TUserData& data = Data();
    uint32_t score = data.GetLevelScore();
    if (!mExpertReached && score >= static_cast<uint32_t>(data.GetLevelExpert())) {
        mExpertReached = mGoalReached = true;
        ShowMessage("expert_achieved");
        PlaySound("audio/sfx/game_interface/expert.ogg");
    }
    if (!mGoalReached && score >= static_cast<uint32_t>(data.GetLevelGoal())) {
        mGoalReached = true;
        ShowMessage("goal_achieved");
        PlaySound("audio/sfx/game_interface/goal.ogg");
    }
}

void TBWLevel::UpdateEndless(float dt)
{
    TUserData& data = Data();
    if (data.GetLevelScore() >= static_cast<uint32_t>(data.GetLevelGoal())) {
        data.mEndlessUpgradeCredits = std::max(data.mEndlessUpgradeCredits + 1, 0);
        NextEndlessGoal();
        if (mQueue)
            mQueue->AdvanceEase();
    }
    mSpeedUpCountdown -= dt;
    if (mSpeedUpCountdown > 0)
        return;
    mSpeedUpCountdown = mSpeedUpDelay;
    float factor = data.mPaceFactor + mSpeedUpStep;
    if (factor < 1.0f)
        factor = 1.0f;
    if (factor >= mSpeedUpMaximum)
        factor = mSpeedUpMaximum < 1.0f ? 1.0f : mSpeedUpMaximum;
    data.mPaceFactor = factor;
}

bool TBWLevel::IsFinished()
{
    TUserData& data = Data();
    if (data.GetCurrGameMode() != 0)
        return data.GetWorkingRecord().mEndlessAllowance == 0;
    return IsStoryFinished();
}

bool TBWLevel::IsStoryFinished()
{
    if (Data().GetLevelTime() > 0)
        return false;
    if (TBWFlyText::GetLiveCount() || TBWFXNote::GetLiveCount() || TBWFXHippieHeart::GetLiveCount())
        return false;
    if (mQueue && !mQueue->IsEmpty())
        return false;
    mEndCountdownRunning = true;
    bool dirtyPlate = mZib && (mZib->GetHandItem(0).code == kDirtyPlate || mZib->GetHandItem(1).code == kDirtyPlate);
    return !dirtyPlate || mEndCountdown <= 0;
}

void TBWLevel::ApplyEndlessUpgrade(int index)
{
    TUserData& data = Data();
    data.mEndlessUpgradeCredits = std::max(data.mEndlessUpgradeCredits - 1, 0);
    switch (index) {
    case 0:
        RaiseFlag(kZib, 2);
        if (mZib)
            mZib->ApplySpeedUpgrade();
        break;
    case 1: RaiseFlag(kVelka, 2); break;
    case 2: case 13: RaiseFlag(kCoffee, 2); break;
    case 3: RaiseFlag(kSmoothie2, 1); break;
    case 4:
        RaiseFlag(kItemPlace, 1);
        for (TBWGameObject* object : mObjects) {
            if (object->GetType() == kTypeRoom)
                object->Refresh();
        }
        break;
    case 5: RaiseFlag(kMainLeft2, 2); break;
    case 6: RaiseFlag(kMainLeft1, 2); RaiseFlag(kMainLeft2, 2); break;
    case 7: RaiseFlag(kMainRight2, 2); break;
    case 8: RaiseFlag(kMainRight1, 2); RaiseFlag(kMainRight2, 2); break;
    case 10: case 22: RaiseFlag(kJukebox, 2); break;
    case 12: case 21: RaiseFlag(kChili, 2); break;
    case 16: RaiseFlag(kFlamesLeft, 1); break;
    case 17: RaiseFlag(kFlamesRight, 1); break;
    case 18: {
        int32_t& extra = data.GetWorkingRecord().mSimulationCounter;
        extra = std::min(extra + 1, kMostExtraPlaces);
        break;
    }
    default: break;
    }
    CountUpgradesLeft();
}

void TBWLevel::RaiseFlag(int station, int greatest)
{
    int32_t& flag = Data().GetWorkingRecord().mUpgrades[station];
    flag = std::min(flag + 1, greatest);
}

void TBWLevel::CountUpgradesLeft()
{
    TLevelData& record = Data().GetWorkingRecord();
    const int32_t* flags = record.mUpgrades;
    bool open[] = {flags[kZib] < 2, flags[kVelka] < 2, flags[kCoffee] < 2, flags[kItemPlace] < 1,
        flags[kSmoothie2] < 1, flags[kMainLeft2] < 2, flags[kMainRight2] < 2, flags[kJukebox] < 2,
        flags[kChili] < 2, flags[kFlamesLeft] == 0, flags[kFlamesRight] == 0,
        record.mSimulationCounter < kMostExtraPlaces};
    Data().mEndlessUpgradesLeft = static_cast<int>(std::count(std::begin(open), std::end(open), true));
}

void TBWLevel::ShowMessage(const char* label)
{
    new TBWFlyText(1000, GameText(label), TVec2(400, 250), "config/curves/fx_message.xml", TVec2(300, 200));
}
