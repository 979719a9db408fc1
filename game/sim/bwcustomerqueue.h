#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "engine/base/random.h"
#include "game/sim/bwgameobject.h"
#include "game/sim/bwlevelroles.h"

class TBWCustomer;
class TBWCustomerGroup;
class TBWCustomerPlace;
class TXmlNode;

// One entry of a level's arrival schedule.
struct TCustomerSpawn {
    int32_t kind = 0;
    int32_t colour = 0;
    int32_t count = 0;
    int32_t orders[5] = {};
    float time = 0;
    float absTime = 0;
};

// The waiting line at the door: groups arrive by the level's schedule into a fixed number of
// slots, move along the line and are picked up, dragged and dropped by the player. In the endless
// modes the schedule is shuffled and the first arrivals are eased.
class TBWCustomerQueue : public TBWGameObject, public TBWQueueRole {
public:
    // A schedule line is read up to this many customers.
    static constexpr int kLongestLine = 100;
    // ForceArrivals gives up after this many steps in a row without an arrival.
    static constexpr int kMostIdleSteps = 600;

    TBWCustomerQueue();
    ~TBWCustomerQueue() override;

    int GetType() override { return 1; }
    void Init() override;
    void Update(float dt) override;
    bool HitTest(const TPoint& mouse, const TDrawParams& params) override;

    bool IsEmpty() override;
    bool IsGroupDragged() override;
    bool IsGroupHovered() override;
    void PickUpGroups() override;
    void DragGroups(const TPoint& mouse) override;
    void DropGroups() override;
    void ChangeMood(int amount) override;
    void AdvanceEase() override;

    TBWCustomerPlace* FindPlaceAt(const TPoint& mouse);
    void AddPlace(TBWCustomerPlace* place);
    void JukeboxMoodUp();
    void SetGroupsDisabled(bool disabled, int count);
    void SetGroupsPatienceFrozen(bool frozen);
    void ForceArrivals(int count);
    bool UpdateArrivals(float dt);
    void UpdateGroups(float dt);

    static int CustomerKind(int type);
    static int OrderPartCode(int number);

    const std::vector<TBWCustomerGroup*>& GetSlots() const { return mSlots; }
    const std::list<TCustomerSpawn>& GetSchedule() const { return mSchedule; }
    int GetEaseStage() const { return mEaseStage; }

private:
    void ReadSchedule();
    void RandomStart();
    void Shuffle(float dt);
    void Advance();
    void MakeRoom();
    TBWCustomer* MakeMember(TCustomerSpawn& entry, int kind, int count, int index);
    void ApplyEase(TBWCustomer* customer);
    void EaseKind(TBWCustomer* customer, int above, int types);
    void EaseParts(TBWCustomer* customer);

    int mEaseStage = 0;  // 0 none, else the easing stage 1 to 3
    std::vector<TVec2> mSlotPositions;
    std::vector<TBWCustomerGroup*> mSlots;  // owned
    std::list<TCustomerSpawn> mSchedule;
    std::list<TCustomerSpawn>::iterator mPosition = mSchedule.end();
    std::list<TBWCustomerPlace*> mPlaces;  // not owned
    int32_t mSlotCount = 0;
    TRandom mRandom;
    float mShuffleTimer = 0;
    int32_t mLeastSkip = 0, mGreatestSkip = 0;
    float mLeastShuffle = 0, mGreatestShuffle = 0;
    bool mFirstArrival = true;
};
