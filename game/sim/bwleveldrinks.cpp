// The level's drinks and trash bin: building the yoghurt and smoothie machines, the second
// smoothie machine bought in an endless game, and the tutorial locks and queries over them.
#include "game/app/userdata.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwsmoothiesst.h"
#include "game/sim/bwtrashst.h"
#include "game/sim/bwyoghurtst.h"

namespace {

// Second argument given to each yoghurt machine: 4 for the first of the pair and 5 for the second
// (kYoghurt1 + k).
constexpr int kYoghurt1 = 4;

// The numbers of a pair of stations built from two flags: 100 x (flags set) + position, 0 for an
// unset flag.
void PairNumbers(const int32_t* flags, int numbers[2])
{
    // Counts the set flags, so a lone station is 1xx and a full pair is 2xx. Flags {1,1} give 201
    // and 202, {1,0} gives 101 and 0, and {0,1} gives 0 and 102.
    const int count = (flags[0] != 0) + (flags[1] != 0);
    for (int k = 0; k < 2; ++k)
        numbers[k] = flags[k] ? 100 * count + k + 1 : 0;
}

// A station that was never built (null) answers false, so the tutorial queries stay false instead
// of crashing.
template <class T>
bool InState(T* station, int state)
{
    return station && station->GetState() == state;
}

// A missing object is skipped, so locking a station the level does not own does nothing.
void Lock(TBWGameObject* object, bool disabled)
{
    if (object)
        object->SetDisabled(disabled);
}

}  // namespace

void TBWLevel::BuildDrinks()
{
    // The pair flags sit side by side in mUpgrades: each pair reads its first flag and the one
    // after it.
    const int32_t* flags = TUserData::Get()->GetWorkingRecord().mUpgrades;
    int numbers[2];
    PairNumbers(flags + kSnackTop1, numbers);
    for (int k = 0; k < 2; ++k) {
        // A number of 0 means the flag is unset. Only the first yoghurt machine is kept in a
        // field; the second lives only in the object list.
        if (numbers[k]) {
            auto* yoghurt = new TBWYoghurtSt(numbers[k], kYoghurt1 + k);
            AddObject(yoghurt);
            if (k == 0)
                mYoghurt1 = yoghurt;
        }
    }
    PairNumbers(flags + kSmoothie1, numbers);
    for (int k = 0; k < 2; ++k) {
        if (numbers[k])
            AddObject(mSmoothies[k] = new TBWSmoothiesSt(numbers[k]));
    }
}

// Both fresh machines are always built, even where an old slot was empty; only the first carries
// the old state over.
void TBWLevel::ReplaceSmoothies()
{
    TBWSmoothiesSt* fresh[2] = {new TBWSmoothiesSt(201), new TBWSmoothiesSt(202)};
    for (int k = 0; k < 2; ++k) {
        if (TBWSmoothiesSt* old = mSmoothies[k]) {
            // Retiring before the delete drops the old machine from mObjects and the heroine's
            // queue, so nothing keeps its pointer.
            RetireObject(old, fresh[k]);
            if (k == 0)
                fresh[0]->CopyStateFrom(*old);
            delete old;
        }
    }
    for (int k = 0; k < 2; ++k)
        AddObject(mSmoothies[k] = fresh[k]);
}

bool TBWLevel::IsYoghurt1Working()
{
    return InState(mYoghurt1, TBWYoghurtSt::kWorking);
}

bool TBWLevel::IsYoghurt1Ready()
{
    return InState(mYoghurt1, TBWYoghurtSt::kReady);
}

bool TBWLevel::IsYoghurt1Empty()
{
    return InState(mYoghurt1, TBWYoghurtSt::kEmpty);
}

void TBWLevel::SetYoghurt1Disabled(bool disabled)
{
    Lock(mYoghurt1, disabled);
}

void TBWLevel::SetSmoothies1Disabled(bool disabled)
{
    Lock(mSmoothies[0], disabled);
}

bool TBWLevel::IsSmoothies1Ready()
{
    return InState(mSmoothies[0], TBWSmoothiesSt::kReady);
}

bool TBWLevel::IsSmoothies1Working()
{
    return InState(mSmoothies[0], TBWSmoothiesSt::kWorking);
}

bool TBWLevel::IsSmoothies1NotReady()
{
    // False when there is no first machine, not just when it is ready.
    return mSmoothies[0] && !IsSmoothies1Ready();
}

void TBWLevel::SetTrashDisabled(bool disabled)
{
    Lock(mTrash, disabled);
}
