/*
 * Runs the cook behind the counter. Orders come in through SetItem into a bounded queue. Update
 * starts cooking the front order whenever he stands or coughs, then counts its cook time down.
 * Once no linked place is about to be picked up, Update pops the order, shifts dishes along the
 * linked places and sets him back to standing. SetState swaps the body animation and loads the
 * dish and its time, so it relies on Init having read the textures and times. The order display is
 * rebuilt from the queue after each change.
 */
#include "game/sim/bwcook.h"

#include <algorithm>

#include "engine/files/xmlnode.h"
#include "engine/graphics/animatedsprite.h"
#include "game/app/timer.h"
#include "game/sim/bwlevel.h"
#include "game/sim/kitchenparts.h"

namespace {

// Item codes of the two dishes, used as keys of mCookTimes. Any other code cooks in zero time,
// because GetCookTime answers 0, and shows the first icon.
constexpr int kDish1 = 10;
constexpr int kDish2 = 11;
// A dish always takes at least one frame, however much the speed upgrade takes off.
constexpr float kShortestCookTime = 1.0f / 60.0f;

}  // namespace

// Init has to create mBody before it is added to the holder and before SetState uses it. mState
// starts at kNoState, so SetState(kStanding) is not skipped by its early return.
TBWCook::TBWCook() : mOrderDisplay(TSprite::Create(0))
{
    Init();
    if (TSpriteHolder* holder = TSpriteHolder::Get()) {
        holder->AddSprite(mBody);
        holder->AddSprite(mOrderDisplay);
    }
    SetState(kStanding);
}

TBWCook::~TBWCook()
{
    mOrders.clear();
    kitchen::ReleaseSprite(mBody);
    kitchen::ReleaseSprite(mOrderDisplay);
}

void TBWCook::Init()
{
    TXmlNode* main = kitchen::ConfigElement("config/%d/o_main_center.xml", "main_center");
    TXmlNode* cook = main ? main->FindChild("cook") : nullptr;
    ReadPointerOffsets(cook);
    mOrderQueuePos = kitchen::PointOf(cook, "order_queue_pos_x", "order_queue_pos_y");
    mOrderOffset = kitchen::PointOf(cook, "order_off_x", "order_off_y");
    mMaxOrders = kitchen::IntOf(cook, "max_num_orders");
    mCookTimes[kDish1] = kitchen::FloatOf(cook, "cook_time_item01");
    mCookTimes[kDish2] = kitchen::FloatOf(cook, "cook_time_item02");
    mTimeDecrease = kitchen::FloatOf(cook, "upg_time_decrease");
    mAnimations[kStanding] = kitchen::TextureCopy(kitchen::RestaurantPath("chef/%d/stand"));
    mAnimations[kCoughing] = kitchen::TextureCopy(kitchen::RestaurantPath("chef/%d/cough"));
    mAnimations[kCooking] = kitchen::TextureCopy(kitchen::RestaurantPath("chef/%d/work"));
    // An upgrade level above 1 applies one reduction at load time. It also switches the cooking
    // animation to the faster set.
    if (kitchen::Upgrade(TBWLevel::kVelka) > 1)
        ApplySpeedUpgrade();
    mIcons[0] = kitchen::Texture(kitchen::RestaurantPath("chef/%d/item01"));
    mIcons[1] = kitchen::Texture(kitchen::RestaurantPath("chef/%d/item02"));
    mBody = TAnimatedSprite::Create(0);
    mBody->SetClock(kitchen::GameClock());
    kitchen::PlaceObject(*this, cook);
}

void TBWCook::SetLayer(int layer)
{
    mBody->SetLayer(layer);
    // The order display sits 20 layers below the body, and its icons take layers counted down from
    // the body's layer.
    mOrderDisplay->SetLayer(layer - 20);
    TBWGameObject::SetLayer(layer + 1);
}

void TBWCook::SetPosition(const TVec2& position)
{
    TBWGameObject::SetPosition(position);
    kitchen::PlaceSprite(*mBody, position);
    kitchen::PlaceSprite(*mOrderDisplay, position);
}

bool TBWCook::SetItem(TItemInfo item)
{
    // With max_num_orders missing, mMaxOrders stays 0 and every order is refused.
    if (static_cast<int>(mOrders.size()) >= mMaxOrders)
        return false;
    mOrders.push_back(item.code);
    RefreshOrderDisplay();
    return true;
}

void TBWCook::SetState(int state)
{
    if (state == mState)
        return;
    mState = state;
    if (state == kStanding || state == kCoughing) {
        mTimer = 0;
        mItem = TItemInfo();
    } else if (state == kCooking) {
        // Update only enters cooking with orders queued. The empty check covers direct calls,
        // which would cook code 0 in zero time.
        mItem = TItemInfo{0, false, mOrders.empty() ? 0 : mOrders.front()};
        mTimer = GetCookTime(mItem.code);
        kitchen::PlaySound("audio/sfx/game/cook_pizza.ogg");
    }
    // An index outside 0..2, such as kNoState, leaves the body with no texture.
    mBody->Die();
    mBody->SetTexture(state >= kStanding && state <= kCooking ? mAnimations[state] : nullptr);
    mBody->Play("DoAnim");
}

void TBWCook::StartCoughing()
{
    if (mState == kStanding)
        SetState(kCoughing);
}

void TBWCook::StopCoughing()
{
    if (mState == kCoughing)
        SetState(kStanding);
}

void TBWCook::ApplySpeedUpgrade()
{
    for (auto& [code, time] : mCookTimes)
        time = std::max(time - mTimeDecrease, kShortestCookTime);
    mAnimations[kCooking] = kitchen::TextureCopy(kitchen::RestaurantPath("chef/%d/work1"));
}

float TBWCook::GetCookTime(int code) const
{
    auto found = mCookTimes.find(code);
    return found == mCookTimes.end() ? 0.0f : found->second;
}

void TBWCook::Update(float dt)
{
    if (mState == kCooking) {
        mTimer -= dt;
        // A finished dish waits while a linked place is highlighted and holds an item, so mTimer
        // can go negative. Delivery happens on the first frame with no pickup pending.
        if (mTimer > 0 || IsPickupPending())
            return;
        // The front order is the dish SetState copied into mItem, so it is popped only now, at
        // delivery.
        mOrders.pop_front();
        RefreshOrderDisplay();
        DeliverDish();
        kitchen::PlaySound("audio/sfx/game/pizza_station_ready.ogg");
        SetState(kStanding);
    } else if ((mState == kStanding || mState == kCoughing) && !mOrders.empty()) {
        SetState(kCooking);
    }
}

// A dish is not moved while the heroine is on her way to it.
bool TBWCook::IsPickupPending()
{
    for (TBWGameObject* place : mLinked) {
        if (place->IsHighlighted() && place->GetItem().code != 0)
            return true;
    }
    return false;
}

// The newest dish goes onto the first place; the older ones move one place on and the dish on the
// last place is lost.
void TBWCook::DeliverDish()
{
    if (mLinked.empty())
        return;
    if (mLinked.front()->GetItem().code != 0) {
        // Runs only when the front place is taken. Example with places A, B, C: C receives B's
        // item, B receives A's, then A gets the new dish, and C's old item is gone.
        for (size_t i = mLinked.size() - 1; i > 0; --i) {
            TItemInfo moved = mLinked[i - 1]->GetItem();
            mLinked[i]->SetItem(TItemInfo());
            mLinked[i]->SetItem(moved);
        }
    }
    mLinked.front()->SetItem(TItemInfo());
    mLinked.front()->SetItem(mItem);
}

void TBWCook::RefreshOrderDisplay()
{
    mOrderDisplay->RemoveAllChildren();
    int n = 0;
    for (int code : mOrders) {
        // Each icon is one layer lower and one x offset further than the one before. Code kDish2
        // picks the second icon and any other code the first.
        auto icon = TSprite::Create(mBody->GetLayer() - n, mIcons[code == kDish2 ? 1 : 0]);
        kitchen::PlaceSprite(*icon, TVec2(mOrderQueuePos.x + mOrderOffset.x * n, mOrderQueuePos.y));
        mOrderDisplay->AddChild(icon);
        ++n;
    }
}
