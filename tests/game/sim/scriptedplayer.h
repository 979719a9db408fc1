#pragma once

#include <vector>

#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomergroup.h"
#include "game/sim/bwcustomerplace.h"
#include "game/sim/bwcustomerqueue.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwmainst.h"
#include "game/sim/bwzib.h"

namespace scripted {

// A player that knows only what the screen shows: it reads the queue, the wishes over the tables,
// the offers of the kitchen and the heroine's hands, and plays through the level's mouse input
// alone. One decision a frame at most, and only while the heroine has nothing left to do.
class ScriptedPlayer {
public:
    explicit ScriptedPlayer(TBWLevel& level) : mLevel(level)
    {
        for (TBWGameObject* object : level.GetObjects()) {
            mZib = mZib ? mZib : dynamic_cast<TBWZib*>(object);
            mQueue = mQueue ? mQueue : dynamic_cast<TBWCustomerQueue*>(object);
        }
    }

    bool IsReady() const { return mZib && mQueue; }
    int GetClicks() const { return mClicks; }
    int GetSeatings() const { return mSeatings; }
    // Clicks by what they were for: a bill, a dish or drink served, a product off a cooking station.
    int GetPayments() const { return mPayments; }
    int GetServings() const { return mServings; }
    int GetCookings() const { return mCookings; }

    // Looks and acts before the frame's update.
    void Step()
    {
        Seat();
        if (!mZib->GetActions().empty() || mZib->GetTarget())
            return;
        if (TBWGameObject* next = Choose())
            Click(next);
    }

private:
    static constexpr int kPayment = 1;
    static constexpr int kDirtyPlate = 2;
    static constexpr int kTypeDispenser = 18, kTypeStation = 19, kTypePlatePlace = 20, kTypeTrash = 17;
    static constexpr int kTypeCoffee = 14, kTypeYoghurt = 16;

    // The first waiting group, once it stands still, goes onto the first free place that takes it.
    void Seat()
    {
        const auto& slots = mQueue->GetSlots();
        if (slots.empty() || !slots[0] || slots[0]->GetMembers().empty() || mQueue->IsGroupDragged())
            return;
        TBWCustomerGroup* group = slots[0];
        for (TBWCustomer* member : group->GetMembers()) {
            if (member->GetState() != 2)
                return;
        }
        for (TBWCustomerPlace* place : mLevel.GetPlaces()) {
            if (place->GetCustomer() || place->IsDisabled())
                continue;
            const TVec2 at = group->GetMembers()[0]->GetPosition();
            mLevel.OnMouseMove(TPoint(static_cast<int>(at.x), static_cast<int>(at.y) - 40));
            if (mLevel.GetHovered() != mQueue)
                return;
            mLevel.OnMouseDown();
            if (const TPoint* seat = SeatPoint(place))
                mLevel.OnMouseMove(*seat);
            mLevel.OnMouseUp();
            if (place->GetCustomer()) {
                ++mSeatings;
                return;
            }
        }
    }

    const TPoint* SeatPoint(TBWCustomerPlace* place)
    {
        const TVec2 at = place->GetPosition();
        for (int dy = -120; dy <= 120; dy += 6) {
            for (int dx = -80; dx <= 80; dx += 6) {
                mPoint = TPoint(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy);
                if (place->HitTestSitting(mPoint))
                    return &mPoint;
            }
        }
        return nullptr;
    }

    std::vector<int> Wishes() const
    {
        std::vector<int> wishes;
        for (TBWCustomerPlace* place : mLevel.GetPlaces()) {
            if (place->GetCustomer() && place->GetItem().code > kDirtyPlate)
                wishes.push_back(place->GetItem().code);
        }
        return wishes;
    }

    // A hand's item is of use while some wish is it or holds each of its parts.
    static bool Serves(int item, int wish)
    {
        if (item == wish)
            return true;
        if (item < 100 || wish < 100)
            return false;
        for (int unit : {1000, 10000, 100000}) {
            const int digit = item / unit % 10;
            if (digit && digit != wish / unit % 10)
                return false;
        }
        return true;
    }
    bool IsOfUse(int item) const
    {
        for (int wish : Wishes()) {
            if (Serves(item, wish) || RawFor(wish, item))
                return true;
        }
        return false;
    }
    static bool IsRaw(int code) { return code >= 12 && code <= 17; }
    // Raw items 12 to 14 become the left parts, 15 to 17 the right ones.
    static bool RawFor(int wish, int raw)
    {
        if (wish < 100 || raw < 12 || raw > 17)
            return false;
        static constexpr int kParts[] = {1000, 2000, 5000, 10000, 20000, 50000};
        const int part = kParts[raw - 12];
        const int unit = part >= 10000 ? 10000 : 1000;
        return wish / unit % 10 == part / unit;
    }
    bool Holds(int code) const { return mZib->GetHandItem(0).code == code || mZib->GetHandItem(1).code == code; }
    bool HasFreeHand() const { return mZib->GetHandItem(0).code == 0 || mZib->GetHandItem(1).code == 0; }

    TBWGameObject* Choose()
    {
        // Money and dishes first: they end a customer's visit.
        for (TBWCustomerPlace* place : mLevel.GetPlaces()) {
            const int wish = place->GetItem().code;
            if (place->GetCustomer() && wish == kPayment)
                return ++mPayments, place;
            if (place->GetCustomer() && wish > kDirtyPlate && Holds(wish))
                return ++mServings, place;
            if (wish == kDirtyPlate && HasFreeHand())
                return place;
        }
        TBWGameObject* trash = nullptr;
        for (TBWGameObject* object : mLevel.GetObjects())
            trash = object->GetType() == kTypeTrash ? object : trash;
        for (int hand = 0; hand < 2; ++hand) {
            const int item = mZib->GetHandItem(hand).code;
            if (item && !IsOfUse(item) && trash)
                return trash;
        }
        for (TBWGameObject* object : mLevel.GetObjects()) {
            if (object->IsDisabled())
                continue;
            if (TBWGameObject* chosen = Offer(object))
                return chosen;
        }
        return nullptr;
    }

    // The kitchen object worth a visit for the wishes standing, or null.
    TBWGameObject* Offer(TBWGameObject* object)
    {
        const int type = object->GetType();
        const int offered = object->GetItem().code;
        if (type == kTypeStation) {
            auto* station = static_cast<TBWMainSt*>(object);
            if (station->GetState() >= TBWMainSt::kReady && HasFreeHand())
                return ++mCookings, object;
            TItemInfo a = mZib->GetHandItem(0), b = mZib->GetHandItem(1);
            if (station->GetState() == TBWMainSt::kEmpty && (IsRaw(a.code) || IsRaw(b.code)) && station->Interact(&a, &b, true))
                return object;
            return nullptr;
        }
        if (!HasFreeHand() || offered == 0)
            return nullptr;
        for (int wish : Wishes()) {
            if (type == kTypePlatePlace && offered == wish)
                return object;
            if (type == kTypeDispenser && RawFor(wish, offered) && !Holds(offered) && StationFor(offered))
                return object;
            if (type == kTypeDispenser && (offered == 10 || offered == 11) && offered == wish && !mLevel.IsCookCooking() &&
                !OnPlatePlace(wish))
                return object;
            if (offered == wish && offered != 10 && offered != 11 &&
                (type == kTypeDispenser || (type >= kTypeCoffee && type <= kTypeYoghurt)))
                return object;
            if (type == kTypeDispenser && offered >= 100000 && Holds(wish - offered))
                return object;
        }
        return nullptr;
    }
    bool OnPlatePlace(int code) const
    {
        for (TBWGameObject* object : mLevel.GetObjects()) {
            if (object->GetType() == kTypePlatePlace && object->GetItem().code == code)
                return true;
        }
        return false;
    }
    bool StationFor(int raw) const
    {
        for (TBWGameObject* object : mLevel.GetObjects()) {
            auto* station = object->GetType() == kTypeStation ? static_cast<TBWMainSt*>(object) : nullptr;
            TItemInfo a{0, false, raw}, b;
            if (station && station->GetState() == TBWMainSt::kEmpty && station->Interact(&a, &b, true))
                return true;
        }
        return false;
    }

    // Points at the object where it answers the mouse, searching rings around its position, then clicks.
    void Click(TBWGameObject* object)
    {
        const TVec2 at = object->GetPosition();
        const auto hover = [&](int dx, int dy) {
            mLevel.OnMouseMove(TPoint(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy));
            return mLevel.GetHovered() == object;
        };
        bool found = false;
        for (int r = 0; r <= 160 && !found; r += 4) {
            for (int d = -r; d <= r && !found; d += 4)
                found = hover(d, -r) || hover(d, r) || hover(-r, d) || hover(r, d);
        }
        if (!found)
            return;
        mLevel.OnMouseDown();
        mLevel.OnMouseUp();
        ++mClicks;
    }

    TBWLevel& mLevel;
    TBWZib* mZib = nullptr;
    TBWCustomerQueue* mQueue = nullptr;
    TPoint mPoint;
    int mClicks = 0;
    int mSeatings = 0;
    int mPayments = 0;
    int mServings = 0;
    int mCookings = 0;
};

}  // namespace scripted
