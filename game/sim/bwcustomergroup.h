#pragma once

#include <list>
#include <vector>

#include "game/sim/bwgameobject.h"

class TBWCustomer;
class TBWCustomerPlace;

// The customers who arrived together: they wait in one slot of the queue, follow the mouse as one
// when the player drags them, preview themselves on a run of free neighbouring places and sit
// down there when dropped, or go back to their slot.
class TBWCustomerGroup : public TBWGameObject {
public:
    TBWCustomerGroup();
    ~TBWCustomerGroup() override;

    int GetType() override { return 2; }
    void Init() override;
    void Update(float dt) override;
    bool HitTest(const TPoint& mouse, const TDrawParams& params) override;

    void AddMember(TBWCustomer* customer);
    void MoveTo(const TVec2& position);
    void Unhover();
    void PickUp();
    void DragTo(const TPoint& mouse, TBWCustomerPlace* place);
    bool HoverPlace(TBWCustomerPlace* place);
    void DropOnPlaces();
    // Back in arrival order in its slot, standing, its chairs let out.
    void ReturnToSlot();
    void Layout();
    void SetAllStates(int state);
    bool IsAnyLeaving() const;
    bool IsFinished() const;
    void RestoreArrivalOrder();
    void RestorePickOrder();
    TBWCustomerPlace* NextPlace(TBWCustomerPlace* place) const;
    TBWCustomerPlace* PreviousPlace(TBWCustomerPlace* place) const;
    void ClearTargets(int chairFrame, bool empty);
    void JukeboxMoodUp();
    void ChangeMood(int amount);
    void SetPatienceFrozen(bool frozen);

    std::list<TBWCustomerPlace*> mPlaces;  // not owned; the level's order
    const std::vector<TBWCustomer*>& GetMembers() const { return mMembers; }
    const std::list<TBWCustomerPlace*>& GetTargets() const { return mTargets; }
    int GetHoveredIndex() const { return mHovered; }
    int GetGrabbedIndex() const { return mGrabbed; }

private:
    TVec2 mQueueSpacing{0, 0};
    TVec2 mDragSpacing{0, 0};
    std::vector<TBWCustomer*> mMembers;
    std::vector<TBWCustomer*> mArrivalOrder;  // owned
    std::vector<TBWCustomer*> mPickOrder;
    std::list<TBWCustomerPlace*> mTargets;
    TVec2 mSlotPosition{0, 0};
    TVec2 mDragPosition{0, 0};
    int mHovered = -1;
    int mGrabbed = -1;
};
