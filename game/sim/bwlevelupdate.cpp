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
#include "game/sim/bwchilist.h"
#include "game/sim/bwcoffeest.h"
#include "game/sim/bwcook.h"
#include "game/sim/bwcustomerplace.h"
#include "game/sim/bwcustomerqueue.h"
#include "game/sim/bwflytext.h"
#include "game/sim/bwfxcrowd.h"
#include "game/sim/bwfxhippieheart.h"
#include "game/sim/bwfxnoise.h"
#include "game/sim/bwfxnote.h"
#include "game/sim/bwfxsnowflake.h"
#include "game/sim/bwgameobject.h"
#include "game/sim/bwitemplace.h"
#include "game/sim/bwjukebox.h"
#include "game/sim/bwlevelroles.h"
#include "game/sim/gametext.h"

namespace {

// Item code of a dirty plate, compared with the heroine's hand items in the finish test.
constexpr int kDirtyPlateCode = 2;
// GetType value of the room objects refreshed after the plate places are replaced.
constexpr int kTypeRoom = 5;
// Caps the extra customer places and sizes their cell table in AddExtraPlace.
constexpr int kMostExtraPlaceUpgrades = 3;
// Pose the heroine holds while tuning the jukebox.
constexpr int kTunePose = 6;

TUserData& UpdateData()
{
    return *TUserData::Get();
}

// One frame of every live effect of the class; those that finished leave at once.
template <class T>
void StepEffects()
{
    // Flush runs after every effect has updated, so an effect that finishes this frame is gone
    // before the next one.
    T::ForEach([](T* effect) { effect->Update(); });
    T::Flush();
}

void PlayUpdateSound(const char* name)
{
    if (TAudioManager* audio = TAudioManager::Get())
        audio->PlaySound(name);
}

// The studio audience cheers a reached score with big applause and a shower of hats.
void CheerScore(bool expert)
{
    // Only the studio audience reacts. An expert score throws 4 hats and a plain goal throws 6.
    if (!TBWFXCrowd::IsStudio())
        return;
    TBWFXCrowd* crowd = TBWFXCrowd::Get();
    if (expert)
        crowd->ReactToExpert();
    else
        crowd->ReactToGoal();
    crowd->PlayBigApplause();
    crowd->LaunchHats(expert ? 4 : 6);
}

}  // namespace

void TBWLevel::Update(float dt)
{
    // Objects update first; then effects, cursor, clock, mode logic, cough and jukebox read the
    // states those objects just set.
    for (TBWGameObject* object : mObjects)
        object->Update(dt);
    StepEffects<TBWFlyText>();
    StepEffects<TBWFXNote>();
    StepEffects<TBWFXHippieHeart>();
    StepEffects<TBWFXNoise>();
    StepEffects<TBWFXSnowflake>();
    UpdateCursor();
    TUserData& data = UpdateData();
    // The clock only runs while not stopped and may fall below zero; the finish test only asks
    // whether it is above zero.
    if (!mClockStopped)
        data.SetLevelTime(data.GetLevelTime() - dt);
    // Game mode 0 is the story; any other mode runs the endless logic.
    if (data.GetCurrGameMode() == 0)
        UpdateStory();
    else
        UpdateEndless(dt);
    // The end countdown only runs once IsStoryFinished has started it.
    if (mEndCountdownRunning)
        mEndCountdown -= dt;
    UpdateCough();
    UpdateJukeBox();
}

void TBWLevel::UpdateJukeBox()
{
    if (!mJukebox)
        return;
    // A finished tuning pays its mood bonus once; moving to resting stops it repeating, and the
    // heroine goes back to pose 0.
    if (mJukebox->GetState() == TBWJukeBox::kTuned) {
        JukeboxMoodUp();
        mJukebox->SetState(TBWJukeBox::kResting);
        if (mZib)
            mZib->SetPose(0);
    }
    // She walked off before the bar was full: the tuning is lost.
    if (mJukebox->GetState() == TBWJukeBox::kTuning && (!mZib || mZib->GetPose() != kTunePose))
        mJukebox->SetState(TBWJukeBox::kReady);
}

void TBWLevel::JukeboxMoodUp()
{
    if (mQueue)
        mQueue->JukeboxMoodUp();
    PlayUpdateSound("audio/sfx/game/peoples_mood_up.ogg");
}

void TBWLevel::UpdateStory()
{
    TUserData& data = UpdateData();
    uint32_t score = data.GetLevelScore();
    // Expert is tested first and marks the goal as reached too. With goal 1000, expert 2000 and a
    // score jumping to 2100, only the expert message shows.
    if (!mExpertReached && score >= static_cast<uint32_t>(data.GetLevelExpert())) {
        mExpertReached = mGoalReached = true;
        ShowMessage("expert_achieved");
        PlayUpdateSound("audio/sfx/game_interface/expert.ogg");
        CheerScore(true);
    }
    if (!mGoalReached && score >= static_cast<uint32_t>(data.GetLevelGoal())) {
        mGoalReached = true;
        ShowMessage("goal_achieved");
        PlayUpdateSound("audio/sfx/game_interface/goal.ogg");
        CheerScore(false);
    }
}

void TBWLevel::UpdateEndless(float dt)
{
    TUserData& data = UpdateData();
    // Each goal met earns one upgrade credit, never leaving the count below zero, and eases the
    // arrivals one stage.
    if (data.GetLevelScore() >= static_cast<uint32_t>(data.GetLevelGoal())) {
        data.mEndlessUpgradeCredits = std::max(data.mEndlessUpgradeCredits + 1, 0);
        NextEndlessGoal();
        if (mQueue)
            mQueue->AdvanceEase();
    }
    // The pace rises once every mSpeedUpDelay seconds.
    mSpeedUpCountdown -= dt;
    if (mSpeedUpCountdown > 0)
        return;
    mSpeedUpCountdown = mSpeedUpDelay;
    // The pace is held to at least 1 and at most the maximum. Pace 1.2 with step 0.1 and maximum
    // 1.25 gives 1.3, clamped to 1.25; a maximum below 1 pins the pace at 1.
    float factor = data.mPaceFactor + mSpeedUpStep;
    if (factor < 1.0f)
        factor = 1.0f;
    if (factor >= mSpeedUpMaximum)
        factor = mSpeedUpMaximum < 1.0f ? 1.0f : mSpeedUpMaximum;
    data.mPaceFactor = factor;
}

bool TBWLevel::IsFinished()
{
    TUserData& data = UpdateData();
    // An endless game ends only when its allowance reaches zero.
    if (data.GetCurrGameMode() != 0)
        return data.GetWorkingRecord().mEndlessAllowance == 0;
    return IsStoryFinished();
}

bool TBWLevel::IsStoryFinished()
{
    if (UpdateData().GetLevelTime() > 0)
        return false;
    if (TBWFlyText::GetLiveCount() || TBWFXNote::GetLiveCount() || TBWFXHippieHeart::GetLiveCount())
        return false;
    if (mQueue && !mQueue->IsEmpty())
        return false;
    // Guests still eating or waiting to pay have money to bring.
    if (!AreSeatedCustomersGone())
        return false;
    // Once time, effects, queue and seats are all done the countdown starts, and it keeps running
    // on later calls.
    mEndCountdownRunning = true;
    // A dirty plate holds the end until the countdown runs out, in a hand or on a table its guests
    // have left (an occupied place now holds no more than that): with both hands full the heroine
    // cannot take it from there, and the level would wait for ever.
    bool dirtyPlate = IsAnyPlaceOccupied() ||
        (mZib && (mZib->GetHandItem(0).code == kDirtyPlateCode || mZib->GetHandItem(1).code == kDirtyPlateCode));
    return !dirtyPlate || mEndCountdown <= 0;
}

void TBWLevel::ApplyEndlessUpgrade(int index)
{
    TUserData& data = UpdateData();
    // One credit is spent whatever the index, never going below zero, before the chosen upgrade is
    // applied.
    data.mEndlessUpgradeCredits = std::max(data.mEndlessUpgradeCredits - 1, 0);
    switch (index) {
    case 0:
        RaiseFlag(kZib, 2);
        if (mZib)
            mZib->ApplySpeedUpgrade();
        break;
    case 1:
        RaiseFlag(kVelka, 2);
        if (mCook)
            mCook->ApplySpeedUpgrade();
        break;
    // Both indexes raise the coffee flag; only index 2 carries the old machine's state over.
    case 2: case 13:
        RaiseFlag(kCoffee, 2);
        ReplaceStation(mCoffee, new TBWCoffeeSt(), index == 2);
        break;
    case 3:
        RaiseFlag(kSmoothie2, 1);
        ReplaceSmoothies();
        break;
    case 4:
        RaiseFlag(kItemPlace, 1);
        ReplacePlatePlaces();
        // Room objects are refreshed once the new plate places are in.
        for (TBWGameObject* object : mObjects) {
            if (object->GetType() == kTypeRoom)
                object->Refresh();
        }
        break;
    // Indexes 5 and 7 raise only the second flag and keep the first station's state; 6 and 8 raise
    // both flags and keep the state of both stations.
    case 5: RaiseFlag(kMainLeft2, 2); ReplaceCookingStations(true, false); break;
    case 6: RaiseFlag(kMainLeft1, 2); RaiseFlag(kMainLeft2, 2); ReplaceCookingStations(true, true); break;
    case 7: RaiseFlag(kMainRight2, 2); ReplaceCookingStations(false, false); break;
    case 8: RaiseFlag(kMainRight1, 2); RaiseFlag(kMainRight2, 2); ReplaceCookingStations(false, true); break;
    case 10: case 22:
        RaiseFlag(kJukebox, 2);
        ReplaceStation(mJukebox, new TBWJukeBox(), index == 22);
        break;
    case 12: case 21:
        RaiseFlag(kChili, 2);
        // Index 21 builds the chili station with 2 and carries its state; index 12 builds it with
        // 1 and starts it afresh.
        ReplaceStation(mChili, new TBWChiliSt(index == 21 ? 2 : 1), index == 21);
        break;
    // AddSuperFlame ignores a side that already has a flame; the flag is raised only after the
    // flame is added.
    case 16: AddSuperFlame(true); RaiseFlag(kFlamesLeft, 1); break;
    case 17: AddSuperFlame(false); RaiseFlag(kFlamesRight, 1); break;
    case 18: {
        // mSimulationCounter counts the extra places. It is raised before use, so the places are
        // numbered 1 to 3.
        int32_t& extra = data.GetWorkingRecord().mSimulationCounter;
        if (extra < kMostExtraPlaceUpgrades)
            AddExtraPlace(++extra);
        break;
    }
    default: break;
    }
    // Recounts the open upgrades after every upgrade, including one that changed nothing.
    CountUpgradesLeft();
}

template <class T>
void TBWLevel::ReplaceStation(T*& field, T* fresh, bool carryState)
{
    // With no old station the fresh one is simply added; otherwise the old one leaves the lists
    // before it is deleted.
    if (T* old = field) {
        RetireObject(old, fresh);
        if (carryState)
            old->CopyStateTo(fresh);
        delete old;
    }
    AddObject(field = fresh);
}

void TBWLevel::RetireObject(TBWGameObject* old, TBWGameObject* fresh)
{
    // The old object must be in mObjects.
    mObjects.erase(std::find(mObjects.begin(), mObjects.end(), old));
    if (mZib)
        mZib->ReplaceTarget(old, fresh);
    // A hovered pointer to the old object is cleared so it cannot point at the deleted one.
    if (mHovered == old)
        mHovered = nullptr;
}

// Two places numbered 201 and 202 take over from the old ones; the first keeps the old first
// place's dish and the cook fills the new ones.
void TBWLevel::ReplacePlatePlaces()
{
    TBWItemPlace* fresh[2] = {new TBWItemPlace(201), new TBWItemPlace(202)};
    for (int k = 0; k < 2; ++k) {
        TBWItemPlace* old = mItemPlaces[k];
        if (old) {
            RetireObject(old, fresh[k]);
            if (k == 0)
                old->CopyItemTo(fresh[0]);
            delete old;
        }
    }
    // The cook's links are cleared, then rebuilt with the two new plate places.
    if (mCook)
        mCook->ClearLinkedObjects();
    for (int k = 0; k < 2; ++k) {
        AddObject(mItemPlaces[k] = fresh[k]);
        if (mCook)
            mCook->AddLinkedObject(fresh[k]);
    }
}

void TBWLevel::AddExtraPlace(int number)
{
    // Extra place number n sits at cell kCells[n - 1], so n must be 1 to 3.
    static const TPoint kCells[kMostExtraPlaceUpgrades] = {TPoint(17, 23), TPoint(16, 26), TPoint(16, 29)};
    auto* place = new TBWCustomerPlace();
    // Inserted at the front of the object list, while the places list appends it at the end.
    mObjects.insert(mObjects.begin(), place);
    mPlaces.push_back(place);
    if (mZib)
        mZib->QueuePlace(place);
    if (auto* queue = dynamic_cast<TBWCustomerQueue*>(mQueue))
        queue->AddPlace(place);
    // number + 3 picks config entries 4 to 6 for extra places 1 to 3.
    place->LoadConfig(6, number + 3);
    place->SetControlPoint(kCells[number - 1]);
    GetPlacesRegistry().push_back(place);
}

void TBWLevel::RaiseFlag(int station, int greatest)
{
    int32_t& flag = UpdateData().GetWorkingRecord().mUpgrades[station];
    // Raises the flag by one but never above greatest: flag 1 with greatest 2 becomes 2, and
    // raising it again keeps 2.
    flag = std::min(flag + 1, greatest);
}

void TBWLevel::CountUpgradesLeft()
{
    TLevelData& record = UpdateData().GetWorkingRecord();
    const int32_t* flags = record.mUpgrades;
    // One entry per upgrade kind still open; the count of true entries is how many upgrades are
    // left.
    bool open[] = {flags[kZib] < 2, flags[kVelka] < 2, flags[kCoffee] < 2, flags[kItemPlace] < 1,
        flags[kSmoothie2] < 1, flags[kMainLeft2] < 2, flags[kMainRight2] < 2, flags[kJukebox] < 2,
        flags[kChili] < 2, flags[kFlamesLeft] == 0, flags[kFlamesRight] == 0,
        record.mSimulationCounter < kMostExtraPlaceUpgrades};
    UpdateData().mEndlessUpgradesLeft = static_cast<int>(std::count(std::begin(open), std::end(open), true));
}

void TBWLevel::ShowMessage(const char* label)
{
    new TBWFlyText(1000, GameText(label), TVec2(400, 250), "config/curves/fx_message.xml", TVec2(300, 200));
}
