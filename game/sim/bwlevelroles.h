#pragma once

#include "engine/base/math.h"
#include "game/sim/bwgameobject.h"

// What the level asks of the heroine: the heroine's class implements it beside TBWGameObject, and
// the level finds it among the objects it built.
class TBWHeroineRole {
public:
    // Queues a use of the object; the heroine highlights it.
    virtual void QueueAction(TBWGameObject* object) = 0;
    virtual TItemInfo GetHandItem(int hand) = 0;
    // Pose 0 stands, 6 tunes the jukebox.
    virtual void SetPose(int pose) = 0;
    virtual int GetPose() const = 0;
    // A station replaced by an endless upgrade takes the old one's place in her queue and as her
    // target.
    virtual void ReplaceTarget(TBWGameObject* old, TBWGameObject* replacement) = 0;
    // A customer place whose wishes she reads and whose orders she marks.
    virtual void QueuePlace(TBWGameObject* place) = 0;
    virtual int CountHeldItems() = 0;
    virtual void ApplySpeedUpgrade() = 0;

protected:
    ~TBWHeroineRole() = default;
};

// What the heroine asks of a customer place beside its wish (GetItem): the mark on the order
// cloud of the customer seated there, which tells the customer she is bringing the order.
class TBWPlaceRole {
public:
    // Does nothing while nobody sits there.
    virtual void SetCloudBlink(bool on) = 0;

protected:
    ~TBWPlaceRole() = default;
};

// What the level asks of the customer queue: the drag of groups onto places and its emptiness.
class TBWQueueRole {
public:
    virtual void DragGroups(const TPoint& point) = 0;
    virtual void PickUpGroups() = 0;
    virtual void DropGroups() = 0;
    virtual bool IsGroupDragged() = 0;
    virtual bool IsGroupHovered() = 0;
    virtual bool IsEmpty() = 0;
    // Raises (positive) or lowers the mood of the waiting customers.
    virtual void ChangeMood(int amount) = 0;
    // The tuned jukebox's mood bonus for the waiting groups.
    virtual void JukeboxMoodUp() = 0;
    // The arrivals ease one stage on after an endless goal.
    virtual void AdvanceEase() = 0;

protected:
    ~TBWQueueRole() = default;
};
