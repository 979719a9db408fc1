#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "game/sim/bwgameobject.h"
#include "game/sim/bwlevelroles.h"
#include "game/sim/walkgrid.h"

class TAnimatedSprite;
class TBWItem;
class TTexture;

// The heroine, the one figure the player commands. Clicked objects join her action queue; she
// walks to each in turn and works it through the object interface: the object may take from her
// hands or start work, else she takes what it offers into a hand. Her two hands are item pictures
// that carry single items or dishes put together part by part. She reads the customer places'
// wishes to choose where a part goes and to mark the orders she is bringing.
class TBWZib : public TBWGameObject, public TBWHeroineRole {
public:
    enum TPose { kStand = 0, kUp = 1, kDown = 2, kLeft = 3, kRight = 4, kTune = 6 };

    TBWZib();
    ~TBWZib() override;

    int GetType() override { return 9; }
    void Init() override;
    void Update(float dt) override;
    void SetLayer(int layer) override;
    void SetPosition(const TVec2& position) override;
    // Hands 0 and 1; any other index is an empty hand.
    TItemInfo GetHandItem(int index) override;

    // Ignored while she is locked and busy; the same object may be queued any number of times.
    void QueueAction(TBWGameObject* object) override;
    void QueuePlace(TBWGameObject* place) override;
    void ClearActions();
    void ReplaceTarget(TBWGameObject* old, TBWGameObject* replacement) override;
    void SetPose(int pose) override;
    int CountHeldItems() override;
    void ApplySpeedUpgrade() override;

    int GetPose() const { return mPose; }
    float GetSpeed() const { return mSpeed; }
    TBWGameObject* GetTarget() const { return mTarget; }
    const std::deque<TBWGameObject*>& GetActions() const { return mActions; }
    const std::vector<TVec2>& GetWaypoints() const { return mGrid.GetWaypoints(); }
    TBWItem& GetHand(int index) { return *mHands[index & 1]; }
    const std::shared_ptr<TAnimatedSprite>& GetBody() const { return mBody; }

private:
    struct TPlace {
        TBWGameObject* object;
        TBWPlaceRole* role;  // null: the place shows no order mark
    };

    void BuildWalkGrid();
    bool FindPath(TPoint target);
    void Walk(float dt);
    void NextTarget();
    void ReadConfig();
    std::shared_ptr<TTexture> PoseTexture(int pose, int held) const;
    void PlaceHands(int pose);

    // The exchange with the object she stands at (bwzibhands.cpp).
    void ActOnTarget();
    bool Exchange(TBWGameObject* target, TItemInfo& a, TItemInfo& b);
    bool TakeOffered(TBWGameObject* target, TItemInfo& a, TItemInfo& b, bool play);
    void SimulateAction(TBWGameObject* target, TItemInfo& a, TItemInfo& b);
    void UpdateHand(int index, const TItemInfo& record);
    bool TakeIntoHands(TItemInfo& a, TItemInfo& b, const TItemInfo& item);
    bool CanAddToItem(const TItemInfo& hand, const TItemInfo& item);
    bool IsWantedByPlace(int code);
    bool IsRawForOrder(int code);
    void UpdateOrderMarks();
    bool MarkFor(int wish);
    void ClearMarksFor(int code);
    void SetMarksFor(int code);

    std::shared_ptr<TTexture> mTuneAnimation;
    std::shared_ptr<TTexture> mPoseAnimations[15];
    std::shared_ptr<TAnimatedSprite> mBody;
    int mPose = 5;  // no pose yet
    float mSpeed = 0;
    float mUpgradedSpeed = 0;
    TVec2 mCentreOffset{0, 0};
    TVec2 mHandOffsetBase{0, 0};
    TVec2 mHandOffsets[10];  // (right, left) for stand, up, down, left, right
    int mLayer = 0;
    int mLowerLayer = 0;
    TWalkGrid mGrid;  // holds the waypoints and the walking direction
    std::vector<TPlace> mPlaces;
    std::deque<TBWGameObject*> mActions;  // not owned
    TBWGameObject* mTarget = nullptr;     // not owned
    std::unique_ptr<TBWItem> mHands[2];   // 0 the right hand, always tried first
};

// Which raw item becomes which product: any raw item of a side fits any part of that side, and
// either fruit any smoothie.
bool RawFitsProduct(int product, int item);
// The exact pairs of product and raw item; a burnt product also pairs with any raw item of its
// side.
bool IsRawOf(int product, int item);
