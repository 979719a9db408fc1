// The level's tutorial locks and queries over the queue, the places and the customers.
#include <functional>

#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomerplace.h"
#include "game/sim/bwcustomerqueue.h"
#include "game/sim/bwgameobject.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwlevelroles.h"

namespace {

// Customer states compared with TBWCustomer::GetState in the tests below.
constexpr int kEatingDish = 12;
constexpr int kPaying = 21;
constexpr int kGone = 24;

// Whether any seated customer answers the test.
bool AnySeated(const std::vector<TBWCustomerPlace*>& places, const std::function<bool(TBWCustomer&)>& test)
{
    // Empty places are skipped, so with nobody seated this answers false.
    for (TBWCustomerPlace* place : places) {
        TBWCustomer* customer = place->GetCustomer();
        if (customer && test(*customer))
            return true;
    }
    return false;
}

// Locks every place whose seated customer answers the test.
void LockPlaces(const std::vector<TBWCustomerPlace*>& places, bool disabled,
    const std::function<bool(TBWCustomer&)>& test)
{
    for (TBWCustomerPlace* place : places) {
        TBWCustomer* customer = place->GetCustomer();
        if (customer && test(*customer))
            place->SetDisabled(disabled);
    }
}

// Applies a change to every seated customer whose wish is the code.
void ForWishing(const std::vector<TBWCustomerPlace*>& places, int code, const std::function<void(TBWCustomer&)>& change)
{
    for (TBWCustomerPlace* place : places) {
        TBWCustomer* customer = place->GetCustomer();
        // Matches the place's wish code rather than the customer's state, and only where someone
        // sits.
        if (customer && place->GetItem().code == code)
            change(*customer);
    }
}

}  // namespace

void TBWLevel::SetAllObjectsDisabled(bool disabled)
{
    for (TBWGameObject* object : mObjects)
        object->SetDisabled(disabled);
}

bool TBWLevel::IsQueueEmpty()
{
    // A level without a queue counts as empty.
    return !mQueue || mQueue->IsEmpty();
}

bool TBWLevel::IsGroupDragged()
{
    return mQueue && mQueue->IsGroupDragged();
}

void TBWLevel::SetQueueDisabled(bool disabled)
{
    // mQueue is only a role; the cross-cast reaches its game object, and nothing happens if the
    // queue is not one.
    if (auto* queue = dynamic_cast<TBWGameObject*>(mQueue))
        queue->SetDisabled(disabled);
}

void TBWLevel::ForceArrivals(int count)
{
    // Only a TBWCustomerQueue can force arrivals; any other queue ignores the call.
    if (auto* queue = dynamic_cast<TBWCustomerQueue*>(mQueue))
        queue->ForceArrivals(count);
}

void TBWLevel::SetQueueGroupsDisabled(bool disabled, int count)
{
    if (auto* queue = dynamic_cast<TBWCustomerQueue*>(mQueue))
        queue->SetGroupsDisabled(disabled, count);
}

bool TBWLevel::IsRequestPending(int code)
{
    for (TBWCustomerPlace* place : mPlaces) {
        // Looks at each place's wish without checking for a seated customer.
        if (place->GetItem().code == code)
            return true;
    }
    return false;
}

void TBWLevel::SetPlacesDisabled(bool disabled, int count)
{
    // The count is clamped to the number of places and taken from the front; zero or a negative
    // count locks nothing.
    for (int i = 0; i < count && i < static_cast<int>(mPlaces.size()); ++i)
        mPlaces[i]->SetDisabled(disabled);
}

bool TBWLevel::IsAnyPlaceOccupied()
{
    return AnySeated(mPlaces, [](TBWCustomer&) { return true; });
}

bool TBWLevel::IsNobodyEatingDish()
{
    return !AnySeated(mPlaces, [](TBWCustomer& c) { return c.GetState() == kEatingDish; });
}

bool TBWLevel::IsNobodyEatingOrPaying()
{
    return !AnySeated(mPlaces, [](TBWCustomer& c) { return c.GetState() == kEatingDish || c.GetState() == kPaying; });
}

bool TBWLevel::AreSeatedCustomersGone()
{
    // True when every seated customer has gone, and also when no place is occupied at all.
    return !AnySeated(mPlaces, [](TBWCustomer& c) { return c.GetState() != kGone; });
}

void TBWLevel::SetOccupiedPlacesDisabled(bool disabled)
{
    LockPlaces(mPlaces, disabled, [](TBWCustomer&) { return true; });
}

void TBWLevel::SetPayingPlacesDisabled(bool disabled)
{
    LockPlaces(mPlaces, disabled, [](TBWCustomer& c) { return c.GetState() == kPaying; });
}

void TBWLevel::SetDishEatingPlacesDisabled(bool disabled)
{
    LockPlaces(mPlaces, disabled, [](TBWCustomer& c) { return c.GetState() == kEatingDish; });
}

void TBWLevel::SetLeftPlacesDisabled(bool disabled)
{
    // Here "left" means customers who have gone (kGone), not places on the left side.
    LockPlaces(mPlaces, disabled, [](TBWCustomer& c) { return c.GetState() == kGone; });
}

void TBWLevel::SetCustomersPatienceFrozen(bool frozen)
{
    // Freezes the seated customers first, then the waiting groups if the queue is a
    // TBWCustomerQueue.
    for (TBWCustomerPlace* place : mPlaces) {
        if (TBWCustomer* customer = place->GetCustomer())
            customer->mFrozen = frozen;
    }
    if (auto* queue = dynamic_cast<TBWCustomerQueue*>(mQueue))
        queue->SetGroupsPatienceFrozen(frozen);
}

void TBWLevel::SetSmoothieCustomersFrozen(bool frozen)
{
    // Only customers whose place wishes this code are changed; the others keep their flag as it
    // was.
    ForWishing(mPlaces, 7, [frozen](TBWCustomer& c) { c.mFrozen = frozen; });
}

void TBWLevel::SetYoghurtCustomersFrozen(bool frozen)
{
    ForWishing(mPlaces, 4, [frozen](TBWCustomer& c) { c.mFrozen = frozen; });
}

void TBWLevel::SetDessertCustomersHoldPay(bool hold)
{
    ForWishing(mPlaces, 9, [hold](TBWCustomer& c) { c.mHoldPay = hold; });
}
