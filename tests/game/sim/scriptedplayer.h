#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/ui/inputevent.h"
#include "engine/ui/windowmanager.h"
#include "game/app/userdata.h"
#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomergroup.h"
#include "game/sim/bwcustomerplace.h"
#include "game/sim/bwcustomerqueue.h"
#include "game/sim/bwjukebox.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwmainst.h"
#include "game/sim/bwsmoothiesst.h"
#include "game/sim/bwsuperflame.h"
#include "game/sim/bwyoghurtst.h"
#include "game/sim/bwzib.h"

namespace scripted {

// A player that knows only what the screen shows: it reads the queue, the wishes over the tables,
// the offers of the kitchen and the heroine's hands, and plays through the mouse alone: the level's
// own handlers, or the window above the level when a sink is given. One decision a frame at most,
// and only while the heroine has nothing left to do.
class ScriptedPlayer {
public:
    enum TMouse { kMove, kDown, kUp };
    // Where a mouse event goes instead of the level's own handlers, e.g. into the window above it.
    using TMouseSink = std::function<void(TMouse, const TPoint&)>;

    explicit ScriptedPlayer(TBWLevel& level, TMouseSink sink = {}) : mLevel(level), mSink(std::move(sink))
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
    // How many of each code she took to a table, and how many of those dishes had chili on.
    const std::map<int, int>& GetServed() const { return mServed; }
    int GetChiliServings() const { return mChiliServings; }
    // Clicks by the clicked object's type.
    const std::map<int, int>& GetClicksByType() const { return mClicksByType; }
    // Each click as the frame it came in, the clicked object's type and the score just before.
    const std::vector<std::string>& GetTrace() const { return mTrace; }

    // Looks and acts before the frame's update. A super flame is clicked where it stands, whatever
    // the heroine is doing.
    void Step()
    {
        ++mFrame;
        Seat();
        if (TBWGameObject* flame = FlameWorthFiring())
            Click(flame);
        // A tune is lost when she walks off before it is done.
        if (!mZib->GetActions().empty() || mZib->GetTarget() || mZib->GetPose() == TBWZib::kTune)
            return;
        if (TBWGameObject* next = Choose())
            Click(next);
    }

private:
    static constexpr int kPayment = 1;
    static constexpr int kDirtyPlate = 2;
    static constexpr int kTypeDispenser = 18, kTypeStation = 19, kTypePlatePlace = 20, kTypeTrash = 17;
    static constexpr int kTypeCoffee = 14, kTypeSmoothies = 15, kTypeYoghurt = 16, kTypeChili = 21;
    static constexpr int kTypeJukebox = 22, kTypeSuperFlame = 23;
    static constexpr int kCoffee = 6, kFruit1 = 24, kFruit2 = 25, kSmoothie1 = 7, kPlate = 100, kSauceUnit = 100000;
    // Of a mood running from 0 to 10: below it a customer is worth a cup of coffee.
    static constexpr int kGoodMood = 7;
    static constexpr int kLowMood = 4;

    void Mouse(TMouse event, const TPoint& point)
    {
        mAt = point;
        if (mSink)
            mSink(event, point);
        else if (event == kMove)
            mLevel.OnMouseMove(point);
        else if (event == kDown)
            mLevel.OnMouseDown();
        else
            mLevel.OnMouseUp();
    }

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
            Mouse(kMove, TPoint(static_cast<int>(at.x), static_cast<int>(at.y) - 40));
            if (mLevel.GetHovered() != mQueue)
                return;
            Mouse(kDown, mAt);
            if (const TPoint* seat = SeatPoint(place))
                Mouse(kMove, *seat);
            Mouse(kUp, mAt);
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
        if (item == kCoffee)
            return CoffeeDrinker() != nullptr;
        if (item == kFruit1 || item == kFruit2)
            return Missing(SmoothieOf(item)) >= 0;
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

    static int SmoothieOf(int fruit) { return fruit == kFruit1 ? kSmoothie1 : kSmoothie1 + 1; }
    // Wishes for the item less the ones already on their way: in a hand, or as the fruit for it, in
    // a machine making it or ready in one.
    int Missing(int item) const
    {
        int missing = Wanted(item);
        for (int hand = 0; hand < 2; ++hand) {
            const int held = mZib->GetHandItem(hand).code;
            missing -= held == item || ((held == kFruit1 || held == kFruit2) && SmoothieOf(held) == item);
        }
        for (TBWGameObject* object : mLevel.GetObjects()) {
            if (auto* yoghurt = Typed<TBWYoghurtSt>(object, kTypeYoghurt))
                missing -= yoghurt->GetState() != TBWYoghurtSt::kEmpty && yoghurt->GetProduct() == item;
            if (auto* smoothies = Typed<TBWSmoothiesSt>(object, kTypeSmoothies))
                missing -= smoothies->GetState() != TBWSmoothiesSt::kEmpty && smoothies->GetProduct() == item;
        }
        return missing;
    }
    template <class T>
    static T* Typed(TBWGameObject* object, int type)
    {
        return object->GetType() == type ? static_cast<T*>(object) : nullptr;
    }
    TBWGameObject* FindType(int type) const
    {
        for (TBWGameObject* object : mLevel.GetObjects()) {
            if (object->GetType() == type && !object->IsDisabled())
                return object;
        }
        return nullptr;
    }

    // A charged flame whose side has something on the fire.
    TBWGameObject* FlameWorthFiring() const
    {
        for (TBWGameObject* object : mLevel.GetObjects()) {
            auto* flame = Typed<TBWSuperFlame>(object, kTypeSuperFlame);
            if (!flame || !flame->IsCharged())
                continue;
            for (int k = 0; k < 2; ++k) {
                if (flame->GetStation(k) && flame->GetStation(k)->GetState() == TBWMainSt::kCooking)
                    return flame;
            }
        }
        return nullptr;
    }

    // The seated customer in the worst mood who would drink the coffee, or null.
    TBWCustomerPlace* CoffeeDrinker() const
    {
        TBWCustomerPlace* chosen = nullptr;
        for (TBWCustomerPlace* place : mLevel.GetPlaces()) {
            TBWCustomer* customer = place->GetCustomer();
            const int state = customer ? customer->GetState() : 0;
            if (!customer || state == 21 || state == 10 || place->GetItem().code == kDirtyPlate)
                continue;
            if (!chosen || customer->GetMood() < chosen->GetCustomer()->GetMood())
                chosen = place;
        }
        return chosen;
    }

    // A wished dish in hand gets chili on the way to its table while the station offers some.
    TBWGameObject* ChiliFor(int wish) const
    {
        TBWGameObject* chili = FindType(kTypeChili);
        if (!chili || chili->GetItem().chili <= 0 || (wish <= kPlate && wish != 10 && wish != 11))
            return nullptr;
        for (int hand = 0; hand < 2; ++hand) {
            const TItemInfo item = mZib->GetHandItem(hand);
            if (item.code == wish && item.chili == 0 && wish % kSauceUnit != kPlate)
                return chili;
        }
        return nullptr;
    }

    void Served(int wish)
    {
        ++mServings;
        ++mServed[wish];
        const bool chili = mZib->GetHandItem(0).code == wish ? mZib->GetHandItem(0).chili : mZib->GetHandItem(1).chili;
        mChiliServings += chili > 0;
    }

    TBWGameObject* Choose()
    {
        // A cup in hand would go to whichever table she visits next.
        if (Holds(kCoffee)) {
            if (TBWCustomerPlace* drinker = CoffeeDrinker())
                return ++mServed[kCoffee], drinker;
        }
        // Money and dishes first: they end a customer's visit.
        for (TBWCustomerPlace* place : mLevel.GetPlaces()) {
            const int wish = place->GetItem().code;
            if (place->GetCustomer() && wish == kPayment)
                return ++mPayments, place;
            if (TBWGameObject* chili = place->GetCustomer() && Holds(wish) ? ChiliFor(wish) : nullptr)
                return chili;
            if (place->GetCustomer() && wish > kDirtyPlate && Holds(wish))
                return Served(wish), place;
            if (wish == kDirtyPlate && HasFreeHand())
                return place;
        }
        if (TBWGameObject* jukebox = JukeboxForTheQueue())
            return jukebox;
        TBWGameObject* trash = nullptr;
        for (TBWGameObject* object : mLevel.GetObjects())
            trash = object->GetType() == kTypeTrash ? object : trash;
        for (int hand = 0; hand < 2; ++hand) {
            const int item = mZib->GetHandItem(hand).code;
            if (item && !IsOfUse(item) && trash)
                return trash;
        }
        if (TBWGameObject* finishing = Finishing())
            return finishing;
        for (TBWGameObject* object : mLevel.GetObjects()) {
            if (object->IsDisabled())
                continue;
            if (TBWGameObject* chosen = Offer(object))
                return chosen;
        }
        return Idle();
    }

    // What finishes work begun comes before new work: a product done on its station, before it
    // burns, a raw item in hand onto a free station, and the sauce that completes a dish in hand.
    TBWGameObject* Finishing()
    {
        for (TBWGameObject* object : mLevel.GetObjects()) {
            auto* station = Typed<TBWMainSt>(object, kTypeStation);
            if (station && !station->IsDisabled() && station->GetState() >= TBWMainSt::kReady && HasFreeHand())
                return ++mCookings, station;
        }
        for (TBWGameObject* object : mLevel.GetObjects()) {
            auto* station = Typed<TBWMainSt>(object, kTypeStation);
            TItemInfo a = mZib->GetHandItem(0), b = mZib->GetHandItem(1);
            if (station && !station->IsDisabled() && station->GetState() == TBWMainSt::kEmpty &&
                (IsRaw(a.code) || IsRaw(b.code)) && station->Interact(&a, &b, true))
                return station;
        }
        for (int hand = 0; hand < 2; ++hand) {
            const int held = mZib->GetHandItem(hand).code;
            for (int wish : held > kPlate ? Wishes() : std::vector<int>()) {
                const int sauce = wish - held;
                if (Serves(held, wish) && (sauce == kSauceUnit || sauce == 2 * kSauceUnit)) {
                    if (TBWGameObject* dispenser = Dispenser(sauce))
                        return dispenser;
                }
            }
        }
        return nullptr;
    }
    TBWGameObject* Dispenser(int code) const
    {
        for (TBWGameObject* object : mLevel.GetObjects()) {
            if (object->GetType() == kTypeDispenser && !object->IsDisabled() && object->GetItem().code == code)
                return object;
        }
        return nullptr;
    }

    // Dishes wished with the part that the raw item makes, against that part already in a hand,
    // as raw or on a dish, or on a station.
    bool IsPartShort(int raw) const
    {
        static constexpr int kParts[] = {1000, 2000, 5000, 10000, 20000, 50000};
        const int part = kParts[raw - 12];
        const int unit = part >= 10000 ? 10000 : 1000;
        const auto has = [&](int code) {
            return code == raw || code == part || (code > kPlate && code / unit % 10 == part / unit);
        };
        int missing = 0;
        for (int wish : Wishes())
            missing += wish > kPlate && has(wish);
        for (int hand = 0; hand < 2; ++hand)
            missing -= has(mZib->GetHandItem(hand).code);
        for (TBWGameObject* object : mLevel.GetObjects())
            missing -= object->GetType() == kTypeStation && has(object->GetItem().code);
        return missing > 0;
    }

    // A tune cheers up the guests waiting in the line once one of them is close to leaving.
    TBWGameObject* JukeboxForTheQueue() const
    {
        auto* jukebox = static_cast<TBWJukeBox*>(FindType(kTypeJukebox));
        if (!jukebox || jukebox->GetState() != TBWJukeBox::kReady || !HasFreeHand())
            return nullptr;
        for (TBWCustomerGroup* group : mQueue->GetSlots()) {
            const auto& members = group ? group->GetMembers() : std::vector<TBWCustomer*>();
            if (std::any_of(members.begin(), members.end(), [](TBWCustomer* c) { return c->GetMood() < kLowMood; }))
                return jukebox;
        }
        return nullptr;
    }

    // With nothing wished within reach: a cup for the unhappiest table.
    TBWGameObject* Idle()
    {
        TBWGameObject* coffee = FindType(kTypeCoffee);
        if (coffee && coffee->GetItem().code == kCoffee && HasFreeHand() && !Holds(kCoffee) && CoffeeDrinker() &&
            CoffeeDrinker()->GetCustomer()->GetMood() < kGoodMood)
            return coffee;
        return nullptr;
    }

    // The kitchen object worth a visit for the wishes standing, or null.
    TBWGameObject* Offer(TBWGameObject* object)
    {
        const int type = object->GetType();
        const int offered = object->GetItem().code;
        if (type == kTypeSmoothies || type == kTypeYoghurt)
            return Drink(object);
        if (!HasFreeHand() || offered == 0)
            return nullptr;
        if (type == kTypeDispenser && (offered == kFruit1 || offered == kFruit2) && Missing(SmoothieOf(offered)) > 0 &&
            FindSmoothies())
            return object;
        for (int wish : Wishes()) {
            if (type == kTypePlatePlace && offered == wish)
                return object;
            if (type == kTypeDispenser && RawFor(wish, offered) && IsPartShort(offered) && StationFor(offered))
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
    // A machine that blends a fruit in hand or starts a yoghurt someone is waiting for.
    TBWGameObject* Drink(TBWGameObject* object)
    {
        const int ready = object->GetItem().code;
        if (ready && HasFreeHand() && Wanted(ready) > Held(ready))
            return object;
        if (auto* yoghurt = Typed<TBWYoghurtSt>(object, kTypeYoghurt)) {
            if (yoghurt->GetState() == TBWYoghurtSt::kEmpty && Missing(yoghurt->GetProduct()) > 0)
                return ++mCookings, object;
            return nullptr;
        }
        // A smoothie nobody wants any more comes out with the fruit going in, and then to the bin.
        auto* smoothies = static_cast<TBWSmoothiesSt*>(object);
        if (smoothies->GetState() != TBWSmoothiesSt::kWorking && (Holds(kFruit1) || Holds(kFruit2)))
            return ++mCookings, object;
        return nullptr;
    }
    int Wanted(int item) const
    {
        int count = 0;
        for (int wish : Wishes())
            count += wish == item;
        return count;
    }
    int Held(int item) const { return (mZib->GetHandItem(0).code == item) + (mZib->GetHandItem(1).code == item); }
    TBWGameObject* FindSmoothies() const
    {
        for (TBWGameObject* object : mLevel.GetObjects()) {
            auto* smoothies = Typed<TBWSmoothiesSt>(object, kTypeSmoothies);
            if (smoothies && !smoothies->IsDisabled() && smoothies->GetState() != TBWSmoothiesSt::kWorking)
                return smoothies;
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
            Mouse(kMove, TPoint(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy));
            return mLevel.GetHovered() == object;
        };
        bool found = false;
        for (int r = 0; r <= 160 && !found; r += 4) {
            for (int d = -r; d <= r && !found; d += 4)
                found = hover(d, -r) || hover(d, r) || hover(-r, d) || hover(r, d);
        }
        if (!found)
            return;
        Mouse(kDown, mAt);
        Mouse(kUp, mAt);
        ++mClicks;
        ++mClicksByType[object->GetType()];
        mTrace.push_back(std::to_string(mFrame) + ": " + std::to_string(object->GetType()) + " at " +
                         std::to_string(static_cast<int>(at.x)) + "," + std::to_string(static_cast<int>(at.y)) +
                         ", score " + std::to_string(TUserData::Get()->GetLevelScore()));
    }

    TBWLevel& mLevel;
    TMouseSink mSink;
    TPoint mAt;
    TBWZib* mZib = nullptr;
    TBWCustomerQueue* mQueue = nullptr;
    TPoint mPoint;
    int mClicks = 0;
    int mSeatings = 0;
    int mPayments = 0;
    int mServings = 0;
    int mCookings = 0;
    int mFrame = 0;
    std::map<int, int> mServed;
    int mChiliServings = 0;
    std::map<int, int> mClicksByType;
    std::vector<std::string> mTrace;
};

// The player's mouse as the event pump delivers it: into the window manager, to the window under
// the pointer.
inline ScriptedPlayer::TMouseSink ThroughWindowManager(TPlatform& platform)
{
    return [&platform](ScriptedPlayer::TMouse kind, const TPoint& point) {
        static constexpr int kKinds[] = {kEventMouseMove, kEventLeftDown, kEventLeftUp};
        TInputEvent event;
        event.kind = kKinds[kind];
        event.x = point.x;
        event.y = point.y;
        platform.GetWindowManager()->HandleEvent(event);
    };
}

}  // namespace scripted
