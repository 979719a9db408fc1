#pragma once

#include <deque>
#include <map>
#include <memory>

#include "game/sim/bwgameobject.h"

class TAnimatedSprite;
class TTexture;

// The cook behind the centre counter: he takes orders for his two dishes from the order counters,
// cooks them one after the other and puts each finished dish onto the plate places linked to him.
class TBWCook : public TBWGameObject {
public:
    enum { kStanding = 0, kCoughing = 1, kCooking = 2, kNoState = 3 };

    TBWCook();
    ~TBWCook() override;

    int GetType() override { return 10; }
    void Init() override;
    void Update(float dt) override;
    void SetLayer(int layer) override;
    void SetPosition(const TVec2& position) override;
    // An order: refused while the queue is full.
    bool SetItem(TItemInfo item) override;

    void SetState(int state);
    int GetState() const { return mState; }
    void StartCoughing();
    void StopCoughing();
    // Each purchase shortens both cook times again, never below one frame.
    void ApplySpeedUpgrade();
    void RefreshOrderDisplay();

    float GetCookTime(int code) const;
    float GetTimer() const { return mTimer; }
    const std::deque<int>& GetOrders() const { return mOrders; }
    const std::shared_ptr<TSprite>& GetOrderDisplay() const { return mOrderDisplay; }
    const std::shared_ptr<TAnimatedSprite>& GetBody() const { return mBody; }

private:
    void DeliverDish();
    bool IsPickupPending();

    int mState = kNoState;
    std::shared_ptr<TTexture> mAnimations[3];
    std::shared_ptr<TAnimatedSprite> mBody;
    std::shared_ptr<TSprite> mOrderDisplay;
    std::shared_ptr<TTexture> mIcons[2];
    std::map<int, float> mCookTimes;
    float mTimer = 0;
    float mTimeDecrease = 0;
    TVec2 mOrderQueuePos{0, 0};
    TVec2 mOrderOffset{0, 0};
    int mMaxOrders = 0;
    std::deque<int> mOrders;
};
